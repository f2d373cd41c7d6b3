#!/usr/bin/env python3
"""Authenticode signatures of a release, made once and attached by anyone.

    signatures.py sign --release DIR --out SIGNATURES --trust ROOTS.pem
                       --time EPOCH (--certs CHAIN.pem --key KEY.pem | --pkcs12 FILE)
                       [--password-file FILE] [--timestamp URL] [--signed-out DIR]
    signatures.py attach --signatures SIGNATURES --release DIR

DIR is a release folder, and its description (DIR/release.json,
packaging/release.py) says what is in it: what is signed is every program
in the release's zips and every installer; an installer is made again from
the signed programs of its architecture (make_msi.py, from what the
description says it is made of) and then signed itself. Nothing but the
release folder is read, whatever builds there are. SIGNATURES holds, for each such file NAME (a zip's
program is named ZIP/PROGRAM), the detached signature NAME.pem with the
signer's chain, and:

    UNSIGNED-SHA256SUMS  the SHA-256 of each file as it was before signing
    signing-time         the time the signatures were made and are checked at
    trust.pem            the root certificates they are checked against

`attach` puts each signature onto the file of the release whose SHA-256 its
record names, checks the result with `osslsigncode verify`, and replaces the
release's zips and installers only once every file is signed and checked;
anything that does not fit stops it with one line naming the file, the
release as it was. `sign` writes SIGNATURES only once every signature has
been attached to a fresh copy of the unsigned files and gave the bytes it
signed."""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
sys.path.insert(0, os.path.dirname(HERE))
from make_zip import write_zip  # noqa: E402
import release as release_description  # noqa: E402

RECORD = "UNSIGNED-SHA256SUMS"
INSTALLER_DESCRIPTION = "Voltamp and Mutefield"


class SigningError(Exception):
    """One line that says which file failed and why."""


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def osslsigncode(name, *args):
    """Runs osslsigncode and returns its output; a failure raises with its
    most telling line."""
    result = subprocess.run(["osslsigncode", *args], capture_output=True, text=True)
    if result.returncode != 0:
        lines = [line.strip() for line in (result.stderr + result.stdout).splitlines() if line.strip()]
        telling = [line for line in lines if re.search(r"error|fail|mismatch|unable|invalid|cannot|bad", line, re.I)
                   and line not in ("Failed", "Initialization error or unsupported input file type.")]
        reason = (telling or lines or ["no output"])[0]
        raise SigningError(f"{name}: osslsigncode {args[0]} failed: {reason}")
    return result.stdout + result.stderr


def verify(name, path, trust, time):
    output = osslsigncode(name, "verify", "-CAfile", trust, "-TSA-CAfile", trust, "-time", str(time), "-in", path)
    # A time-stamp whose authority is not trusted fails on its own, yet
    # osslsigncode (2.9) then checks the signature at the given time and
    # exits with 0: the signature would pass without the time-stamp it
    # claims to need.
    if "Timestamp Server Signature verification: failed" in output:
        raise SigningError(f"{name}: its time-stamp does not verify: the time-stamp authority's root is not in "
                           "the trusted roots (scripts/sign --timestamp-root)")


class Release:
    """A release folder as its description tells it."""

    def __init__(self, folder):
        self.folder = folder
        self.description_file = os.path.join(folder, release_description.NAME)
        try:
            self.description = release_description.load(folder)
        except release_description.ReleaseError as error:
            raise SigningError(str(error)) from None
        self.date = self.description["source"]["date"]

    def programs(self):
        """The release's zips, each with its architecture and the names of the
        programs it holds."""
        for entry in release_description.files(self.description, kind="zip"):
            path = os.path.join(self.folder, entry["name"])
            if not os.path.isfile(path):
                raise SigningError(f"{entry['name']}: described, but the release does not hold it")
            with zipfile.ZipFile(path) as archive:
                names = [n for n in archive.namelist() if n.lower().endswith(".exe")]
            if names:
                yield entry["name"], entry["architecture"], names

    def installers(self):
        return [(entry["name"], entry["architecture"])
                for entry in release_description.files(self.description, kind="msi")]

    def installer_again(self, msi, signed_programs, output):
        """Makes MSI again from the release's zips with SIGNED_PROGRAMS (program
        name -> file) in place of theirs: the installer that then gets signed."""
        replacements = []
        for name, path in sorted(signed_programs.items()):
            replacements += ["--replace", f"{name}={path}"]
        result = subprocess.run([sys.executable, os.path.join(HERE, "make_msi.py"),
                                 "--description", self.description_file, "--name", msi, "--from", self.folder,
                                 "--output", output, *replacements], capture_output=True, text=True)
        if result.returncode != 0:
            raise SigningError(f"{msi}: could not be made again from the signed programs: "
                               + (result.stderr.strip().splitlines() or ["make_msi.py failed"])[-1])


def zip_again(original, mtime, replaced, output):
    """Writes ORIGINAL's entries in its order with REPLACED's (name -> bytes)
    instead of theirs; refuses when the entries alone do not make the
    original again, since the signed zip would then differ in more than its
    programs."""
    with zipfile.ZipFile(original) as archive:
        entries = [(info.filename, archive.read(info)) for info in archive.infolist()]
    write_zip(output, mtime, entries)
    if sha256(output) != sha256(original):
        raise SigningError(f"{os.path.basename(original)}: packing its files again does not give the same zip")
    write_zip(output, mtime, [(name, replaced.get(name, data)) for name, data in entries])


def attach_one(name, signature, unsigned, expected_sha256, trust, time, output):
    """OUTPUT becomes UNSIGNED with SIGNATURE attached, only when UNSIGNED is
    the file the signature was made on, the attaching succeeds and the
    result verifies; osslsigncode writes its output even when it fails, so
    it writes beside OUTPUT first."""
    if not os.path.isfile(signature):
        raise SigningError(f"{name}: no signature ({signature} is missing)")
    actual = sha256(unsigned)
    if actual != expected_sha256:
        raise SigningError(f"{name}: not the file its signature was made on "
                           f"(SHA-256 {actual}, the signature's is {expected_sha256})")
    partial = output + ".partial"
    try:
        osslsigncode(name, "attach-signature", "-sigin", signature, "-CAfile", trust, "-TSA-CAfile", trust,
                     "-time", str(time), "-in", unsigned, "-out", partial)
        verify(name, partial, trust, time)
        os.replace(partial, output)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def read_record(signatures):
    path = os.path.join(signatures, RECORD)
    try:
        with open(path) as f:
            lines = [line.rstrip("\n") for line in f if line.strip()]
        with open(os.path.join(signatures, "signing-time")) as f:
            time = int(f.read().strip())
    except (OSError, ValueError) as error:
        raise SigningError(f"{signatures}: not a folder of signatures ({error})")
    record = {}
    for line in lines:
        digest, _, name = line.partition("  ")
        record[name] = digest
    return record, time


def attach(args, quiet=False):
    shipped = Release(args.release)
    record, time = read_record(args.signatures)
    trust = os.path.join(args.signatures, "trust.pem")
    with tempfile.TemporaryDirectory() as work:
        covered = set()

        def signed_file(name, unsigned):
            covered.add(name)
            if name not in record:
                raise SigningError(f"{name}: the release has it, the signatures of {args.signatures} do not")
            output = os.path.join(work, "signed", name)
            os.makedirs(os.path.dirname(output), exist_ok=True)
            attach_one(name, os.path.join(args.signatures, name + ".pem"), unsigned, record[name], trust,
                       time, output)
            return output

        by_architecture = {}
        new_zips = {}
        for zip_name, arch, names in shipped.programs():
            replaced = {}
            for program in names:
                unsigned = os.path.join(work, "unsigned", zip_name, program)
                os.makedirs(os.path.dirname(unsigned), exist_ok=True)
                with zipfile.ZipFile(os.path.join(args.release, zip_name)) as archive, open(unsigned, "wb") as f:
                    f.write(archive.read(program))
                signed = signed_file(f"{zip_name}/{program}", unsigned)
                by_architecture.setdefault(arch, {})[program] = signed
                with open(signed, "rb") as f:
                    replaced[program] = f.read()
            new_zips[zip_name] = os.path.join(work, zip_name)
            zip_again(os.path.join(args.release, zip_name), shipped.date, replaced, new_zips[zip_name])

        new_installers = {}
        for msi, arch in shipped.installers():
            unsigned = os.path.join(work, "unsigned", msi)
            shipped.installer_again(msi, by_architecture.get(arch, {}), unsigned)
            new_installers[msi] = signed_file(msi, unsigned)

        left = sorted(set(record) - covered)
        if left:
            raise SigningError(f"{left[0]}: signed, but the release has no such file")
        for name, path in {**new_zips, **new_installers}.items():
            os.replace(path, os.path.join(args.release, name))
    shutil.copyfile(os.path.join(args.signatures, RECORD), os.path.join(args.release, RECORD))
    if not quiet:
        print(f"signatures: attached {len(record)} signatures of {args.signatures}")


def sign(args):
    if os.path.exists(args.out):
        raise SigningError(f"{args.out} exists already: the release is signed; remove it to sign again")
    key = ["-pkcs12", args.pkcs12] if args.pkcs12 else ["-certs", args.certs, "-key", args.key]
    if args.password_file:
        key += ["-readpass", args.password_file]
    stamp = ["-ts", args.timestamp] if args.timestamp else []
    parent = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(parent, exist_ok=True)
    # Made beside OUT and renamed to it when whole: nothing half-signed in the tree.
    partial = tempfile.mkdtemp(dir=parent, prefix=".signatures.")
    try:
        with tempfile.TemporaryDirectory() as work:
            sign_into(args, key, stamp, work, partial)
        os.rename(partial, args.out)
    except BaseException:
        shutil.rmtree(partial, ignore_errors=True)
        raise


def sign_into(args, key, stamp, work, partial):
    shipped = Release(args.release)
    record = []

    def sign_one(name, unsigned, description):
        signed = os.path.join(work, "signed", name)
        os.makedirs(os.path.dirname(signed), exist_ok=True)
        try:
            osslsigncode(name, "sign", *key, "-h", "sha256", "-n", description, "-time", str(args.time),
                         *stamp, "-in", unsigned, "-out", signed)
        except SigningError:
            if os.path.exists(signed):
                os.remove(signed)
            raise
        verify(name, signed, args.trust, args.time)
        signature = os.path.join(partial, name + ".pem")
        os.makedirs(os.path.dirname(signature), exist_ok=True)
        osslsigncode(name, "extract-signature", "-pem", "-in", signed, "-out", signature)
        record.append(f"{sha256(unsigned)}  {name}")
        return signed

    by_architecture = {}
    for zip_name, arch, names in shipped.programs():
        for program in names:
            unsigned = os.path.join(work, "unsigned", zip_name, program)
            os.makedirs(os.path.dirname(unsigned), exist_ok=True)
            with zipfile.ZipFile(os.path.join(args.release, zip_name)) as archive, open(unsigned, "wb") as f:
                f.write(archive.read(program))
            signed = sign_one(f"{zip_name}/{program}", unsigned, os.path.splitext(program)[0])
            by_architecture.setdefault(arch, {})[program] = signed
    for msi, arch in shipped.installers():
        unsigned = os.path.join(work, "unsigned", msi)
        shipped.installer_again(msi, by_architecture.get(arch, {}), unsigned)
        sign_one(msi, unsigned, INSTALLER_DESCRIPTION)

    with open(os.path.join(partial, RECORD), "w") as f:
        f.write("".join(line + "\n" for line in record))
    with open(os.path.join(partial, "signing-time"), "w") as f:
        f.write(f"{args.time}\n")
    shutil.copyfile(args.trust, os.path.join(partial, "trust.pem"))

    # The signatures as anyone will use them: attached to a fresh copy of
    # the unsigned release, they must give what was signed here.
    check = os.path.join(work, "check")
    shutil.copytree(args.release, check)
    attach(argparse.Namespace(signatures=partial, release=check), quiet=True)
    for name in (line.split("  ", 1)[1] for line in record):
        zip_name, _, program = name.partition("/")
        if program:
            with zipfile.ZipFile(os.path.join(check, zip_name)) as archive:
                attached = archive.read(program)
        else:
            with open(os.path.join(check, name), "rb") as f:
                attached = f.read()
        with open(os.path.join(work, "signed", name), "rb") as f:
            if f.read() != attached:
                raise SigningError(f"{name}: its signature attached to the unsigned file does not give "
                                   "the signed file")
    if args.signed_out:
        shutil.copytree(os.path.join(work, "signed"), args.signed_out, dirs_exist_ok=True)
    print(f"signatures: {len(record)} files signed; their signatures are in {args.out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    for command in ("sign", "attach"):
        sub = commands.add_parser(command)
        sub.add_argument("--release", required=True)
    sign_parser = commands.choices["sign"]
    sign_parser.add_argument("--out", required=True)
    sign_parser.add_argument("--trust", required=True)
    sign_parser.add_argument("--time", type=int, required=True)
    sign_parser.add_argument("--certs")
    sign_parser.add_argument("--key")
    sign_parser.add_argument("--pkcs12")
    sign_parser.add_argument("--password-file")
    sign_parser.add_argument("--timestamp")
    sign_parser.add_argument("--signed-out")
    commands.choices["attach"].add_argument("--signatures", required=True)
    args = parser.parse_args()
    try:
        (sign if args.command == "sign" else attach)(args)
    except SigningError as error:
        print(f"signatures: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
