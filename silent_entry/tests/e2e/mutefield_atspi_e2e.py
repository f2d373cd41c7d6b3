#!/usr/bin/python3
"""Mutefield as a screen reader on Linux hears it: through AT-SPI, the stack
Orca uses, on a private D-Bus session with its own accessibility bus and a
private Xvfb display. After real typing the field must be a focused password
text that exposes no text, no length and no caret, in a window named Form1.
The bare Qt no-echo program is read the same way and printed beside it: the
same checks find what it gives away, so they are not blind.

Usage: PYTHONPATH=testing/e2e mutefield_atspi_e2e.py MUTEFIELD BARE_NOECHO [--wayland]
(the shared harness's folder, which CTest gives it as to every end-to-end
test)

With --wayland both run as Wayland clients of the desktop that the caller
started (scripts/lib/wayland-session.sh, whose WAYLAND_DISPLAY they find),
and the keys come from wtype.

Needs Debian's python3-pyatspi, at-spi2-core and dbus (scripts/setup)."""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import e2e_harness

TYPED = "s3cret"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PR_SET_CHILD_SUBREAPER = 36


def wait_until(condition, timeout, what):
    return e2e_harness.wait_until(condition, timeout, what, error=RuntimeError)


class Session:
    """Xvfb, a session bus and the accessibility bus launcher, each started
    here and stopped by its process id. The launcher starts the accessibility
    bus and that bus the registry; this process adopts them when their parent
    ends (child subreaper), so it can wait for them and end any that stay."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="mutefield-atspi.")
        self.log = open(os.path.join(self.work, "session.log"), "wb")
        self.processes = []
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    def spawn(self, command, **kwargs):
        kwargs.setdefault("stderr", self.log)
        process = subprocess.Popen(command, **kwargs)
        self.processes.append(process)
        return process

    def start(self, wayland):
        if not wayland:
            # -noreset: the server would reset whenever its last client leaves.
            xvfb = self.spawn(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                               "-noreset"], stdout=subprocess.PIPE)
            os.environ["DISPLAY"] = ":" + xvfb.stdout.readline().decode().strip()
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        # The launcher puts the accessibility bus's socket here.
        os.environ["XDG_RUNTIME_DIR"] = self.work
        self.spawn([LAUNCHER, "--launch-immediately"], stdout=self.log)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        # What the launcher started came to us when it ended.
        deadline = time.monotonic() + 5
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                if time.monotonic() > deadline:
                    for orphan in self.children():
                        os.kill(orphan, signal.SIGKILL)
                    deadline = time.monotonic() + 5
                time.sleep(0.05)
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)

    @staticmethod
    def children():
        me = str(os.getpid())
        result = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as stat:
                        if stat.read().rsplit(")", 1)[1].split()[1] == me:
                            result.append(int(entry))
                except OSError:
                    pass
        return result


def read_program(session, program, wayland):
    """Starts `program`, types into its field with real keys and reads what
    AT-SPI shows of its window and field."""
    import pyatspi  # after the session bus exists: it connects on import

    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = session.spawn([program], env=env, stdout=session.log)
    typist = None
    try:
        if wayland:
            # The compositor gives a new window the focus. The desktop's only
            # keyboard is wtype's, and Qt's field loses the focus with it, so
            # it stays while the field is read; the keys wait for the window.
            wait_until(lambda: subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, text=True,
                                              timeout=10).stdout.count(f'"pid": {process.pid},') > 0,
                       20, "the program's window")
            typist = session.spawn(["wtype", "-s", "300", "-d", "20", TYPED, "-s", "20000"])
        else:
            window_id = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid),
                                        "--name", "^Form1$"], capture_output=True, text=True, timeout=20,
                                       check=True).stdout.split()[0]
            # No window manager gives the focus: do what one does on mapping.
            subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=10)
            subprocess.run(["xdotool", "type", "--delay", "20", TYPED], check=True, timeout=10)

        def application():
            for candidate in pyatspi.Registry.getDesktop(0):
                if candidate is not None and candidate.get_process_id() == process.pid:
                    return candidate
            return None

        app = wait_until(application, 10, "the program on the accessibility bus")
        windows = [child for child in app if child is not None]

        def fields():
            found = pyatspi.findAllDescendants(app, lambda a: a.getRole() == pyatspi.ROLE_PASSWORD_TEXT)
            return found if found and found[0].getState().contains(pyatspi.STATE_FOCUSED) else None

        field = wait_until(fields, 10, "a focused password text")
        reading = {
            "windows": [(w.name, w.getRoleName()) for w in windows],
            "fields": len(field),
            "role": field[0].getRoleName(),
            "name": field[0].name,
            "description": field[0].description,
            "states": sorted(pyatspi.stateToString(s) for s in field[0].getState().getStates()),
            "interfaces": sorted(field[0].get_interfaces()),
            "everything": [],
        }
        try:
            text = field[0].queryText()
            reading.update(text=text.getText(0, -1), length=text.characterCount, caret=text.caretOffset)
        except NotImplementedError:
            pass
        # Every name, description and text of the whole tree, for the typed letters.
        for accessible in [app] + pyatspi.findAllDescendants(app, lambda a: True):
            reading["everything"] += [accessible.name, accessible.description]
            try:
                reading["everything"].append(accessible.queryText().getText(0, -1))
            except NotImplementedError:
                pass
        return reading
    finally:
        if typist is not None:
            typist.terminate()
            typist.wait(timeout=10)
        process.terminate()
        process.wait(timeout=10)


def problems(reading):
    """What a screen reader could learn of the field's content, or finds amiss."""
    found = []
    if [name for name, _ in reading["windows"]] != ["Form1"]:
        found.append(f"windows {reading['windows']}, expected one named 'Form1'")
    if reading["fields"] != 1:
        found.append(f"{reading['fields']} password texts")
    if "focused" not in reading["states"]:
        found.append("the field is not focused")
    for interface in ("Text", "EditableText", "Value"):
        if interface in reading["interfaces"]:
            found.append(f"the field offers the {interface} interface")
    for key in ("text", "length", "caret"):
        if key in reading:
            found.append(f"its {key} is {reading[key]!r}")
    if any(TYPED in item or "Edit1" in item for item in reading["everything"] if item):
        found.append("a name, description or text holds the field's content")
    return found


def describe(title, reading):
    print(f"{title}:")
    print(f"  window   {', '.join(f'{name!r} ({role})' for name, role in reading['windows'])}")
    print(f"  field    {reading['role']}, name {reading['name']!r}, description {reading['description']!r}")
    print(f"           states {' '.join(reading['states'])}")
    print(f"           interfaces {' '.join(reading['interfaces'])}")
    if "length" in reading:
        print(f"           text {reading['text']!r}, length {reading['length']}, caret {reading['caret']}")
    else:
        print("           no text, no length, no caret")


def main():
    mutefield, bare = sys.argv[1:3]
    wayland = sys.argv[3:] == ["--wayland"]
    session = Session()
    try:
        session.start(wayland)
        ours = read_program(session, mutefield, wayland)
        theirs = read_program(session, bare, wayland)
    finally:
        session.stop()
    describe(f"Mutefield, after typing {TYPED!r}", ours)
    describe(f"bare Qt no-echo field, after typing {TYPED!r}", theirs)
    failures = problems(ours)
    for failure in failures:
        print(f"FAIL: Mutefield: {failure}")
    if not problems(theirs):
        failures.append("the bare no-echo field gave nothing away: the checks are blind")
        print(f"FAIL: {failures[-1]}")
    if failures:
        sys.exit(1)
    print("ok: Mutefield's field is a focused password text with no text, no length and no caret, in Form1"
          + (", on Wayland" if wayland else ""))


if __name__ == "__main__":
    main()
