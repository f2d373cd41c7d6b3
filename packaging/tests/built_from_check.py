#!/usr/bin/env python3
"""Holds the list of what the packages are not made of
(packaging/source_tree.py: NOT_BUILT_FROM) against what the release builds
read: no file of the tree that the list passes over may be an input of a
build, by ninja's graph, its record of the headers each compilation read,
or CMake's list of the files that configure the build.

    built_from_check.py ROOT BUILD_DIR...

Prints each file that is passed over yet read, and exits 1 when there is
any; else one line with how many of the tree's files the builds read."""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing of the test goes into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import source_tree  # noqa: E402


def ninja(build, *arguments):
    return subprocess.run(["ninja", "-C", build, *arguments], check=True, capture_output=True, text=True).stdout


def inputs(build):
    """Every path the build in BUILD reads, absolute."""
    found = set()
    # The manifest's inputs of everything, the build files' own among them
    # (CMake reconfigures when one of them changes).
    listed = ninja(build, "-t", "inputs", "all", "build.ninja").splitlines()
    # What the compilations read beyond that: the headers, from the deps log.
    listed += [line.strip() for line in ninja(build, "-t", "deps").splitlines() if line.startswith("    ")]
    for path in listed:
        if path:
            found.add(os.path.normpath(os.path.join(build, path)))
    return found


def main():
    root, builds = os.path.realpath(sys.argv[1]), sys.argv[2:]
    if not builds:
        print(__doc__, file=sys.stderr)
        return 2
    read = set()
    for build in builds:
        read |= inputs(build)
    tree = source_tree.source_files(root)
    passed_over = [name for name in tree if not source_tree.packages_made_of(name)]
    wrong = sorted(name for name in passed_over if os.path.join(root, name) in read)
    for name in wrong:
        print(f"built_from: {name} is read by the release builds, yet counted as no input of the packages")
    made_of = sum(1 for name in tree if os.path.join(root, name) in read)
    if not wrong:
        print(f"built_from: the release builds read {made_of} of the tree's {len(tree)} files, "
              f"none of the {len(passed_over)} that are counted as no input")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
