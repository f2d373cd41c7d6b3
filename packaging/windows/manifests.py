#!/usr/bin/env python3
"""Describes a release for winget and Scoop, from the files it holds, for
the address it will be downloaded from:

    manifests.py --release DIR --url-base URL --out DIR

The release's description (DIR/release.json, packaging/release.py) names
its zips and installers, their programs and architectures, the version,
the publisher, and what winget and Scoop call each architecture.

OUT/winget/<identifier>/ gets the three files of a winget manifest
(version, installer, default locale) for the installers, one package with
an entry per MSI, and one package per program with a portable entry per zip
of it (winget tells a package's entries apart by architecture and type
only, so two programs' zips cannot share one); OUT/scoop/<program>.json a
Scoop manifest per program, with each architecture's zip. Hashes, product
and upgrade codes and the scope are read from the files themselves, so the
manifests describe exactly what was built, signed or not."""
import argparse
import json
import os
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import release as release_description  # noqa: E402
from signatures import sha256  # noqa: E402

WINGET_SCHEMA = "1.12.0"
PREFIX = "VoltampMutefield"
DESCRIPTIONS = {
    "Voltamp": "Computes the current from a voltage and a resistance",
    "Mutefield": "One window with one field that takes what you type and shows none of it",
    "VoltampMutefield": "Voltamp and Mutefield in one installer",
}


def msi_properties(path):
    """The installer's Property table, as Windows Installer reads it."""
    table = subprocess.run(["msiinfo", "export", path, "Property"], check=True, capture_output=True,
                           text=True).stdout
    return dict(line.split("\t", 1) for line in table.splitlines()[3:] if "\t" in line)


def release_files(description):
    """[(kind, program, architecture, file name)] of the release's zips and
    installers."""
    return [(entry["kind"], entry.get("program", PREFIX), entry["architecture"], entry["name"])
            for entry in description["files"] if entry["kind"] in ("zip", "msi")]


def yaml_scalar(value):
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    return str(value)


def yaml(value, indent=0):
    """A small YAML writer for mappings, lists and scalars: enough for these
    manifests, and quoting every string so that none is read as a number."""
    lines = []
    pad = " " * indent
    if isinstance(value, dict):
        for key, item in value.items():
            if isinstance(item, (dict, list)):
                lines.append(f"{pad}{key}:")
                lines.append(yaml(item, indent + 2))
            else:
                lines.append(f"{pad}{key}: {yaml_scalar(item)}")
    else:
        for item in value:
            text = yaml(item, indent + 2) if isinstance(item, (dict, list)) else pad + "  " + yaml_scalar(item)
            lines.append(pad + "- " + text.lstrip())
    return "\n".join(lines)


def write_winget(out, identifier, description, name, installers):
    version = description["version"]
    folder = os.path.join(out, "winget", identifier)
    os.makedirs(folder, exist_ok=True)
    common = {"PackageIdentifier": identifier, "PackageVersion": version}
    files = {
        f"{identifier}.yaml": {**common, "DefaultLocale": "en-US", "ManifestType": "version"},
        f"{identifier}.installer.yaml": {**common, "Installers": installers, "ManifestType": "installer"},
        f"{identifier}.locale.en-US.yaml": {
            **common, "PackageLocale": "en-US", "Publisher": description["publisher"], "PackageName": name,
            "License": "MIT", "ShortDescription": DESCRIPTIONS[name.replace(" and ", "")],
            "ManifestType": "defaultLocale"},
    }
    for file_name, manifest in files.items():
        manifest["ManifestVersion"] = WINGET_SCHEMA
        kind = manifest["ManifestType"]
        with open(os.path.join(folder, file_name), "w") as f:
            f.write(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{WINGET_SCHEMA}"
                    ".schema.json\n")
            f.write(yaml(manifest) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--release", required=True)
    parser.add_argument("--url-base", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    base = args.url_base.rstrip("/")
    try:
        description = release_description.load(args.release)
    except release_description.ReleaseError as error:
        print(f"manifests: {error}", file=sys.stderr)
        return 1
    names = description["architectures"]
    files = release_files(description)

    msis = []
    portables = {}
    for kind, program, architecture, name in files:
        path = os.path.join(args.release, name)
        entry = {"Architecture": names[architecture]["winget"], "InstallerUrl": f"{base}/{name}",
                 "InstallerSha256": sha256(path).upper()}
        if kind == "msi":
            properties = msi_properties(path)
            entry.update({"InstallerType": "wix",
                          "Scope": "machine" if properties.get("ALLUSERS") == "1" else "user",
                          "ProductCode": properties["ProductCode"], "UpgradeBehavior": "install",
                          "AppsAndFeaturesEntries": [{"ProductCode": properties["ProductCode"],
                                                      "UpgradeCode": properties["UpgradeCode"].upper()}]})
            msis.append(entry)
        else:
            with zipfile.ZipFile(path) as archive:
                exe = next(n for n in archive.namelist() if n.lower().endswith(".exe"))
            entry.update({"InstallerType": "zip", "NestedInstallerType": "portable",
                          "NestedInstallerFiles": [{"RelativeFilePath": exe,
                                                    "PortableCommandAlias": program.lower()}]})
            portables.setdefault(program, []).append((architecture, exe, entry))

    if msis:
        write_winget(args.out, f"{PREFIX}.{PREFIX}", description, "Voltamp and Mutefield", msis)
    os.makedirs(os.path.join(args.out, "scoop"), exist_ok=True)
    for program, entries in portables.items():
        write_winget(args.out, f"{PREFIX}.{program}", description, program, [e for _, _, e in entries])
        exe = entries[0][1]
        scoop = {
            "version": description["version"],
            "description": DESCRIPTIONS[program],
            "homepage": base,
            "license": "MIT",
            "architecture": {names[a]["scoop"]: {"url": e["InstallerUrl"], "hash": e["InstallerSha256"].lower()}
                             for a, _, e in entries},
            "bin": exe,
            "shortcuts": [[exe, program]],
        }
        with open(os.path.join(args.out, "scoop", program.lower() + ".json"), "w") as f:
            json.dump(scoop, f, indent=4)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
