"""What every end-to-end test under Wine stands on, whichever program it
drives: the session check, bounded waits, real X input through xdotool, the
Windows paths Wine gives, and the Windows-side driver (one command line in,
one JSON line out; testing/windows/driver_loop.h is its other end, and
check_bad_requests holds every driver to it). A driver or program that hangs
fails its test by a timeout, and is ended by its process, never by name."""
import json
import os
import re
import select
import subprocess
import tempfile
import time
import unittest


RUN_IN_A_SESSION = ("run these tests with `ctest --preset windows` inside a session of "
                    "scripts/lib/wine-session.sh (scripts/test does both)")


def environment_error(names, how=RUN_IN_A_SESSION):
    """Which of the environment variables `names` the test lacks, said with
    `how` to run it; None when none is missing."""
    missing = [name for name in names if not os.environ.get(name)]
    if missing:
        return "missing " + ", ".join(missing) + ": " + how
    return None


def wait_until(condition, timeout=10.0, what="condition", error=AssertionError):
    """Polls `condition` until it returns a true value, and returns that;
    raises `error` after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise error(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def wineserver(wine):
    """The wineserver beside the Wine `wine` (scripts/lib/wine64 has one)."""
    return os.path.join(os.path.dirname(wine), "wineserver")


def windows_path(unix_path):
    """The path as a Wine program sees it on drive Z:."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def pointer_hex_digits(exe):
    """Hex digits of a pointer in the program `exe`: 8 for 32-bit Windows
    (PE32), 16 for 64-bit (PE32+), from its optional header's magic."""
    with open(exe, "rb") as f:
        image = f.read(4096)
    header = int.from_bytes(image[0x3C:0x40], "little")
    assert image[header:header + 4] == b"PE\0\0", f"{exe} is no PE program"
    magic = int.from_bytes(image[header + 24:header + 26], "little")
    return {0x10B: 8, 0x20B: 16}[magic]


def xdotool(*args, timeout=30):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=timeout,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def key(*keys):
    xdotool("key", "--delay", "40", *keys)


def type_text(text):
    xdotool("type", "--delay", "30", "--", text)


def click(x, y):
    # One xdotool call: the motion and the press reach the X server in order.
    # (--sync would wait for a motion that never comes when the pointer is
    # already there.)
    xdotool("mousemove", x, y, "click", "1")


def loaded_libraries(trace):
    """Every DLL that Wine's loaddll channel (WINEDEBUG=+loaddll) says in
    trace, its standard error as bytes, that the process loaded: by file
    name, lower case, without the extension."""
    paths = re.findall(rb'Loaded L"([^"]+)"', trace)
    return {re.split(rb"[\\/]+", path)[-1].decode("utf-8", "replace").lower().rsplit(".", 1)[0] for path in paths}


def x_focus_name():
    """The name of the window that has the X input focus."""
    result = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True, timeout=10)
    return result.stdout.decode("utf-8", "replace").strip()


class DriverError(AssertionError):
    pass


class Driver:
    """A Windows-side driver under Wine: one command line in, one JSON line
    out; an answer {"error": ...} fails the call."""

    def __init__(self, wine, driver):
        # What Wine writes to standard error (the driver's and that of the
        # programs it starts, whose loader reports there) is kept for the
        # message of a failed command.
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([wine, driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.stderr, bufsize=0)
        self._buffer = b""

    def stderr_tail(self, lines=20):
        self.stderr.seek(0)
        tail = self.stderr.read().decode("utf-8", "replace").splitlines()[-lines:]
        return "\n".join(tail) if tail else "(nothing)"

    def request(self, line, timeout=30.0):
        """The driver's answer to `line`, an {"error": ...} answer too."""
        self.process.stdin.write((line + "\n").encode("utf-8"))
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise DriverError(f"the driver gave no answer to {line!r} within {timeout} s")
            ready, _, _ = select.select([self.process.stdout], [], [], remaining)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 1 << 20)
                if not chunk:
                    raise DriverError(f"the driver ended during {line!r}; Wine's standard error ends:\n"
                                      f"{self.stderr_tail()}")
                self._buffer += chunk
        reply, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(reply.decode("utf-8").strip())

    def call(self, line, timeout=30.0):
        result = self.request(line, timeout)
        if isinstance(result, dict) and "error" in result:
            raise DriverError(f"{line!r}: {result['error']}; Wine's standard error ends:\n{self.stderr_tail()}")
        return result

    def close(self):
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait(timeout=10)
        self.stderr.close()


def bad_requests(command):
    """Requests that every driver must answer with an error line and outlive,
    made with `command`, one of its commands that takes one number."""
    return {
        "a word that is no number": f"{command} 12x",
        "a word that is no number at all": f"{command} window",
        "a number out of range": f"{command} 99999999999999999999999",
        "a sign where none may be": f"{command} -1",
        "a word too few": command,
        "a word too many": f"{command} 1 2",
        "an unknown command": "no_such_command 1",
        "an empty line": "",
        "blanks only": " \t ",
    }


def check_bad_requests(test, driver, command, good):
    """Each of bad_requests(command) gets an error line from `driver`, which
    then still answers the request `good`."""
    for what, line in bad_requests(command).items():
        with test.subTest(what, request=line):
            answer = driver.request(line)
            test.assertIsInstance(answer, dict)
            test.assertIn("error", answer)
            driver.call(good)


class DriverTest(unittest.TestCase):
    """Tests that share one driver for their class: started once the session
    is found to give every variable of ENVIRONMENT, closed at the end. What a
    test starts (`started`) it ends (the program's end()) when the test ends,
    passed or failed."""
    ENVIRONMENT = ()
    DRIVER = Driver

    @classmethod
    def setUpClass(cls):
        problem = environment_error(cls.ENVIRONMENT)
        if problem:
            raise RuntimeError(problem)
        cls.driver = cls.DRIVER()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.end()

    def started(self, program):
        self.programs.append(program)
        return program
