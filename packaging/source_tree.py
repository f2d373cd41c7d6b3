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
release in RELEASE_DIR (as scripts/package made it) was not made from the
tree at ROOT as it is now: its source archive carries the stamp of the tree
it was packed from.

`tarball` packs the tree as the release's source archive: every file but
what the top .gitignore ignores, git's own folder and the --exclude paths,
in name order, dated at the stamp's date, with no owner and only the
executable bit of each file's mode, and the stamp itself; so the archive
depends on nothing but the files, and an archive unpacked and packed again
gives the same bytes. The archive is written beside OUT and renamed into
place when complete."""
import argparse
import fnmatch
import gzip
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile

sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
from written_whole import written_whole  # noqa: E402

STAMP_NAME = "source-stamp"
STAMP_HEADER = ("# The commit these sources were packed from and its date (seconds since\n"
                "# 1970, UTC): a build of them is named and dated by these two lines.\n")
COMMIT = re.compile(r"[0-9a-f]{40}(\+[0-9a-f]{20})?")
DATE = re.compile(r"[0-9]{1,12}")


class SourceError(Exception):
    """Why the sources cannot be named, dated or packed; one line."""


def ignore_patterns(root):
    """The top .gitignore's patterns as (name pattern, directories only,
    anchored to the top). Only the forms this tree uses are understood;
    any other stops the packing rather than packing what git would not."""
    patterns = []
    path = os.path.join(root, ".gitignore")
    if not os.path.exists(path):
        return patterns
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            directories = line.endswith("/")
            body = line.rstrip("/")
            anchored = body.startswith("/")
            body = body.lstrip("/")
            if not body or "/" in body or body.startswith("!") or "**" in body:
                raise SourceError(f".gitignore: the pattern '{line}' is not one this packer understands")
            patterns.append((body, directories, anchored))
    return patterns


def ignored(name, is_directory, at_top, patterns):
    return any(fnmatch.fnmatchcase(name, body) and (is_directory or not directories) and (at_top or not anchored)
               for body, directories, anchored in patterns)


def source_files(root, excluded=()):
    """The tree's files, relative to ROOT, in name order."""
    root = os.path.realpath(root)
    patterns = ignore_patterns(root)
    excluded = {os.path.realpath(path) for path in excluded}
    found = []
    for folder, directories, files in os.walk(root):
        at_top = folder == root
        keep = []
        for name in directories:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                raise SourceError(f"{os.path.relpath(path, root)} is a link; the sources hold none")
            if not ((at_top and name == ".git") or path in excluded or ignored(name, True, at_top, patterns)):
                keep.append(name)
        directories[:] = keep
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if (at_top and name in (".git", STAMP_NAME)) or path in excluded or ignored(name, False, at_top, patterns):
                continue
            if os.path.islink(path) or not os.path.isfile(path):
                raise SourceError(f"{relative} is not a plain file; the sources hold none other")
            if name == ".gitignore" and not at_top:
                raise SourceError(f"{relative}: only the top .gitignore is read")
            found.append(relative)
    return sorted(found)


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
        stamp = stamp_text(commit, date).encode()
        for name in sorted(files + [STAMP_NAME]):
            if name == STAMP_NAME:
                archive.addfile(entry(name, len(stamp), 0o644), io.BytesIO(stamp))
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
    """Raises SourceError unless RELEASE was made from ROOT as it is now."""
    remake = "make them again with scripts/test package (or scripts/package --allow-dirty --out DIR)"
    folder = os.path.join(release, "source")
    archives = sorted(name for name in os.listdir(folder) if name.endswith(".tar.gz")) if os.path.isdir(folder) else []
    if len(archives) != 1:
        raise SourceError(f"{release} holds no release (no single source archive in source/); {remake}")
    archive = os.path.join(folder, archives[0])
    with tarfile.open(archive) as packed:
        member = next((m for m in packed.getmembers() if m.name.endswith("/" + STAMP_NAME)), None)
        if member is None:
            raise SourceError(f"{archive} has no {STAMP_NAME}; {remake}")
        made_from = parse_stamp(packed.extractfile(member).read().decode(errors="replace"), archive)
    now = read_stamp(root)
    if made_from != now:
        raise SourceError(f"the packages in {release} were made from {made_from[0]}, not from this tree "
                          f"({now[0]}); {remake}")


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
