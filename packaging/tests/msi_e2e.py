"""The Windows installer end to end under Wine: msiexec installs, repairs,
upgrades, refuses to downgrade and uninstalls the MSI that scripts/package
made, each group in a fresh Wine prefix of its own on the Wine session's
display (scripts/lib/wine-session.sh). What an install leaves is read from
the prefix's files and registry; an uninstall must leave them as they were.

A release that scripts/package signed (UNSIGNED-SHA256SUMS beside the
installer) must install programs whose signatures Windows accepts.

Environment: RELEASE (the shipped release, whose description,
release.json, gives the version and the publisher), MSI (the shipped
installer), VOLTAMP_ZIP and MUTEFIELD_ZIP (the shipped zips), MAKE_MSI (packaging/windows/make_msi.py), TRUST_CHECK (trust_check.exe),
WINE, DISPLAY; PROGRAM_WINE, the Wine that starts the installed programs
(default WINE); OTHER_MSI, the installer of the other architecture, for the
test that each replaces the other."""
import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

import e2e_harness
from e2e_harness import windows_path

# Where each architecture's installer puts the programs in the tests' 64-bit
# prefix, by the platform of its Summary Information.
PROGRAM_FILES = {"x64": "Program Files", "Intel": "Program Files (x86)"}
INSTALLED = ["Voltamp.exe", "Mutefield.exe", "LICENSE.txt", "THIRD-PARTY-NOTICES-Voltamp.txt",
             "THIRD-PARTY-NOTICES-Mutefield.txt"]
# A per-machine install puts its shortcuts into the Start menu of all users;
# Wine resolves the installer's ProgramMenuFolder to the current user's even
# then.
MENUS = ["ProgramData/Microsoft/Windows/Start Menu/Programs",
         "users/{user}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"]
SHORTCUTS = ["Voltamp.lnk", "Mutefield.lnk"]
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# What Wine itself changes in a prefix whenever a program runs, whatever the
# program, and Windows Installer's own folder, which every Windows has: not
# the installer's doing. (The files in that folder are compared.) The current
# control set comes by its link's name from Wine 8 and by its own from
# Wine 10, which also dates the display adapter's class key at every start.
VOLATILE_FILES = re.compile(r"^(users/[^/]+/(Temp|AppData/Local/Temp)/|windows/(temp|Temp|logs)/|windows/Installer/$)")
VOLATILE_KEYS = re.compile(r"(\\Software\\Wine\\|\\Control\\Video\\|\\Volatile Environment|\\Windows\\CurrentVersion\\Explorer\\|"
                           r"\\MountedDevices|\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts|"
                           r"\\Hardware\\|\\System\\(CurrentControlSet|ControlSet\d{3})\\Control\\Class\\|"
                           r"\\System\\(CurrentControlSet|ControlSet\d{3})\\Enum\\|\\DeviceClasses\\|"
                           r"\\Software\\Microsoft\\Cryptography\\RNG)"
                           # Windows Installer's own lists, which every Windows has (what
                           # they list, keys of a product's codes, is compared).
                           r"|\\(Classes|CurrentVersion)\\Installer(\\UserData(\\S-1-5-18)?)?"
                           r"(\\(Products|Components|Features|UpgradeCodes|Patches))?\]$")


# WinVerifyTrust's answers (winerror.h).
TRUST_E_NOSIGNATURE = 0x800B0100
TRUST_E_BAD_DIGEST = 0x80096010


MSI_ENVIRONMENT = ("RELEASE", "MSI", "VOLTAMP_ZIP", "MUTEFIELD_ZIP", "MAKE_MSI", "TRUST_CHECK", "WINE", "DISPLAY")


def environment_error():
    return e2e_harness.environment_error(MSI_ENVIRONMENT)


def release_description():
    with open(os.path.join(os.environ["RELEASE"], "release.json"), encoding="utf-8") as f:
        return json.load(f)


def wineserver():
    return e2e_harness.wineserver(os.environ["WINE"])


class Prefix:
    """A fresh Wine prefix of its own, with its own wineserver."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "prefix")
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run([os.environ["WINE"], "wineboot", "--init"], env=self.env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_idle()

    def wine(self, *args, timeout=300):
        return subprocess.run([os.environ["WINE"], *args], env=self.env, timeout=timeout, capture_output=True)

    def msiexec(self, *args):
        """msiexec's exit code and the seconds it took."""
        start = time.monotonic()
        result = self.wine("msiexec", *args)
        self.wait_idle()
        return result.returncode, time.monotonic() - start

    def wait_idle(self):
        # The wineserver ends the prefix's processes it still runs (the
        # installer service) and writes the registry to its files.
        subprocess.run([wineserver(), "-w"], env=self.env, timeout=300)

    def close(self):
        subprocess.run([wineserver(), "-k"], env=self.env, timeout=60)

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def files(self):
        root = self.drive_c()
        found = set()
        for folder, _, names in os.walk(root):
            for name in names + [""]:
                relative = os.path.relpath(os.path.join(folder, name), root)
                if not VOLATILE_FILES.match(relative + "/"):
                    found.add(relative)
        return found

    def registry(self):
        """Every key and value of the machine and the user, one line each."""
        lines = set()
        for hive in ("HKLM", "HKCU"):
            export = os.path.join(self.path, f"{hive}.reg")
            self.wine("reg", "export", hive, windows_path(export), "/y")
            with open(export, encoding="utf-16", errors="replace") as f:
                key = ""
                for line in f.read().replace("\\\r\n", "").splitlines():
                    if line.startswith("["):
                        key = line
                    if line and not VOLATILE_KEYS.search(key):
                        lines.add(key + " " + line if not line.startswith("[") else line)
            os.remove(export)
        return lines

    @staticmethod
    def user():
        """Wine names the Windows user's folder after the Unix user."""
        return pwd.getpwuid(os.getuid()).pw_name

    def product_icon(self):
        """The icon the installer registered for the product, as Apps &
        features finds it."""
        result = self.wine("reg", "query", r"HKLM\Software\Classes\Installer\Products", "/s")
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            if line.strip().startswith("ProductIcon"):
                return line.split(None, 2)[2].strip()
        return ""

    def uninstall_entries(self):
        """{key name: {value: data}} of the Apps & features entries of ours,
        in both views of the registry: a 32-bit product's entry is in the
        32-bit one, as Apps & features reads it."""
        entries, current = {}, None
        output = "".join(self.wine("reg", "query", UNINSTALL, "/s", view).stdout.decode("utf-8", "replace")
                         for view in ("/reg:64", "/reg:32"))
        for line in output.splitlines():
            if line.startswith("HKEY_"):
                current = line.rsplit("\\", 1)[-1]
                entries[current] = {}
            elif current and line.startswith("    "):
                parts = line.split(None, 2)
                if len(parts) >= 2:
                    entries[current][parts[0]] = parts[2] if len(parts) == 3 else ""
        return {k: v for k, v in entries.items() if v.get("DisplayName") == "Voltamp and Mutefield"}


def platform(msi):
    """The platform of the installer's Summary Information: x64 or Intel."""
    output = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True, text=True).stdout
    return re.search(r"^Template: ([^;]*);", output, re.MULTILINE).group(1)


def folder_of(msi):
    """The installed folder, relative to drive C:."""
    return PROGRAM_FILES[platform(msi)] + "/Voltamp and Mutefield"


class InstallerTest(unittest.TestCase):
    def setUp(self):
        problem = environment_error()
        if problem:
            raise RuntimeError(problem)
        self.folder = tempfile.mkdtemp(prefix="msi-test.")
        self.prefix = Prefix(self.folder)
        self.msi = os.path.join(self.folder, os.path.basename(os.environ["MSI"]))
        shutil.copyfile(os.environ["MSI"], self.msi)
        self.folder_installed = folder_of(self.msi)
        self.release = release_description()

    def tearDown(self):
        self.prefix.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def install(self, msi, *options):
        code, seconds = self.prefix.msiexec("/i", windows_path(msi), *options)
        self.assertEqual(code, 0, f"msiexec /i {os.path.basename(msi)} {' '.join(options)}")
        return seconds

    def installed_files(self, folder=None):
        folder = folder or self.folder_installed
        return {name for name in INSTALLED if os.path.isfile(self.prefix.drive_c(folder, name))}

    def run_installed(self, name):
        """Starts an installed program from its place: its window comes up,
        and closing it gives exit code 0."""
        place = "C:\\" + self.folder_installed.replace("/", "\\") + "\\" + name
        process = subprocess.Popen([os.environ.get("PROGRAM_WINE") or os.environ["WINE"], place],
                                   env=self.prefix.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            window = ""
            while not window and time.monotonic() < deadline:
                window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                                        capture_output=True, text=True).stdout.split()
                window = window[0] if window else ""
                time.sleep(0.2)
            self.assertTrue(window, f"{name} showed no window")
            time.sleep(1)
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "alt+F4"], timeout=30)
            self.assertEqual(process.wait(timeout=30), 0, f"{name}'s exit code")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    def trust(self, path):
        """WinVerifyTrust's answer for the file at PATH, under this Wine."""
        result = self.prefix.wine(os.environ["TRUST_CHECK"], windows_path(path))
        self.assertEqual(result.returncode, 0, result.stderr)
        return int(result.stdout.split()[0], 16)

    def check_trust(self, programs):
        """The installed PROGRAMS (name -> a copy of it) are trusted when the
        release is signed and unsigned when it is not; one changed byte of
        code breaks the signature. Wine checks the digest only: the certificate chain, its
        usage and validity are osslsigncode's to check (signing.sh)."""
        signed = os.path.exists(os.path.join(os.path.dirname(os.environ["MSI"]), "UNSIGNED-SHA256SUMS"))
        for name, installed in programs.items():
            self.assertEqual(hex(self.trust(installed)), hex(0 if signed else TRUST_E_NOSIGNATURE), name)
            if signed:
                changed = os.path.join(self.folder, "changed-" + name)
                with open(installed, "rb") as f:
                    data = bytearray(f.read())
                data[0x1000 + 17] ^= 0xFF  # in the code, which the signature's digest covers
                with open(changed, "wb") as f:
                    f.write(data)
                self.assertEqual(hex(self.trust(changed)), hex(TRUST_E_BAD_DIGEST), f"{name} with a changed byte")
        print(f"\nWinVerifyTrust: the installed programs {'signed and trusted' if signed else 'unsigned'}")

    def test_silent_install_run_repair_and_uninstall(self):
        before_files, before_registry = self.prefix.files(), self.prefix.registry()
        install_seconds = self.install(self.msi, "/qn")
        self.assertEqual(self.installed_files(), set(INSTALLED))
        for name in SHORTCUTS:
            self.assertTrue(any(os.path.isfile(self.prefix.drive_c(menu.format(user=self.prefix.user()), name))
                                for menu in MENUS), f"Start menu shortcut {name}")
        with zipfile.ZipFile(os.environ["MUTEFIELD_ZIP"]) as archive:
            shipped_mutefield = archive.read("Mutefield.exe")
        with open(self.prefix.drive_c(self.folder_installed, "Mutefield.exe"), "rb") as f:
            self.assertEqual(f.read(), shipped_mutefield, "the installed Mutefield.exe is the shipped one")

        # Apps & features: one entry, no Modify button; its icon is the
        # product's icon that the installer registers. Windows Installer
        # computes the size from the files; Wine writes 0.
        entries = self.prefix.uninstall_entries()
        self.assertEqual(len(entries), 1, entries)
        (entry,) = entries.values()
        self.assertEqual(entry["DisplayVersion"], self.release["version"])
        self.assertEqual(entry["Publisher"], self.release["publisher"])
        self.assertEqual(entry.get("NoModify"), "0x1")
        self.assertIn("EstimatedSize", entry)
        self.assertTrue(self.prefix.product_icon().endswith("voltamp.ico"), self.prefix.product_icon())

        for name in ("Voltamp.exe", "Mutefield.exe"):
            self.run_installed(name)
        # Asked after the uninstall's comparison: the first WinVerifyTrust of
        # a prefix makes the system's certificate stores in its registry.
        installed = {}
        for name in ("Voltamp.exe", "Mutefield.exe"):
            installed[name] = os.path.join(self.folder, "installed-" + name)
            shutil.copyfile(self.prefix.drive_c(self.folder_installed, name), installed[name])

        # A repair, as msiexec /fa asks for it. Wine's msiexec answers /fa
        # with 1605 (the product is not installed) and does nothing, but
        # carries out the same request made with the properties /fa stands for.
        os.remove(self.prefix.drive_c(self.folder_installed, "Mutefield.exe"))
        code, _ = self.prefix.msiexec("/i", windows_path(self.msi), "REINSTALL=ALL", "REINSTALLMODE=a", "/qn")
        self.assertEqual(code, 0, "repair")
        with open(self.prefix.drive_c(self.folder_installed, "Mutefield.exe"), "rb") as f:
            self.assertEqual(f.read(), shipped_mutefield, "the repair brought Mutefield.exe back")

        code, uninstall_seconds = self.prefix.msiexec("/x", windows_path(self.msi), "/qn")
        self.assertEqual(code, 0, "uninstall")
        self.assertEqual(self.prefix.files() ^ before_files, set(), "files the uninstall left or took")
        self.assertEqual(self.prefix.registry() ^ before_registry, set(), "registry the uninstall left or took")
        self.check_trust(installed)
        print(f"\nMSI {os.path.getsize(self.msi)} bytes; silent install {install_seconds:.1f} s, "
              f"uninstall {uninstall_seconds:.1f} s")

    def test_install_with_the_basic_interface(self):
        self.install(self.msi, "/qb")
        self.assertEqual(self.installed_files(), set(INSTALLED))
        self.assertEqual(self.prefix.msiexec("/x", windows_path(self.msi), "/qn")[0], 0)
        self.assertEqual(self.installed_files(), set())

    def test_upgrade_replaces_and_downgrade_is_refused(self):
        # The same programs as a higher version, made as the package step
        # makes it, from the release's description with another version.
        description = dict(self.release, version="99.0.0")
        description_file = os.path.join(self.folder, "release-99.json")
        with open(description_file, "w", encoding="utf-8") as f:
            json.dump(description, f)
        higher = os.path.join(self.folder, "VoltampMutefield-99.0.0.msi")
        subprocess.run(["python3", os.environ["MAKE_MSI"], "--description", description_file,
                        "--name", os.path.basename(os.environ["MSI"]), "--from", os.environ["RELEASE"],
                        "--commit", "test", "--output", higher],
                       check=True, timeout=300)

        self.install(self.msi, "/qn")
        self.install(higher, "/qn")
        entries = self.prefix.uninstall_entries()
        self.assertEqual([e["DisplayVersion"] for e in entries.values()], ["99.0.0"], entries)
        self.assertEqual(self.installed_files(), set(INSTALLED))

        # Refused by the launch condition that carries the message (Windows
        # shows it; a silent install only fails, with 1603, which reaches a
        # Linux parent as its low 8 bits).
        log = os.path.join(self.folder, "downgrade.log")
        code, _ = self.prefix.msiexec("/i", windows_path(self.msi), "/qn", "/l*", windows_path(log))
        self.assertEqual(code, 1603 & 0xFF, "a downgrade was not refused")
        with open(log, "rb") as f:
            self.assertIn(b"WIX_DOWNGRADE_DETECTED = {", f.read())
        conditions = subprocess.run(["msiinfo", "export", self.msi, "LaunchCondition"], check=True,
                                    capture_output=True, text=True).stdout
        self.assertIn("NOT WIX_DOWNGRADE_DETECTED\tA newer version of Voltamp and Mutefield is already installed.",
                      conditions)
        entries = self.prefix.uninstall_entries()
        self.assertEqual([e["DisplayVersion"] for e in entries.values()], ["99.0.0"], entries)
        self.assertEqual(self.prefix.msiexec("/x", windows_path(higher), "/qn")[0], 0)

    def test_the_other_architecture_of_the_same_version_replaces_it(self):
        """On 64-bit Windows the x86 and x64 installers are one product: each
        replaces the other, of the same version too, so that one set of
        shortcuts and one entry in Apps & features stay."""
        other = os.path.join(self.folder, os.path.basename(os.environ["OTHER_MSI"]))
        shutil.copyfile(os.environ["OTHER_MSI"], other)
        self.assertNotEqual(folder_of(other), self.folder_installed)
        for first, then in ((other, self.msi), (self.msi, other)):
            self.install(first, "/qn")
            self.install(then, "/qn")
            entries = self.prefix.uninstall_entries()
            self.assertEqual([e["DisplayVersion"] for e in entries.values()], [self.release["version"]], entries)
            self.assertEqual(self.installed_files(folder_of(then)), set(INSTALLED))
            self.assertFalse(os.path.exists(self.prefix.drive_c(folder_of(first))), folder_of(first))
            self.assertEqual(self.prefix.msiexec("/x", windows_path(then), "/qn")[0], 0)
            self.assertEqual(self.prefix.uninstall_entries(), {})

    def test_damaged_installer_installs_nothing(self):
        before_files = self.prefix.files()
        damaged = os.path.join(self.folder, "damaged.msi")
        with open(self.msi, "rb") as f:
            data = f.read()
        with open(damaged, "wb") as f:
            f.write(data[:len(data) // 2])
        code, _ = self.prefix.msiexec("/i", windows_path(damaged), "/qn")
        self.assertNotEqual(code, 0)
        self.assertEqual(self.installed_files(), set())
        self.assertEqual(self.prefix.uninstall_entries(), {})
        self.assertFalse(os.path.exists(self.prefix.drive_c(self.folder_installed)))
        self.assertEqual(self.prefix.files() - before_files, set())


if __name__ == "__main__":
    unittest.main()
