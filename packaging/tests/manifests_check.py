#!/usr/bin/env python3
"""Checks the winget and Scoop manifests of a release against its files:

    manifests_check.py RELEASE URL_BASE

Each file parses (YAML, JSON), has the fields its kind requires, and every
address, hash, product and upgrade code, scope and architecture is that of
the file it names, as the release's description (RELEASE/release.json)
tells it; every zip and installer of the release is described.
Prints one line per problem and exits 1 when there is any."""
import glob
import hashlib
import json
import os
import subprocess
import sys
import zipfile

import yaml

sys.dont_write_bytecode = True  # nothing of the test goes into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import release as release_description  # noqa: E402

REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                      "ShortDescription", "ManifestType", "ManifestVersion"],
}
INSTALLER_REQUIRED = ["Architecture", "InstallerType", "InstallerUrl", "InstallerSha256"]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def msi_properties(path):
    table = subprocess.run(["msiinfo", "export", path, "Property"], check=True, capture_output=True,
                           text=True).stdout
    return dict(line.split("\t", 1) for line in table.splitlines()[3:] if "\t" in line)


class Check:
    def __init__(self, release, url_base):
        self.release, self.base = release, url_base.rstrip("/")
        self.description = release_description.load(release)
        self.version = self.description["version"]
        # winget's and Scoop's names of each architecture, to ours.
        self.architectures = {names[ecosystem]: ours for ours, names in self.description["architectures"].items()
                              for ecosystem in ("winget", "scoop")}
        self.problems = []
        self.described = set()

    def expect(self, condition, problem):
        if not condition:
            self.problems.append(problem)

    def named_file(self, where, url, architecture):
        """The release's file that URL names, checked to be of ARCHITECTURE."""
        name = url[len(self.base) + 1:] if url.startswith(self.base + "/") else None
        path = os.path.join(self.release, name) if name else None
        self.expect(path and os.path.isfile(path), f"{where}: {url} names no file of the release")
        if not (path and os.path.isfile(path)):
            return None
        self.described.add(name)
        described = [e for e in self.description["files"] if e["name"] == name]
        self.expect(described and described[0].get("architecture") == self.architectures.get(architecture),
                    f"{where}: {name} is not for the architecture {architecture}")
        return path

    def winget_package(self, folder):
        identifier = os.path.basename(folder)
        manifests = {}
        for path in sorted(glob.glob(os.path.join(folder, "*.yaml"))):
            try:
                with open(path) as f:
                    manifest = yaml.safe_load(f)
            except yaml.YAMLError as error:
                self.problems.append(f"{path}: not YAML: {error}")
                continue
            kind = manifest.get("ManifestType")
            self.expect(kind in REQUIRED, f"{path}: ManifestType {kind!r}")
            for field in REQUIRED.get(kind, []):
                self.expect(manifest.get(field) not in (None, "", []), f"{path}: no {field}")
            self.expect(manifest.get("PackageIdentifier") == identifier, f"{path}: another package's identifier")
            self.expect(manifest.get("PackageVersion") == self.version, f"{path}: not version {self.version}")
            manifests[kind] = manifest
        self.expect(sorted(manifests) == sorted(REQUIRED), f"{folder}: manifests {sorted(manifests)}")
        self.expect(len({m.get("ManifestVersion") for m in manifests.values()}) == 1,
                    f"{folder}: more than one schema version")
        for entry in manifests.get("installer", {}).get("Installers", []):
            where = f"{identifier}: {entry.get('InstallerUrl')}"
            for field in INSTALLER_REQUIRED:
                self.expect(entry.get(field), f"{where}: no {field}")
            path = self.named_file(where, entry.get("InstallerUrl", ""), entry.get("Architecture"))
            if not path:
                continue
            self.expect(entry.get("InstallerSha256", "").lower() == sha256(path), f"{where}: InstallerSha256")
            if entry.get("InstallerType") in ("wix", "msi"):
                properties = msi_properties(path)
                self.expect(entry.get("ProductCode") == properties["ProductCode"], f"{where}: ProductCode")
                self.expect(entry.get("Scope") == ("machine" if properties.get("ALLUSERS") == "1" else "user"),
                            f"{where}: Scope")
                codes = entry.get("AppsAndFeaturesEntries") or [{}]
                self.expect(codes[0].get("UpgradeCode", "").upper() == properties["UpgradeCode"].upper(),
                            f"{where}: UpgradeCode")
            else:
                self.expect(entry.get("InstallerType") == "zip" and entry.get("NestedInstallerType") == "portable",
                            f"{where}: not a portable zip")
                with zipfile.ZipFile(path) as archive:
                    names = archive.namelist()
                for nested in entry.get("NestedInstallerFiles") or [{}]:
                    self.expect(nested.get("RelativeFilePath") in names,
                                f"{where}: {nested.get('RelativeFilePath')} is not in the zip")

    def scoop(self, path):
        try:
            with open(path) as f:
                manifest = json.load(f)
        except ValueError as error:
            self.problems.append(f"{path}: not JSON: {error}")
            return
        for field in ("version", "description", "homepage", "license", "architecture", "bin", "shortcuts"):
            self.expect(manifest.get(field), f"{path}: no {field}")
        self.expect(manifest.get("version") == self.version, f"{path}: not version {self.version}")
        for architecture, entry in (manifest.get("architecture") or {}).items():
            where = f"{os.path.basename(path)}: {architecture}"
            target = self.named_file(where, entry.get("url", ""), architecture)
            if not target:
                continue
            self.expect(entry.get("hash") == sha256(target), f"{where}: hash")
            with zipfile.ZipFile(target) as archive:
                names = archive.namelist()
            self.expect(manifest.get("bin") in names, f"{where}: bin {manifest.get('bin')} is not in the zip")
            for shortcut in manifest.get("shortcuts") or []:
                self.expect(shortcut[0] in names, f"{where}: the shortcut's {shortcut[0]} is not in the zip")


def main():
    release, url_base = sys.argv[1:3]
    check = Check(release, url_base)
    manifests = os.path.join(release, "manifests")
    packages = sorted(glob.glob(os.path.join(manifests, "winget", "*")))
    scoops = sorted(glob.glob(os.path.join(manifests, "scoop", "*.json")))
    check.expect(packages and scoops, f"{manifests}: no winget or no Scoop manifests")
    for folder in packages:
        check.winget_package(folder)
    for path in scoops:
        check.scoop(path)
    for entry in check.description["files"]:
        if entry["kind"] in ("zip", "msi"):
            check.expect(entry["name"] in check.described, f"{entry['name']}: described by no manifest")
    for problem in check.problems:
        print(f"manifests: {problem}")
    if not check.problems:
        print(f"manifests: {len(packages)} winget packages and {len(scoops)} Scoop manifests describe the release")
    return 1 if check.problems else 0


if __name__ == "__main__":
    sys.exit(main())
