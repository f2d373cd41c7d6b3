"""Mutefield.exe end to end under Wine: the program users download, started
as a user starts it, driven by real keys and mouse clicks from xdotool on the
Wine session's display, read back from the screen, through a Windows-side
driver (mutefield-driver.exe: windows, process rights, clipboard) and from
the memory of its Wine process (memory_search, run as root on the Linux
side). Run by `ctest --preset windows` inside a session of
scripts/lib/wine-session.sh; each group is one CTest test."""
import hashlib
import os
import re
import subprocess
import tempfile
import time
import unittest

import e2e_harness
from e2e_harness import click, key, loaded_libraries, pointer_hex_digits, type_text, wait_until, x_focus_name, xdotool

TITLE = "Form1"
# Twelve characters, no six of them twice, so every place counts once.
SECRET = "Qz7Kp2Wm9Xv4"
WM_SYSCOMMAND, SC_CLOSE = 0x0112, 0xF060
ERROR_ACCESS_DENIED = 5

# Where Edit1 lies in Form1's inside, by the font the session gives Qt: the
# layout's scaling rule applied by hand to that font's metrics (the layout
# was made at "0" 13 high, 6 wide on average), the field's height the font's
# line height plus 8. Rows: font setup: ("0" height, average width, line
# height, field (left, top, width, height)).
FIELD_BY_FONT = {
    # Left = 208 * 7 / 6 = 242, width = 309 * 7 / 6 - 242 = 118; the height
    # of "0" is the layout's, so top stays 144.
    "96 dpi, Qt's message font (Tahoma 8 pt, as Wine 8 and 10 give it)": (13, 7, 13, (242, 144, 118, 21)),
}
FONT_SETUP = "96 dpi, Qt's message font (Tahoma 8 pt, as Wine 8 and 10 give it)"
# Form1's inside on the screen is the layout's 696 x 480 at 192, 114 plus the
# caption bar and the top border. Qt places a window so that its visible
# frame starts at the position asked for, taking the left, right and bottom
# borders to be Windows 10's invisible resize borders; Wine draws them, so
# the outer left edge lies a border left of 192. The borders and the caption
# bar are the system's sizes (the driver's metrics: 4 and 19 px under
# Wine 8, 4 and 26 under Wine 10).
FORM_POSITION = (192, 114)
FORM_INSIDE_SIZE = (696, 480)


def form_frame_and_inside(metrics):
    """Form1's frame and inside on the screen, (left, top, width, height) each."""
    (border_x, border_y), caption = metrics["frame"], metrics["caption"]
    (left, top), (width, height) = FORM_POSITION, FORM_INSIDE_SIZE
    return ((left - border_x, top, width + 2 * border_x, height + caption + 2 * border_y),
            (left, top + border_y + caption, width, height))


# The frame Qt draws around a line edit's inside, at most, on each side.
FIELD_FRAME = 3


MUTEFIELD_ENVIRONMENT = ("WINEPREFIX", "DISPLAY", "MUTEFIELD_EXE", "MUTEFIELD_ECHO_PROBE", "MUTEFIELD_NO_LAYOUT_PROBE",
                         "MUTEFIELD_BARE", "MUTEFIELD_DRIVER", "MUTEFIELD_WINE", "MUTEFIELD_MEMORY_SEARCH")


def screen(rect):
    """The screen's pixels inside rect (left, top, width, height), as RGB bytes."""
    left, top, width, height = rect
    return subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", "-crop",
                           f"{width}x{height}+{left}+{top}", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True, timeout=20).stdout


def screen_states(rect, count=12):
    """The distinct pictures of rect over about 1.5 s; the caret blinks, so a
    still window shows at most two."""
    states = set()
    for _ in range(count):
        states.add(hashlib.sha256(screen(rect)).hexdigest())
        time.sleep(0.1)
    return states


class Driver(e2e_harness.Driver):
    """mutefield-driver.exe under Wine."""

    def __init__(self):
        super().__init__(os.environ["MUTEFIELD_WINE"], os.environ["MUTEFIELD_DRIVER"])

    def windows(self, title):
        return self.call("find " + title.encode("utf-8").hex())["windows"]

    def windows_of_class(self, name):
        return self.call("find_class " + name.encode("utf-8").hex())["windows"]


class Program:
    """A program under test, started under Wine as a user starts it; its
    standard output and error are kept."""

    def __init__(self, driver, exe, env=None, stderr=subprocess.PIPE):
        self.driver = driver
        self.process = subprocess.Popen([os.environ["MUTEFIELD_WINE"], exe], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=stderr, env=env)
        self.output = None

    def window(self, title=TITLE, timeout=30.0):
        """The program's visible top-level window titled title."""
        def found():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended with code {self.process.returncode} before showing "
                                     f"{title!r}: {self.process.stderr.read()!r}")
            return next(iter(self.driver.windows(title)), None)
        return wait_until(found, timeout, f"the window {title!r}")

    def ready(self):
        """Waits until the window is active with the X input focus, so keys reach it."""
        self.window()
        wait_until(lambda: x_focus_name() == TITLE, 10, "the X input focus on Form1")
        # Wine takes the X focus change a moment after the server reports it.
        time.sleep(0.3)

    def wait_exit(self, timeout=20.0):
        try:
            stdout, stderr = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            raise AssertionError(f"the program did not end within {timeout} s; killed it")
        self.output = stdout + (stderr or b"")
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()

    end = kill


class MutefieldTest(e2e_harness.DriverTest):
    ENVIRONMENT = MUTEFIELD_ENVIRONMENT
    DRIVER = Driver

    def start(self, exe=None, ready=True, **options):
        program = self.started(Program(self.driver, exe or os.environ["MUTEFIELD_EXE"], **options))
        if ready:
            program.ready()
        return program

    def close(self, program):
        """Closes the window as its close button does; exit code 0, nothing on the output."""
        self.driver.call(f"post {program.window()['hwnd']} {WM_SYSCOMMAND} {SC_CLOSE} 0")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.output, b"")


def field_in_screen(form):
    """Edit1's expected inside on the screen, and its frame's tolerance."""
    left, top, width, height = FIELD_BY_FONT[FONT_SETUP][3]
    client_left, client_top = form["client"][:2]
    return client_left + left, client_top + top, width, height


def bounding_box_of_white(rect):
    """The smallest rectangle holding every white pixel of rect, in screen
    coordinates, or None. Edit1's inside is the palette's Base colour, white
    here; the window's background is not."""
    left, top, width, height = rect
    pixels = screen(rect)
    xs, ys = [], []
    for y in range(height):
        row = pixels[3 * width * y:3 * width * (y + 1)]
        for x in range(width):
            if row[3 * x:3 * x + 3] == b"\xff\xff\xff":
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return left + min(xs), top + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


class Window(MutefieldTest):
    def test_place_size_and_title(self):
        program = self.start()
        form = program.window()
        self.assertEqual(form["title"], TITLE)
        frame, inside = form_frame_and_inside(self.driver.call("metrics"))
        self.assertEqual(tuple(form["rect"]), frame)
        self.assertEqual(tuple(form["client"]), inside)
        self.close(program)

    def test_field_where_the_scaling_rule_puts_it(self):
        program = self.start()
        form = program.window()
        left, top, width, height = field_in_screen(form)
        box = bounding_box_of_white(tuple(form["client"]))
        self.assertIsNotNone(box, "no white field in the window")
        box_left, box_top, box_width, box_height = box
        # The frame is drawn inside the field's rectangle, at most 3 px wide.
        for name, outer, inner in (("left", left, box_left), ("top", top, box_top),
                                   ("right", left + width, box_left + box_width),
                                   ("bottom", top + height, box_top + box_height)):
            self.assertLessEqual(abs(outer - inner), FIELD_FRAME, f"{name}: field {box}, expected {left, top, width, height}")
        self.close(program)


class Typing(MutefieldTest):
    def test_typing_selecting_and_moving_change_no_pixel(self):
        program = self.start()
        client = tuple(program.window()["client"])
        before = screen_states(client)
        type_text("s3cret")
        key("Tab")
        type_text("more")
        key("BackSpace", "ctrl+a", "Home", "End", "shift+Home", "Tab")
        after = screen_states(client)
        self.assertLessEqual(after, before, "the window changed")
        self.close(program)

    def test_echoing_field_takes_the_keys_without_a_click(self):
        """The same window with an echoing Edit1: the keys above do arrive, in
        the field, with the focus put there at start and kept by Tab."""
        program = self.start(os.environ["MUTEFIELD_ECHO_PROBE"])
        client = tuple(program.window()["client"])
        before = screen_states(client)
        type_text("ab")
        key("Tab")
        type_text("cd")
        wait_until(lambda: not (screen_states(client, 3) <= before), 5, "the typed text to show")
        self.driver.call("empty_clipboard")
        key("ctrl+a", "ctrl+c")
        self.assertEqual(wait_until(lambda: self.driver.call("clipboard")["text"], 5, "the copy"), "Edit1abcd")
        self.close(program)


class Clipboard(MutefieldTest):
    def test_copy_and_cut_keys_take_nothing(self):
        marker = "marker-of-the-test"
        self.driver.call("set_clipboard " + marker.encode().hex())
        program = self.start()
        type_text("s3cret")
        key("ctrl+a", "ctrl+c", "ctrl+Insert", "ctrl+x", "shift+Delete")
        time.sleep(0.5)
        self.assertEqual(self.driver.call("clipboard")["text"], marker)
        self.close(program)


class ScrollBars(MutefieldTest):
    """Each bar shows exactly while the inside is smaller than the content in
    its direction: the right and the bottom edge of Edit1."""

    def bars(self, form):
        """Whether a horizontal and a vertical scroll bar show: the bottom and
        the right strip of the inside, away from Edit1, have pixels of more
        than one colour with a bar, of the background's only without."""
        left, top, width, height = form["client"]
        field_left, field_top = FIELD_BY_FONT[FONT_SETUP][3][:2]
        bottom = screen((left, top + height - 4, min(width - 20, field_left - 10), 1))
        right = screen((left + width - 4, top, 1, min(height - 20, field_top - 10)))
        return (len({bottom[k:k + 3] for k in range(0, len(bottom), 3)}) > 1,
                len({right[k:k + 3] for k in range(0, len(right), 3)}) > 1)

    def test_bars_at_both_thresholds(self):
        program = self.start()
        hwnd = program.window()["hwnd"]
        field_left, field_top, field_width, field_height = FIELD_BY_FONT[FONT_SETUP][3]
        right, bottom = field_left + field_width, field_top + field_height
        cases = [  # inside width, height: horizontal bar, vertical bar
            ((right, 480), (False, False)),
            ((right - 1, 480), (True, False)),
            ((696, bottom), (False, False)),
            ((696, bottom - 1), (False, True)),
            ((right, bottom), (False, False)),
            ((right - 1, bottom - 1), (True, True)),
        ]
        for size, bars in cases:
            with self.subTest(inside=size):
                self.driver.call(f"client_size {hwnd} {size[0]} {size[1]}")
                wait_until(lambda: tuple(program.window()["client"][2:]) == size, 5, "the new size")
                # Qt lays out after the resize; what shows then must stay.
                time.sleep(0.5)
                self.assertEqual(self.bars(program.window()), bars)
        self.close(program)


class Closing(MutefieldTest):
    def check_ended(self, program):
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.output, b"", "the program wrote to its output")

    def test_alt_f4(self):
        program = self.start()
        type_text("s3cret")
        key("alt+F4")
        self.check_ended(program)

    def test_close_button(self):
        program = self.start()
        type_text("s3cret")
        form = program.window()
        metrics = self.driver.call("metrics")
        left, top, width, _ = form["rect"]
        click(left + width - metrics["frame"][0] - metrics["size"][0] // 2 - 2,
              top + metrics["frame"][1] + metrics["caption"] // 2)
        self.check_ended(program)

    def test_system_menu_close(self):
        program = self.start()
        type_text("s3cret")
        key("alt+space")
        wait_until(lambda: self.driver.windows_of_class("#32768"), 5, "the window menu")
        # From the first item up: Wine's own "About Wine", then Close.
        key("Up", "Up", "Return")
        self.check_ended(program)


class StartupFault(MutefieldTest):
    def test_application_error_box_then_code_1(self):
        program = self.start(os.environ["MUTEFIELD_NO_LAYOUT_PROBE"], ready=False)
        box = program.window("Application Error")
        children = self.driver.call(f"children {box['hwnd']}")["children"]
        name = os.path.basename(os.environ["MUTEFIELD_NO_LAYOUT_PROBE"])
        digits = pointer_hex_digits(os.environ["MUTEFIELD_NO_LAYOUT_PROBE"])
        report = re.compile(f"Exception EResNotFound in module {re.escape(name)} at [0-9A-F]{{{digits}}}\\.\r\n"
                            "Resource TForm1 not found\\.\r\n")
        self.assertTrue(any(report.fullmatch(c["text"]) for c in children), children)
        # The error icon: a static showing an icon (SS_ICON).
        self.assertTrue(any(c["class"] == "Static" and c["style"] & 0x1F == 3 for c in children), children)
        self.assertEqual(self.driver.windows(TITLE), [], "a Form1 window beside the box")
        wait_until(lambda: x_focus_name() == "Application Error", 10, "the box to take the focus")
        time.sleep(0.3)
        key("Return")
        self.assertEqual(program.wait_exit(), 1)


# Direct3D and OpenGL, and Wine's Direct3D on OpenGL, by file name without
# the extension: a DLL, or the Linux side of one (opengl32.so).
GRAPHICS_LIBRARIES = {"d3d9", "d3d11", "dxgi", "wined3d", "opengl32"}


def mapped_libraries(pid):
    """The DLLs and Linux libraries mapped into the process now, read from the
    Linux side: Wine maps its DLLs from their files."""
    names = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split(maxsplit=5)
            name = os.path.basename(fields[5].strip()).lower() if len(fields) == 6 else ""
            if re.fullmatch(r"[\w.+-]+\.(dll|drv|so)(\.[\d.]+)?", name):
                names.add(name.split(".", 1)[0])
    return names


class Libraries(MutefieldTest):
    """What the program loads: its window comes up and takes a text without
    Direct3D or OpenGL, and a DLL it loads on first use that cannot be
    loaded ends it with the last-resort box."""

    def libraries_up_to_a_typed_text(self, exe):
        """(loaded at any time, mapped at the end): the program started with
        Wine's loaddll channel on, its window shown and a text typed."""
        with tempfile.TemporaryFile() as trace:
            program = self.start(exe, env=dict(os.environ, WINEDEBUG="+loaddll"), stderr=trace)
            type_text(SECRET)
            time.sleep(0.5)
            mapped = mapped_libraries(program.process.pid)
            self.close(program)
            trace.seek(0)
            return loaded_libraries(trace.read()), mapped

    def test_no_graphics_or_cryptographic_provider_up_to_a_typed_text(self):
        loaded, mapped = self.libraries_up_to_a_typed_text(os.environ["MUTEFIELD_EXE"])
        self.assertTrue({"kernel32", "user32", "uxtheme"} <= loaded, sorted(loaded))
        self.assertTrue({"kernel32", "user32", "uxtheme"} <= mapped, sorted(mapped))
        self.assertEqual(loaded & GRAPHICS_LIBRARIES, set())
        self.assertEqual(mapped & GRAPHICS_LIBRARIES, set())
        # Nor a cryptographic provider: the stack protection's canary is
        # seeded without one (guard/stack_protector_windows.cpp), where GCC's
        # libssp would load it through CryptAcquireContextA.
        self.assertEqual(loaded & {"rsaenh", "crypt32", "bcrypt"}, set())

    def test_a_bare_qt_program_loads_them_at_start(self):
        """The same readings of a Qt program linked the ordinary way: they do
        see Direct3D and OpenGL where a program loads them."""
        loaded, mapped = self.libraries_up_to_a_typed_text(os.environ["MUTEFIELD_BARE"])
        self.assertEqual(loaded & GRAPHICS_LIBRARIES, GRAPHICS_LIBRARIES)
        self.assertEqual(mapped & GRAPHICS_LIBRARIES, GRAPHICS_LIBRARIES)

    def test_dll_that_cannot_be_loaded_on_first_use_ends_in_the_box(self):
        """Qt's QT_WIDGETS_RHI makes widgets draw through Direct3D 11, so the
        first paint calls into dxgi.dll, which Mutefield loads on first use;
        Wine's override keeps it from loading. (Wine passes no QT_ variable of
        Linux on to Windows programs, but WINEQT_... as QT_....)"""
        overrides = os.environ.get("WINEDLLOVERRIDES", "")
        program = self.start(env=dict(os.environ, WINEQT_WIDGETS_RHI="1", WINEDLLOVERRIDES=overrides + ";dxgi=d"),
                             ready=False)
        box = program.window("Application Error")
        children = self.driver.call(f"children {box['hwnd']}")["children"]
        name = os.path.basename(os.environ["MUTEFIELD_EXE"])
        # The address is that of the call in Qt's Direct3D 11 code, never 0.
        digits = pointer_hex_digits(os.environ["MUTEFIELD_EXE"])
        report = re.compile(f"Exception EDelayLoadError in module {re.escape(name)} "
                            f"at (?!0{{{digits}}})[0-9A-F]{{{digits}}}\\.\r\n"
                            "Cannot load dxgi\\.dll for CreateDXGIFactory2: [^\r\n]+ \\(error 126\\)\\.\r\n")
        texts = [c["text"] for c in children if report.fullmatch(c["text"])]
        self.assertEqual(len(texts), 1, children)
        self.assertTrue(any(c["class"] == "Static" and c["style"] & 0x1F == 3 for c in children), children)
        wait_until(lambda: x_focus_name() == "Application Error", 10, "the box to take the focus")
        time.sleep(0.3)
        key("Return")
        self.assertEqual(program.wait_exit(), 1)
        # The same report on standard error, whose text mode writes each line
        # break as one more carriage return and line feed.
        self.assertEqual(program.output.decode("utf-8").replace("\r", ""), texts[0].replace("\r", ""))


# What another process of the same user may do with the program: each right
# asked for alone, and whether it was granted (0) or refused (5). Wine keeps
# to the program's access list, as Windows does, where it knows the
# identities in it: it does not know Owner Rights, so the owner keeps its
# implicit right to change the list, and the user's own entry grants the rest.
RIGHTS_OF_OTHERS = {
    "vm_read": ERROR_ACCESS_DENIED, "vm_write": ERROR_ACCESS_DENIED, "vm_operation": ERROR_ACCESS_DENIED,
    "create_thread": ERROR_ACCESS_DENIED, "dup_handle": ERROR_ACCESS_DENIED, "all_access": ERROR_ACCESS_DENIED,
    "query_information": 0, "query_limited": 0, "synchronize": 0, "terminate": 0, "read_control": 0,
    "write_dac": 0,
}
# Each entry of the list read back, by the rights it holds: the system may do
# everything; Owner Rights and the user only wait, ask (screen readers open
# the program with PROCESS_QUERY_INFORMATION), read the list and end it.
PROCESS_RIGHTS = {
    "PROCESS_TERMINATE": 0x0001, "PROCESS_CREATE_THREAD": 0x0002, "PROCESS_VM_OPERATION": 0x0008,
    "PROCESS_VM_READ": 0x0010, "PROCESS_VM_WRITE": 0x0020, "PROCESS_DUP_HANDLE": 0x0040,
    "PROCESS_CREATE_PROCESS": 0x0080, "PROCESS_SET_QUOTA": 0x0100, "PROCESS_SET_INFORMATION": 0x0200,
    "PROCESS_QUERY_INFORMATION": 0x0400, "PROCESS_SUSPEND_RESUME": 0x0800,
    "PROCESS_QUERY_LIMITED_INFORMATION": 0x1000, "PROCESS_SET_LIMITED_INFORMATION": 0x2000,
    "DELETE": 0x10000, "READ_CONTROL": 0x20000, "WRITE_DAC": 0x40000, "WRITE_OWNER": 0x80000,
    "SYNCHRONIZE": 0x100000,
}
OTHERS_MAY = {"SYNCHRONIZE", "READ_CONTROL", "PROCESS_QUERY_INFORMATION", "PROCESS_QUERY_LIMITED_INFORMATION",
              "PROCESS_TERMINATE"}
PROCESS_ALL_ACCESS = 0x1FFFFF
ACCESS_LIST = [("SY", {"PROCESS_ALL_ACCESS"}), ("OW", OTHERS_MAY), ("the user", OTHERS_MAY)]


def access_list_entries(dacl):
    """(who, names of the rights) of each allowing entry of an SDDL access
    list; a mask with a bit that has no name here keeps it as hex."""
    match = re.fullmatch(r"D:P?((?:\(A;;0x[0-9a-f]+;;;[A-Z0-9-]+\))+)", dacl)
    assert match, f"not a protected list of allowing entries: {dacl}"
    entries = []
    for mask, who in re.findall(r"\(A;;0x([0-9a-f]+);;;([A-Z0-9-]+)\)", match.group(1)):
        mask = int(mask, 16)
        if mask == PROCESS_ALL_ACCESS:
            entries.append((who, {"PROCESS_ALL_ACCESS"}))
            continue
        names = {name for name, bit in PROCESS_RIGHTS.items() if mask & bit}
        rest = mask & ~sum(PROCESS_RIGHTS[name] for name in names)
        if rest:
            names.add(hex(rest))
        entries.append(("the user" if re.fullmatch(r"S-1-5-21-[0-9-]+", who) else who, names))
    return entries


class ProcessAccess(MutefieldTest):
    def test_other_processes_get_no_access_to_memory_threads_or_handles(self):
        program = self.start()
        access = self.driver.call(f"access {program.window()['pid']}")
        self.assertEqual(access["rights"], RIGHTS_OF_OTHERS)
        self.assertEqual(access_list_entries(access["dacl"]), ACCESS_LIST)
        self.close(program)

    def test_a_bare_qt_program_is_open_to_them(self):
        """The same question of a Qt program without the guard: the answers
        above are the program's doing, not the test's."""
        program = self.start(os.environ["MUTEFIELD_BARE"])
        rights = self.driver.call(f"access {program.window()['pid']}")["rights"]
        self.assertEqual(rights["vm_read"], 0)
        self.assertEqual(rights["create_thread"], 0)
        self.close(program)


def memory_counts(pid, text=SECRET):
    """(copies as UTF-8, UTF-16, UCS-4), fragments of 6 or more, spread
    tables of 6 or more: text in the memory of process pid."""
    output = subprocess.run([os.environ["MUTEFIELD_MEMORY_SEARCH"], str(pid), text], check=True,
                            capture_output=True, text=True, timeout=120).stdout
    counts = dict(line.rsplit(" ", 1) for line in output.splitlines())
    return ((int(counts["copies utf8"]), int(counts["copies utf16"]), int(counts["copies ucs4"])),
            int(counts["fragments"]), int(counts["spread"]))


NOTHING = ((0, 0, 0), 0, 0)
# While in the field: the one UTF-16 copy in the field's own locked memory.
IN_THE_FIELD = ((0, 1, 0), 1, 0)
# The copies of a pasted text that the system's clipboard code keeps in the
# process that read it, in memory it allocates and frees itself, beyond the
# program's wiping, by the Wine the tests run on.
SYSTEM_CLIPBOARD_COPIES = {8: 1, 10: 2}
# And the blocks with a copy that it has freed, by Wine: Wine's heap writes
# its free list's entry, two pointers, over the start of a freed block
# (under Wine 8, 32-bit: a block marked "FR", two pointers, then "p2Wm9Xv4"
# of the secret). What is left of the text is a fragment where 6 characters
# or more are: on 32-bit, 8 bytes go and 8 of the 12 characters stay; on
# 64-bit, 16 bytes go and 4 stay, too few to count.
SYSTEM_CLIPBOARD_FREED = {8: 1}


def utf16_copies(count, fragments=0):
    """count whole UTF-16 copies and fragments more pieces."""
    return ((0, count, 0), count + fragments, 0)


def at_most(counts, bound):
    """Whether every figure of memory counts is at most the bound's."""
    (copies, fragments, spread), (copies_bound, fragments_bound, spread_bound) = counts, bound
    return all(a <= b for a, b in zip((*copies, fragments, spread), (*copies_bound, fragments_bound, spread_bound)))


def system_clipboard_counts(wine, pointer_bytes):
    """(whole copies, other fragments) that the system's clipboard code
    leaves of a pasted text under that Wine, in a program with pointers of
    that size; None if the table does not know."""
    copies = SYSTEM_CLIPBOARD_COPIES.get(wine)
    left = len(SECRET) - 2 * pointer_bytes // 2
    if copies is None:
        return None
    if left < 6:
        return copies, 0
    freed = SYSTEM_CLIPBOARD_FREED.get(wine)
    return None if freed is None else (copies, freed)


def wine_version():
    """The Wine that runs the tests, as it names itself: "wine-10.0"."""
    output = subprocess.run([os.environ["MUTEFIELD_WINE"], "--version"], check=True, capture_output=True,
                            text=True, timeout=60).stdout
    return output.split()[0]


def wine_major():
    """The major version of that Wine: 10 for "wine-10.0"."""
    return int(re.match(r"wine-(\d+)\.", wine_version()).group(1))


class Memory(MutefieldTest):
    """Where a typed text lives: the memory of Mutefield's Wine process, read
    from the Linux side, holds the text while it is in the field and nothing
    of it once the field is cleared."""

    def settled(self, pid, want, what):
        """The counts once they are what is wanted, or after 5 s what they are:
        a loaded machine may not have handled the keys yet."""
        deadline = time.monotonic() + 5
        while True:
            counts = memory_counts(pid)
            if counts == want or time.monotonic() > deadline:
                print(f"{what}: {counts}")
                return counts
            time.sleep(0.2)

    def test_search_finds_what_it_counts(self):
        """In a process that holds them, the search finds every encoding,
        fragments and a table of one character per 8 bytes: its zeros below
        are not blind."""
        with subprocess.Popen(
                ["python3", "-c", "import sys, time\n"
                 "t = sys.stdin.readline().strip()\n"
                 "held = [t.encode('utf-8'), t.encode('utf-16-le'), t.encode('utf-32-le'),\n"
                 "        b''.join(c.encode() + bytes(7) for c in t)]\n"
                 "print('ready', flush=True)\n"
                 "time.sleep(60)\n"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True) as holder:
            try:
                holder.stdin.write(SECRET + "\n")
                holder.stdin.flush()
                self.assertEqual(holder.stdout.readline().strip(), "ready")
                copies, fragments, spread = memory_counts(holder.pid)
                self.assertTrue(all(copies) and fragments and spread, (copies, fragments, spread))
            finally:
                holder.kill()

    def test_typed_then_cleared(self):
        program = self.start()
        pid = program.process.pid
        type_text(SECRET)
        self.assertEqual(self.settled(pid, IN_THE_FIELD, "typed"), IN_THE_FIELD)
        key("ctrl+a", "BackSpace")
        self.assertEqual(self.settled(pid, NOTHING, "after Ctrl+A, Backspace"), NOTHING)
        key("ctrl+z", "ctrl+shift+z", "ctrl+y", "alt+BackSpace")
        self.assertEqual(self.settled(pid, NOTHING, "after the Undo and Redo keys"), NOTHING)
        type_text(SECRET)
        xdotool("key", "--delay", "20", "--repeat", len(SECRET), "BackSpace")
        self.assertEqual(self.settled(pid, NOTHING, "after Backspace one by one"), NOTHING)
        self.close(program)

    def test_pasted_then_cleared(self):
        """Pasted from another program, the text comes through the system's
        clipboard code, which keeps copies of the clipboard's text in every
        process that reads it, in memory of its own that it frees itself
        (Wine's user32 and ole32: global memory blocks; one under Wine 8, two
        under Wine 10). Those stay, whatever the program does, until the
        memory is used again; every copy of the program's own, the field's,
        Qt's and the C++ run-time's, goes when the field is cleared. So each
        reading is held to at most the one before it, less the field's copy,
        and to at most the system's copies: a copy in freed memory may be
        written over by any allocation, the search's own included."""
        pointer_bytes = pointer_hex_digits(os.environ["MUTEFIELD_EXE"]) // 2
        system = system_clipboard_counts(wine_major(), pointer_bytes)
        self.assertIsNotNone(system, f"no count of the clipboard's own copies for Wine {wine_major()} "
                                     f"and {8 * pointer_bytes}-bit programs")
        copies, freed = system
        program = self.start()
        pid = program.process.pid
        self.driver.call("set_clipboard " + SECRET.encode().hex())
        key("ctrl+v", "End")
        pasted = self.settled(pid, utf16_copies(1 + copies, freed), "pasted")
        self.assertTrue(at_most(IN_THE_FIELD, pasted), f"the pasted text is not in the field: {pasted}")
        self.assertTrue(at_most(pasted, utf16_copies(1 + copies, freed)), f"more copies than the field's and the "
                                                                          f"system's: {pasted}")
        key("ctrl+a", "BackSpace")
        left = utf16_copies(copies, freed)
        cleared = self.settled(pid, left, "cleared")
        (_, whole, _), pieces, _ = pasted
        self.assertTrue(at_most(cleared, ((0, whole - 1, 0), pieces - 1, 0)), f"the field's copy stayed: {cleared}")
        self.assertTrue(at_most(cleared, left), f"more copies than the system's: {cleared}")
        self.driver.call("empty_clipboard")
        key("ctrl+v")
        again = self.settled(pid, left, "cleared, the clipboard emptied and read again")
        self.assertTrue(at_most(again, cleared), f"more copies than before the clipboard was read again: {again}")
        self.close(program)

    def test_bare_qt_program_for_comparison(self):
        """What Qt's own no-echo field leaves, shown beside the figures above
        (not checked: it is Qt's)."""
        program = self.start(os.environ["MUTEFIELD_BARE"])
        pid = program.process.pid
        type_text(SECRET)
        print(f"bare Qt, typed: {memory_counts(pid)}")
        key("ctrl+a", "BackSpace")
        time.sleep(0.5)
        print(f"bare Qt, after Ctrl+A, Backspace: {memory_counts(pid)}")
        self.driver.call("set_clipboard " + SECRET.encode().hex())
        key("ctrl+v", "End")
        time.sleep(0.5)
        key("ctrl+a", "BackSpace")
        time.sleep(0.5)
        print(f"bare Qt, pasted and cleared: {memory_counts(pid)}")
        self.close(program)


class Requests(MutefieldTest):
    def test_a_bad_request_gets_an_error_line_and_the_driver_goes_on(self):
        e2e_harness.check_bad_requests(self, self.driver, "children", "metrics")


if __name__ == "__main__":
    unittest.main()
