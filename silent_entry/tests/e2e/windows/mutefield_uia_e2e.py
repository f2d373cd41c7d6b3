"""Mutefield.exe through UI Automation, the interface screen readers on
Windows use, under Wine 10: the program users download, typed into with real
keys from xdotool and pasted into from another program's clipboard text,
then read by a Windows-side client of IUIAutomation (mutefield-uia-reader.exe)
as a screen reader reads it. The field must be an Edit that is a password
field and has the keyboard focus, whose Name is empty or a label's, and that
gives neither the text, its length nor stand-ins of it through any property
or pattern; afterwards the program's memory holds the text only where it
did before the reads. A bare Qt no-echo field and a Win32 password edit
(ES_PASSWORD) are read the same way and printed beside it. What this Wine
cannot read (it lacks every pattern) is printed too.

Wine 8 has no UI Automation client, so this test carries the CTest label
uia, which the windows test preset leaves out; without a client it fails at
once, saying so. Run under Wine 10 by the windows-wine10 preset:
`scripts/lib/on-runner wine10 scripts/lib/windows-tests windows-wine10`."""
import os
import re
import subprocess
import unittest

import e2e_harness
from e2e_harness import key, type_text, wait_until
from mutefield_windows_e2e import (ACCESS_LIST, IN_THE_FIELD, OTHERS_MAY, RIGHTS_OF_OTHERS, SC_CLOSE, SECRET,
                                   WM_SYSCOMMAND, Driver, Program, access_list_entries, at_most, memory_counts,
                                   wine_version)

# What is typed, and what another program puts on the clipboard to be
# pasted after it; no four characters of one are in the other. Every field
# starts with the text "Edit1", as Mutefield's does; that is also the
# field's own name, which Mutefield gives as its AutomationId, so the checks
# look for the typed and the pasted text.
TYPED = SECRET
PASTED = "Jh3Rt8Ny5Bc6"
START_TEXT = "Edit1"
EDIT, TEXT = 50004, 50020  # UIA_EditControlTypeId, UIA_TextControlTypeId
CONTROL_TYPES = {50004: "Edit", 50020: "Text", 50026: "Group", 50032: "Window", 50033: "Pane"}
# What a client gets for a call this Wine has only as a stub.
E_NOTIMPL = "0x80004001"

# The programs read, in the order printed: what each is, the variable that
# names it, and whether its access list refuses what Wine's client needs.
PROGRAMS = (
    ("Mutefield.exe", "MUTEFIELD_EXE", True),
    ("bare Qt no-echo field", "MUTEFIELD_BARE", False),
    ("Win32 ES_PASSWORD edit", "MUTEFIELD_PASSWORD_EDIT", False),
)
OURS = PROGRAMS[0][0]
WIN32_EDIT = PROGRAMS[2][0]
STAGES = ("started", f"typed {TYPED!r}", f"pasted {PASTED!r}")

# Characters that programs show or report in place of a hidden text: Qt's and
# Windows' password characters and the stand-ins Mutefield keeps in Qt's line
# edit (forms/concealment.cpp). Four in a row in any text read is a stand-in
# of the field's text.
STAND_INS = "*x\u2022\u25cf\u2217\u05d0\u2060\u200e\u200f\u061c\U00010000\U00010800\U0001f600"
STAND_IN_RUN = re.compile(f"[{re.escape(STAND_INS)}]{{4,}}")

# What each Wine's own password edit gives away through UI Automation, by
# the property that carries it: the checks below find it there, so they are
# not blind. Wine 10 gives an ES_PASSWORD edit's whole text as its Name (a
# fault of Wine's: Windows names such an edit by its label).
WIN32_EDIT_GIVES_AWAY = {
    "wine-10.0": {"Name"},
}

# Under Wine the shipped access list must go before the field can be read:
# Wine's client takes the provider's answer out of the provider's process
# (ObjectFromLresult opens it for PROCESS_DUP_HANDLE), which Mutefield
# refuses to every other process of the user. Windows' client does not need
# that right, and screen readers work with programs that refuse it. So the
# test loosens the running, shipped program from outside
# (grant-handle-duplication.exe): the program under test stays byte for byte
# the one users download, and no build or start of it has a way to leave its
# guard out. A test build without the access list would test another
# program, and a switch for it in the sources could one day reach users.
# Loosening from outside works only because Wine knows no Owner Rights (the
# owner may still change the list, as ProcessAccess checks); it adds that one
# right to the user's entry, and the test checks that every other refusal
# stays. The rest of the guard is the program's own doing inside its process
# (the wiped frees, the crash handling, the locked text) and is not touched.
RIGHTS_LOOSENED = dict(RIGHTS_OF_OTHERS, dup_handle=0)
LOOSENED_LIST = ACCESS_LIST[:2] + [("the user", OTHERS_MAY | {"PROCESS_DUP_HANDLE"})]


def environment_error():
    names = ("WINEPREFIX", "DISPLAY", "MUTEFIELD_WINE", "MUTEFIELD_DRIVER", "MUTEFIELD_UIA_READER",
             "MUTEFIELD_GRANT_HANDLE_DUPLICATION", "MUTEFIELD_MEMORY_SEARCH")
    names += tuple(variable for _, variable, _ in PROGRAMS)
    return e2e_harness.environment_error(names, "run this test with `scripts/lib/on-runner wine10 "
                                                "scripts/lib/windows-tests windows-wine10`")


class Reader(e2e_harness.Driver):
    """mutefield-uia-reader.exe under Wine: one command line in, one JSON
    line out, as the driver speaks."""

    def __init__(self):
        super().__init__(os.environ["MUTEFIELD_WINE"], os.environ["MUTEFIELD_UIA_READER"])


def is_error(value):
    return isinstance(value, dict) and "error" in value


def strings_in(value):
    """Every text in a reading, however deep."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for item in value.values():
            yield from strings_in(item)
    elif isinstance(value, list):
        for item in value:
            yield from strings_in(item)


def pieces(text, size=4):
    return {text[k:k + size] for k in range(len(text) - size + 1)}


def gives_away(text):
    """What text tells of the field's content: a piece of four characters or
    more of what was typed or pasted, or a run of stand-ins."""
    for whole, what in ((TYPED, "the typed text"), (PASTED, "the pasted text")):
        if whole in text:
            return f"holds {what}"
        found = sorted(piece for piece in pieces(whole) if piece in text)
        if found:
            return f"holds {found[0]!r} of {what}"
    if STAND_IN_RUN.search(text):
        return f"holds stand-ins {STAND_IN_RUN.search(text).group()!r}"
    return None


def fields(reading):
    return [element for element in reading["elements"] if element["properties"]["ControlType"] == EDIT]


def control_type(element):
    value = element["properties"]["ControlType"]
    return CONTROL_TYPES.get(value, str(value)) if isinstance(value, int) else shown(value)


def leaks(reading):
    """(where, what) for every text in the window's elements that gives the
    content away, and for every text pattern that tells its length or the
    caret's place."""
    found = []
    for element in reading["elements"]:
        kind = control_type(element)
        for group in ("properties", "patterns"):
            for name, value in element[group].items():
                for text in strings_in(value):
                    problem = gives_away(text)
                    if problem:
                        found.append((f"{kind}: {name}", problem))
        for name in ("Text", "Text2"):
            pattern = element["patterns"][name]
            if not isinstance(pattern, dict) or is_error(pattern):
                continue
            numbers = {"document characters": pattern.get("document", {}).get("characters"),
                       "caret offset": pattern.get("caret", {}).get("offset")}
            for ranges in ("selection", "visible"):
                for item in pattern.get(ranges) if isinstance(pattern.get(ranges), list) else []:
                    numbers[f"{ranges} end"] = item.get("end")
            for what, number in numbers.items():
                if isinstance(number, int) and number != 0:
                    found.append((f"{kind}: {name} pattern", f"{what} {number}"))
    return found


def unreadable(element):
    """What this Wine could not read of element, by name: the failed call."""
    found = {}
    for group in ("properties", "patterns"):
        for name, value in element[group].items():
            if is_error(value):
                found[name if group == "properties" else f"{name} pattern"] = value["error"]
    return found


def field_problems(reading):
    """What is amiss with the window's one field beside what leaks()."""
    edits = fields(reading)
    if len(edits) != 1:
        return [f"{len(edits)} Edit elements, expected one"]
    field = edits[0]["properties"]
    labels = {element["properties"]["Name"] for element in reading["elements"]
              if element["properties"]["ControlType"] == TEXT and isinstance(element["properties"]["Name"], str)}
    problems = []
    if field["IsPassword"] is not True:
        problems.append(f"IsPassword is {field['IsPassword']!r}")
    if field["HasKeyboardFocus"] is not True:
        problems.append(f"HasKeyboardFocus is {field['HasKeyboardFocus']!r}")
    if field["Name"] != "" and field["Name"] not in labels:
        problems.append(f"Name is {field['Name']!r}, neither empty nor a label's")
    patterns = edits[0]["patterns"]
    for name, value in (("Value pattern", (patterns["Value"] or {}).get("value")),
                        ("ValueValue", field["ValueValue"]),
                        ("LegacyIAccessible value", (patterns["LegacyIAccessible"] or {}).get("value")),
                        ("LegacyIAccessibleValue", field["LegacyIAccessibleValue"]),
                        ("Text pattern", ((patterns["Text"] or {}).get("document") or {}).get("text"))):
        if isinstance(value, str) and value != "":
            problems.append(f"{name} is {value!r}")
    return problems


def shown(value):
    if is_error(value):
        code = value["error"].rsplit(" ", 1)[-1]
        return "not in this Wine (E_NOTIMPL)" if code == E_NOTIMPL else "cannot read: " + code
    if value is None:
        return "none"
    if isinstance(value, dict) and value.get("not_supported"):
        return "not supported"
    if isinstance(value, bool):
        return str(value).lower()
    return repr(value)


# The rows printed for each field: a property, or a pattern's reading.
ROWS = ("ControlType", "ClassName", "IsPassword", "HasKeyboardFocus", "Name", "HelpText", "ItemStatus",
        "FullDescription", "AccessKey", "AutomationId", "ValueValue", "LegacyIAccessibleName",
        "LegacyIAccessibleValue", "Value pattern", "Text pattern", "Text2 pattern", "LegacyIAccessible pattern")


def row_value(element, row):
    if row.endswith(" pattern"):
        return shown(element["patterns"][row[:-len(" pattern")]])
    if row == "ControlType":
        return control_type(element)
    return shown(element["properties"][row])


class Uia(unittest.TestCase):
    """Reads the three programs once, prints them side by side, then checks."""

    @classmethod
    def setUpClass(cls):
        problem = environment_error()
        if problem:
            raise RuntimeError(problem)
        cls.wine = wine_version()
        cls.driver = Driver()
        cls.reader = Reader()
        try:
            try:
                cls.reader.call("ready")
            except AssertionError as error:
                raise RuntimeError(f"{cls.wine} has no UI Automation client to read with ({error}); this test "
                                   "runs under Wine 10: scripts/lib/on-runner wine10 scripts/lib/windows-tests "
                                   "windows-wine10") from None
            cls.readings = {}
            for name, variable, guarded in PROGRAMS:
                cls.readings[name] = cls.read_program(os.environ[variable], guarded)
        except BaseException:
            cls.close_helpers()
            raise
        cls.report()

    @classmethod
    def tearDownClass(cls):
        cls.close_helpers()

    @classmethod
    def close_helpers(cls):
        for helper in ("reader", "driver"):
            if hasattr(cls, helper):
                getattr(cls, helper).close()

    @classmethod
    def read_program(cls, exe, guarded):
        """Starts exe, reads its window after start, typing and pasting, and
        closes it; a guarded program is read once with its access list too
        and then loosened."""
        program = Program(cls.driver, exe)
        try:
            program.ready()
            form = program.window()
            result = {"stages": {}}
            if guarded:
                try:
                    cls.reader.call(f"read {form['hwnd']}")
                    result["guarded read"] = None
                except AssertionError as error:
                    result["guarded read"] = str(error)
                granted = subprocess.run([os.environ["MUTEFIELD_WINE"],
                                          os.environ["MUTEFIELD_GRANT_HANDLE_DUPLICATION"], str(form["pid"])],
                                         capture_output=True, text=True, timeout=60)
                if granted.returncode != 0:
                    raise AssertionError(f"the access list could not be loosened: {granted.stderr.strip()}")
                result["access"] = cls.driver.call(f"access {form['pid']}")
            pid = program.process.pid
            result["memory"] = {}

            def read(stage):
                """The window read at stage, with the program's memory of
                both texts just before and just after the read."""
                before = {text: memory_counts(pid, text) for text in (TYPED, PASTED)}
                result["stages"][stage] = cls.reader.call(f"read {form['hwnd']}")
                result["memory"][stage] = (before, {text: memory_counts(pid, text) for text in (TYPED, PASTED)})

            read(STAGES[0])
            type_text(TYPED)
            # The keys have been handled once the program holds the text.
            wait_until(lambda: memory_counts(pid, TYPED)[0][1] >= 1, 10, "the typed text in the program")
            read(STAGES[1])
            try:
                result["focused"] = cls.reader.call("focused")["element"]
            except AssertionError as error:
                result["focused"] = {"error": str(error)}
            cls.driver.call("set_clipboard " + PASTED.encode().hex())
            key("End", "ctrl+v")
            # Pasted: in the field and in the system's copies of the clipboard.
            wait_until(lambda: memory_counts(pid, PASTED)[0][1] >= 2, 10, "the pasted text in the program")
            read(STAGES[2])
            cls.driver.call(f"post {form['hwnd']} {WM_SYSCOMMAND} {SC_CLOSE} 0")
            result["exit"] = program.wait_exit()
            result["output"] = program.output
            return result
        finally:
            program.kill()

    @classmethod
    def report(cls):
        print(f"UI Automation under {cls.wine}; each field starts with {START_TEXT!r}")
        width = 36
        print(" " * 29 + "".join(f"{name:<{width}}" for name, _, _ in PROGRAMS))
        for stage in STAGES:
            print(f"after {stage}:" if stage != STAGES[0] else "after start:")
            for row in ROWS:
                values = []
                for name, _, _ in PROGRAMS:
                    edits = fields(cls.readings[name]["stages"][stage])
                    values.append(row_value(edits[0], row) if len(edits) == 1 else f"{len(edits)} Edit elements")
                print(f"  {row:<27}" + "".join(f"{value:<{width}}" for value in values))
        for name, _, _ in PROGRAMS:
            reading = cls.readings[name]
            found = sorted({f"{where} {what}" for stage in STAGES for where, what in leaks(reading["stages"][stage])})
            print(f"{name} gives away: {'; '.join(found) if found else 'nothing'}")
        ours = cls.readings[OURS]
        print(f"{OURS} with its access list as shipped: {ours['guarded read'] or 'read'}")
        print(f"{OURS} after loosening: rights {ours['access']['rights']}, list {ours['access']['dacl']}")
        for name, _, _ in PROGRAMS:
            _, after = cls.readings[name]["memory"][STAGES[2]]
            print(f"{name}, its memory after the reads: " +
                  ", ".join(f"{text!r} {counts}" for text, counts in after.items()))
        lacking = {}
        for name, _, _ in PROGRAMS:
            for stage in STAGES:
                for edit in fields(cls.readings[name]["stages"][stage]):
                    lacking.update(unreadable(edit))
        print(f"{cls.wine} cannot read (on any of the three fields):")
        for what, error in sorted(lacking.items()):
            print(f"  {what}: {error}")
        focused = cls.readings[OURS]["focused"]
        if focused is None or is_error(focused):
            gives = shown(focused)
        else:
            gives = f"{shown(focused['ClassName'])} ({control_type({'properties': focused})})"
        print(f"{cls.wine}'s GetFocusedElement, Mutefield's field focused, gives {gives}; the focus is read from "
              "each element's HasKeyboardFocus")

    def test_mutefield_is_a_focused_password_edit_named_by_no_text(self):
        for stage in STAGES:
            with self.subTest(stage=stage):
                self.assertEqual(field_problems(self.readings[OURS]["stages"][stage]), [])

    def test_mutefield_gives_no_text_length_or_stand_ins(self):
        for stage in STAGES:
            with self.subTest(stage=stage):
                self.assertEqual(leaks(self.readings[OURS]["stages"][stage]), [])

    def test_the_checks_find_what_the_win32_edit_gives_away(self):
        """The same checks on the system's own password edit find its text
        where this Wine gives it away: they are not blind."""
        self.assertIn(self.wine, WIN32_EDIT_GIVES_AWAY,
                      f"no row for {self.wine} in WIN32_EDIT_GIVES_AWAY: add what it gives (printed above)")
        reading = self.readings[WIN32_EDIT]["stages"][STAGES[2]]
        carriers = {where.split(": ", 1)[1] for where, _ in leaks(reading)}
        self.assertEqual(carriers, WIN32_EDIT_GIVES_AWAY[self.wine])

    def test_only_handle_duplication_was_granted_for_the_read(self):
        ours = self.readings[OURS]
        self.assertIsNotNone(ours["guarded read"], "the shipped program could be read with its access list intact: "
                             "this Wine no longer needs the loosening, so read it without")
        self.assertEqual(ours["access"]["rights"], RIGHTS_LOOSENED)
        self.assertEqual(access_list_entries(ours["access"]["dacl"]), LOOSENED_LIST)

    def test_mutefield_memory_holds_the_text_only_where_it_did_before(self):
        """No read leaves a copy: after each, no count of the program's
        memory is above what it was just before. A count may fall: the
        system's clipboard code keeps copies of a pasted text in memory it
        has freed (the Memory group counts them), and whatever is allocated
        next, the read's own work included, may write over them. The typed
        text, which no clipboard saw, lies only in the field's own memory."""
        memory = self.readings[OURS]["memory"]
        for stage in STAGES:
            with self.subTest(stage=stage):
                before, after = memory[stage]
                self.assertEqual({text: counts for text, counts in after.items()
                                  if not at_most(counts, before[text])}, {}, f"before the read: {before}")
        _, last = memory[STAGES[2]]
        self.assertEqual(last[TYPED], IN_THE_FIELD)
        self.assertTrue(at_most(IN_THE_FIELD, last[PASTED]), f"the pasted text is not in the field: {last[PASTED]}")

    def test_mutefield_closes_as_usual_after_the_reads(self):
        self.assertEqual((self.readings[OURS]["exit"], self.readings[OURS]["output"]), (0, b""))


class ReaderRequests(unittest.TestCase):
    def test_a_bad_request_gets_an_error_line_and_the_reader_goes_on(self):
        problem = environment_error()
        if problem:
            raise RuntimeError(problem)
        reader = Reader()
        try:
            # "ready" answers as long as the reader has its client; "focused"
            # may fail on a Wine for reasons of its own.
            reader.call("ready")
            e2e_harness.check_bad_requests(self, reader, "read", "ready")
        finally:
            reader.close()


if __name__ == "__main__":
    unittest.main()
