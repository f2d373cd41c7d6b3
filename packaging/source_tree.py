#!/usr/bin/env python3
"""What a build of these sources is made from: which commit, from when, and
the archive of the sources that the release publishes.

    source_tree.py stamp ROOT [--field commit|date] [--write FILE]
    source_tree.py tarball ROOT --prefix NAME --output OUT.tar.gz [--exclude PATH ...]
    source_tree.py check-release RELEASE_DIR ROOT

A build is named and dated by its stamp. In a git checkout the stamp is
asked of git: the last commit that changed anything but the detached
signatures (packaging/signatures/), with a digest of the working tree after
a '+' when it has uncommitted changes other than those, and that commit's
date. In an unpacked source
archive, which has no git, it is the file `source-stamp` that the archive
carries; a missing or damaged one stops the build with one line, never a
build with a wrong date or name.

`stamp` prints the stamp, one of its fields, or writes it to FILE (only when
it changed, so that what depends on FILE is not rebuilt for nothing).

`check-release` fails, with one line saying how to make it again, when the
packages in RELEASE_DIR (as scripts/package made it) are not made of what
the tree at ROOT holds now: the release's description (release.json)
records the digest of the programs' sources, the build files and the
packaging it was built from, and a tree that differs from it in tests or
docs only has the same packages.

The tree's files are git's in a checkout (tracked, and untracked ones that
no rule of git ignores), and the archive's own list (`source-files`) in an
unpacked source archive.

`tarball` packs the tree as the release's source archive: those files but
the --exclude paths, in name order, dated at the stamp's date, with no
owner and only the executable bit of each file's mode, with the stamp and
the list; so the archive depends on nothing but the files, and an archive
unpacked and packed again gives the same bytes. The archive is written
beside OUT and renamed into place when complete."""
import argparse
import gzip
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import tarfile

sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
from written_whole import written_whole  # noqa: E402

STAMP_NAME = "source-stamp"
FILES_NAME = "source-files"
STAMP_HEADER = ("# The commit these sources were packed from and its date (seconds since\n"
                "# 1970, UTC): a build of them is named and dated by these two lines.\n")
COMMIT = re.compile(r"[0-9a-f]{40}(\+[0-9a-f]{20})?")
DATE = re.compile(r"[0-9]{1,12}")


class SourceError(Exception):
    """Why the sources cannot be named, dated or packed; one line."""


def git_files(root):
    """What git sees of the checkout at ROOT: the tracked files and the
    untracked ones that are not ignored, by every rule git reads
    (.gitignore files, .git/info/exclude, core.excludesFile)."""
    try:
        listed = git(root, "ls-files", "-z", "--cached", "--others", "--exclude-standard")
    except subprocess.CalledProcessError as error:
        raise SourceError(f"git could not list the files: {error.stderr.strip()}") from None
    return [name for name in dict.fromkeys(listed.split("\0")) if name]


def archive_files(root):
    """The list an unpacked source archive carries of its own files."""
    path = os.path.join(root, FILES_NAME)
    try:
        with open(path, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f if line.strip()]
    except FileNotFoundError:
        raise SourceError(f"{path} is missing, so nothing says which files are the sources; "
                          "unpack the release's source archive again") from None


def source_files(root, excluded=()):
    """The tree's files, relative to ROOT, in name order: git's list in a
    checkout, the archive's own in an unpacked source archive; files the
    list names that are gone (a deletion not yet committed) are not."""
    root = os.path.realpath(root)
    excluded = [os.path.realpath(path) for path in excluded]
    listed = archive_files(root) if os.path.exists(os.path.join(root, STAMP_NAME)) else git_files(root)
    found = []
    for relative in listed:
        path = os.path.join(root, relative)
        if relative in (STAMP_NAME, FILES_NAME) or any(path == e or path.startswith(e + os.sep) for e in excluded):
            continue
        if os.path.islink(path):
            raise SourceError(f"{relative} is a link; the sources hold none")
        if not os.path.lexists(path):
            continue
        if not os.path.isfile(path):
            raise SourceError(f"{relative} is not a plain file; the sources hold none other")
        found.append(relative)
    return sorted(found)


# What the packages are not made of: the tests and their tools, the
# benchmarks, the docs, and the scripts that only run or test the programs.
# Editing these leaves the packages of a tree the packages of it; anything
# else counts, so a new file is taken for an input until it is named here.
# packaging/tests/built_from_check.py holds this against what the release
# builds read.
NOT_BUILT_FROM_FOLDERS = ("tests", "bench")
NOT_BUILT_FROM = ("docs/", "testing/", ".ci/", "README.md", "scripts/test", "scripts/run", "scripts/run-",
                  "scripts/windows-runner", "scripts/lib/on-runner", "scripts/lib/windows-tests",
                  "scripts/lib/wine32", "scripts/lib/wine64", "scripts/lib/wineserver",
                  "scripts/lib/wine-session.sh", "scripts/lib/x-session.sh", "scripts/lib/run-options.sh",
                  "scripts/lib/qemu-x87-exact-loads.patch")


def packages_made_of(relative):
    parts = relative.split("/")
    if any(part in NOT_BUILT_FROM_FOLDERS for part in parts[:-1]):
        return False
    return not any(relative == rule or (rule.endswith(("/", "-")) and relative.startswith(rule))
                   for rule in NOT_BUILT_FROM)


def built_from(root):
    """The digest of what the packages of the tree at ROOT are made of: the
    programs' sources, the build files and the packaging, the detached
    signatures included (they are attached to the packages)."""
    return tree_digest(root, [name for name in source_files(root) if packages_made_of(name)])


def executable(path):
    return bool(os.stat(path).st_mode & 0o100)


def tree_digest(root, files):
    """What the files hold, names and executable bits included."""
    digest = hashlib.sha256()
    for relative in files:
        path = os.path.join(root, relative)
        with open(path, "rb") as f:
            content = hashlib.sha256(f.read()).hexdigest()
        digest.update(f"{int(executable(path))} {content} {relative}\0".encode())
    return digest.hexdigest()


def git(root, *arguments):
    return subprocess.run(["git", "-C", root, *arguments], check=True, capture_output=True, text=True).stdout


# The detached signatures of a release are committed after it is built: a
# commit that only adds them must leave the programs as they were signed, so
# it neither names nor dates them, and they are no change to the sources.
SIGNATURES = "packaging/signatures"
OUTSIDE_SIGNATURES = ("--", ".", f":(exclude){SIGNATURES}")


def stamp_from_git(root):
    try:
        commit, date = git(root, "log", "-1", "--format=%H %ct", *OUTSIDE_SIGNATURES).split()
        changed = git(root, "status", "--porcelain", "--untracked-files=normal", *OUTSIDE_SIGNATURES)
    except subprocess.CalledProcessError as error:
        raise SourceError(f"git could not name the commit: {error.stderr.strip()}") from None
    except ValueError:
        raise SourceError(f"git names no commit outside {SIGNATURES}") from None
    if changed:
        files = [name for name in source_files(root) if not name.startswith(SIGNATURES + "/")]
        commit += "+" + tree_digest(root, files)[:20]
    return commit, date


def parse_stamp(text, where):
    fields = {}
    for line in text.splitlines():
        if line.startswith("#") or not line.strip():
            continue
        key, _, value = line.partition(" ")
        fields[key] = value.strip()
    commit, date = fields.get("commit"), fields.get("date")
    if commit is None or not COMMIT.fullmatch(commit):
        raise SourceError(f"{where} has no valid 'commit' line (40 hexadecimal digits); "
                          "unpack the release's source archive again")
    if date is None or not DATE.fullmatch(date):
        raise SourceError(f"{where} has no valid 'date' line (seconds since 1970); "
                          "unpack the release's source archive again")
    return commit, date


def read_stamp(root):
    """(commit, date) of the tree at ROOT."""
    path = os.path.join(root, STAMP_NAME)
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return parse_stamp(f.read(), path)
    if os.path.exists(os.path.join(root, ".git")):
        return stamp_from_git(root)
    raise SourceError(f"{path} is missing and {root} is not a git checkout, so nothing says which "
                      "commit these sources are or when it was made; unpack the release's source archive again")


def stamp_text(commit, date):
    return f"{STAMP_HEADER}commit {commit}\ndate {date}\n"


def write_tarball(root, prefix, output, excluded):
    commit, date = read_stamp(root)
    mtime = int(date)
    files = source_files(root, excluded)

    def entry(name, size, mode, kind=tarfile.REGTYPE):
        info = tarfile.TarInfo(f"{prefix}/{name}" if name else prefix)
        info.size, info.mode, info.type, info.mtime = size, mode, kind, mtime
        info.uid = info.gid = 0
        info.uname = info.gname = ""
        return info

    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as archive:
        folders = sorted({os.path.dirname(name) for name in files} | {""})
        added = set()
        for folder in folders:  # each folder with its parents, before what it holds
            parts = folder.split("/") if folder else []
            for depth in range(len(parts) + 1):
                name = "/".join(parts[:depth])
                if name not in added:
                    added.add(name)
                    archive.addfile(entry(name, 0, 0o755, tarfile.DIRTYPE))
        made = {STAMP_NAME: stamp_text(commit, date).encode(),
                FILES_NAME: "".join(name + "\n" for name in files).encode()}
        for name in sorted(files + list(made)):
            if name in made:
                archive.addfile(entry(name, len(made[name]), 0o644), io.BytesIO(made[name]))
                continue
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                content = f.read()
            archive.addfile(entry(name, len(content), 0o755 if executable(path) else 0o644), io.BytesIO(content))
    with written_whole(output) as partial:
        with open(partial, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9,
                                                      mtime=0) as packed:
            packed.write(raw.getvalue())


def check_release(release, root):
    """Raises SourceError unless the packages in RELEASE are made of what
    the tree at ROOT holds now: its description records the digest of what
    they were built from (built_from). A tree that differs in tests or docs
    only has the same packages."""
    remake = "make them again with scripts/test package (or scripts/package --allow-dirty --out DIR)"
    path = os.path.join(release, "release.json")
    try:
        with open(path, encoding="utf-8") as f:
            source = json.load(f)["source"]
        made_from, commit = source["built_from"], source["commit"]
    except FileNotFoundError:
        raise SourceError(f"{release} holds no release (no release.json); {remake}") from None
    except (ValueError, KeyError, TypeError):
        raise SourceError(f"{path} does not say what the packages were built from; {remake}") from None
    if made_from != built_from(root):
        raise SourceError(f"the packages in {release} were made from other sources than this tree's "
                          f"(programs, build files or packaging differ; they are of {commit}, this tree "
                          f"is {read_stamp(root)[0]}); {remake}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    stamp = commands.add_parser("stamp")
    stamp.add_argument("root")
    stamp.add_argument("--field", choices=("commit", "date"))
    stamp.add_argument("--write")
    tarball = commands.add_parser("tarball")
    tarball.add_argument("root")
    tarball.add_argument("--prefix", required=True)
    tarball.add_argument("--output", required=True)
    tarball.add_argument("--exclude", action="append", default=[])
    check = commands.add_parser("check-release")
    check.add_argument("release")
    check.add_argument("root")
    args = parser.parse_args()
    try:
        if args.command == "check-release":
            check_release(args.release, args.root)
            return 0
        if args.command == "tarball":
            write_tarball(args.root, args.prefix, args.output, args.exclude)
            return 0
        commit, date = read_stamp(args.root)
    except SourceError as error:
        print(f"source_tree: {error}", file=sys.stderr)
        return 1
    text = {"commit": commit + "\n", "date": date + "\n"}.get(args.field) or stamp_text(commit, date)
    if not args.write:
        sys.stdout.write(text)
        return 0
    try:
        with open(args.write, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except FileNotFoundError:
        pass
    with written_whole(args.write) as partial:
        with open(partial, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
