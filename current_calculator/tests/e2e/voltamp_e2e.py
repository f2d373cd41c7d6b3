"""End-to-end tests of Voltamp.exe under Wine: real keys and mouse clicks on
the session's X display, window texts, positions, focus, dialogs and exit
codes read back through the driver. Each class is one CTest test."""
import os
import re
import subprocess
import tempfile
import time
import unittest

import e2e_harness
import harness
from e2e_harness import click, key, pointer_hex_digits, type_text, wait_until
from harness import CONVERSION_MESSAGE, FORM_CAPTION, ZERO_DIVISION_MESSAGE, Voltamp


EM_GETLIMITTEXT = 0x00D5


def cp(text):
    return text.encode("cp1251")


# Where the controls stand in Form1's client area (left, top, width, height),
# with the form's "MS Sans Serif" -11 at 96 dots per inch: the layout's own
# figures; the labels that size themselves take their text's size, which
# for this face is what the layout stored too; the fields are the font's
# line (13) plus 8 high.
AT_96_DPI = {
    "Label1": (8, 8, 249, 33), "Label2": (8, 56, 64, 13), "Label3": (8, 88, 78, 13), "Label4": (8, 120, 22, 13),
    "Label5": (48, 120, 105, 13), "Edit1": (96, 48, 57, 21), "Edit2": (96, 80, 57, 21),
    "Button1": (184, 80, 75, 25)}
# At 120 dots per inch the font is -14, whose "0" is 16 high: every edge of
# the layout moves by 16/13, rounded (Label1's right edge 257 to 316, so its
# width is 306); the labels take their texts' new sizes; the fields are 16 + 8.
AT_120_DPI = {
    "Label1": (10, 10, 306, 40), "Label2": (10, 69, 82, 16), "Label3": (10, 108, 104, 16),
    "Label4": (10, 148, 27, 16), "Label5": (59, 148, 129, 16), "Edit1": (118, 59, 70, 24),
    "Edit2": (118, 98, 70, 24), "Button1": (226, 98, 93, 31)}


class VoltampTest(e2e_harness.DriverTest):
    ENVIRONMENT = harness.VOLTAMP_ENVIRONMENT
    DRIVER = harness.Driver

    def start(self, exe=None, show=-1, ready=True):
        app = self.started(Voltamp(self.driver, exe, show))
        self.assertTrue(app.launch["idle"], "WaitForInputIdle did not return")
        if ready:
            app.ready()
        return app

    def close(self, app):
        self.driver.call(f"post {app.form().hwnd} {harness.WM_CLOSE} 0 0")
        self.assertEqual(app.wait_exit(), 0)

    def client_origin(self, app):
        """Screen position of Form1's client area."""
        return tuple(app.form()["origin"])

    def press_ok(self, app, dialog, how):
        """Closes a dialog one of the ways it allows."""
        if how == "Return" or how == "Escape" or how == "space" or how == "alt+F4":
            key(how)
        elif how == "click":
            click(*app.dialog_buttons(dialog)[0].centre)
        elif how == "close box":
            metrics = self.driver.call("metrics")
            left, top, width, _ = dialog.rect
            # The close box sits at the right end of the caption bar.
            click(left + width - metrics["dlgframe"][0] - metrics["size"][0] // 2 - 2,
                  top + metrics["dlgframe"][1] + metrics["caption"] // 2)
        app.no_dialog()


class StartUp(VoltampTest):
    def test_initial_window(self):
        app = self.start()
        form = app.form()
        self.assertEqual(form.bytes, FORM_CAPTION)
        self.assertEqual(form.rect, (211, 180, 274, 173))
        self.assertTrue(form["visible"] and not form["zoomed"] and not form["iconic"])
        self.assertEqual(form["style"] & (harness.WS_HSCROLL | harness.WS_VSCROLL), 0, "no scroll bar at start")
        controls = app.controls()
        self.assertEqual(app.focus_name(), "Edit1")
        self.assertEqual(controls["Label1"].bytes,
                         cp("Демонстрация использование try ... except для предотвращения и обработки ошибок."))
        self.assertEqual([controls[n].bytes for n in ("Label2", "Label3", "Label4", "Button1")],
                         [cp("Напряжение"), cp("Сопротивление"), cp("Ток:"), cp("Вычислить")])
        for name in ("Edit1", "Edit2", "Label5"):
            self.assertEqual(controls[name].bytes, b"", name)
        for name in ("Edit1", "Edit2"):
            self.assertTrue(controls[name]["exstyle"] & harness.WS_EX_CLIENTEDGE, f"{name} is sunken")

        # The application window carries the title and owns Form1; it is never seen.
        application = app.application_window()
        self.assertEqual(application.bytes, b"Voltamp")
        self.assertEqual(application.rect[2:], (0, 0))
        self.assertEqual(form["owner"], application.hwnd)
        self.close(app)

    def test_layout_at_96_dpi(self):
        app = self.start()
        check_layout(self, app, AT_96_DPI)
        self.close(app)


def check_layout(test, app, expected):
    """The window at its stored outer rectangle and every control where the
    table `expected` puts it in the client area."""
    controls = app.controls()
    origin_x, origin_y = app.form()["origin"]
    test.assertEqual(app.form().rect, (211, 180, 274, 173))
    for name, rect in expected.items():
        with test.subTest(control=name):
            x, y, w, h = controls[name].rect
            test.assertEqual((x - origin_x, y - origin_y, w, h), rect)


class Calculation(VoltampTest):
    CASES = [  # voltage, resistance, Label5
        ("10", "4", "2,5 А"),
        ("220", "1000", "0,22 А"),
        ("1", "3", "0,333333333333333 А"),
        ("-3", "2", "-1,5 А"),
        ("1", "100000", "1E-5 А"),
        ("0,000012", "1", "1,2E-5 А"),
        ("5", "0,0001", "50000 А"),
        ("-0", "5", "0 А"),
        ("12345678901234567", "1", "1,23456789012346E16 А"),
    ]

    def test_worked_examples_through_the_window(self):
        app = self.start()
        # From Edit1: type, Tab, type, Tab, Enter on the button; then each case
        # starts on Button1 and Tabs into the fields, which selects their text.
        key("shift+Tab")
        self.assertEqual(app.focus_name(), "Button1")
        for voltage, resistance, expected in self.CASES:
            with self.subTest(voltage=voltage, resistance=resistance):
                app.enter_fields(voltage, resistance)
                self.assertEqual(app.focus_name(), "Button1")
                key("Return")
                wait_until(lambda: app.label5() == cp(expected), 5, f"Label5 = {expected}")
                self.assertEqual(app.control("Edit1").bytes, cp(voltage))
        # A result wider than Label5 is cut off: the label keeps its width.
        self.assertEqual(app.control("Label5").rect[2:], AT_96_DPI["Label5"][2:])
        self.close(app)


class Faults(VoltampTest):
    def click_button(self, app):
        click(*app.control("Button1").centre)

    def test_messages_error_boxes_and_recovery(self):
        app = self.start()
        form = app.form()
        key("shift+Tab")
        app.enter_fields("10", "4")
        key("Return")
        wait_until(lambda: app.label5() == cp("2,5 А"), 5, "a first result")

        screen = self.driver.call("metrics")["screen"]
        cases = [  # voltage, resistance, dialog class, text
            ("abc", "4", "FormsMessageDialog", CONVERSION_MESSAGE),
            ("", "", "FormsMessageDialog", CONVERSION_MESSAGE),
            ("5", "0", "FormsMessageDialog", ZERO_DIVISION_MESSAGE),
            ("5", "-0", "FormsMessageDialog", ZERO_DIVISION_MESSAGE),
            ("0", "0", "#32770", b"Invalid floating point operation."),
            (",", ",", "#32770", b"Invalid floating point operation."),
            ("1e400", "abc", "#32770", b"Floating point overflow."),
            ("1e300", "1e-300", "#32770", b"Floating point overflow."),
            ("1e5000", "1", "FormsMessageDialog", CONVERSION_MESSAGE),
        ]
        for voltage, resistance, dialog_class, text in cases:
            with self.subTest(voltage=voltage, resistance=resistance):
                app.enter_fields(voltage, resistance)
                key("Return")
                dialog = app.dialog()
                self.assertEqual(dialog["class"], dialog_class)
                self.assertEqual(dialog.bytes, b"Voltamp", "the title is the caption")
                self.assertEqual(app.dialog_text(dialog), text)
                buttons = app.dialog_buttons(dialog)
                self.assertEqual(len(buttons), 1)
                if dialog_class == "FormsMessageDialog":
                    # The system's box labels its button in the system's language.
                    self.assertEqual(buttons[0].bytes, b"OK")
                self.assertEqual(app.label5(), b"", "Label5 is emptied before anything is read")
                self.assertFalse(app.form()["enabled"], "the main window takes no input meanwhile")
                if dialog_class == "FormsMessageDialog":
                    centre_x, centre_y = dialog.centre
                    self.assertLessEqual(abs(centre_x - screen[0] // 2), 1)
                    self.assertLessEqual(abs(centre_y - screen[1] // 2), 1)
                    # A click on the main window does nothing while the dialog is open.
                    self.click_button(app)
                    time.sleep(0.2)
                    self.assertEqual(len(app.top_of_class("FormsMessageDialog")), 1)
                key("Return")
                app.no_dialog()
                wait_until(lambda: app.gui()["active"] == form.hwnd, 5, "Form1 active again")
                self.assertEqual(app.focus_name(), "Button1", "focus back where it was")
                self.assertEqual(app.control("Edit1").bytes, cp(voltage), "fields unchanged")
                self.assertEqual(app.label5(), b"")

        # The window takes input again and the next click works.
        app.enter_fields("1", "8")
        self.click_button(app)
        wait_until(lambda: app.label5() == cp("0,125 А"), 5, "a result after the faults")
        self.close(app)

    def test_conversion_message_is_two_lines(self):
        app = self.start()
        key("Tab", "Tab", "Return")
        dialog = app.dialog()
        text = [w for w in (harness.Window(c) for c in self.driver.call(f"children {dialog.hwnd}"))
                if w["class"] == "Static"][0]
        # Two lines of the message font, the first ending after "числом.":
        # the static is as high as two lines and narrower than half the screen.
        zero = app.dialog_text(dialog).split(b"\r")
        self.assertEqual(zero[0], cp("Напряжение и сопротивление должны быть заданы числом."))
        key("Return")
        app.no_dialog()
        key("Tab", "Tab", "Tab")  # to Edit2 ... then a zero-division message for comparison
        app.enter_fields("5", "0")
        key("Return")
        one_line = app.dialog()
        single = [w for w in (harness.Window(c) for c in self.driver.call(f"children {one_line.hwnd}"))
                  if w["class"] == "Static"][0]
        self.assertEqual(text.rect[3], 2 * single.rect[3], "two lines against one")
        self.assertLessEqual(text.rect[2], self.driver.call("metrics")["screen"][0] // 2)
        key("Escape")
        app.no_dialog()
        self.close(app)


class MessageDialogClosing(VoltampTest):
    def test_each_way_closes_the_dialog(self):
        app = self.start()
        type_text("x")
        for how in ("Return", "Escape", "click", "space", "close box", "alt+F4"):
            with self.subTest(how=how):
                click(*app.control("Button1").centre)
                dialog = app.dialog()
                self.assertEqual(dialog["class"], "FormsMessageDialog")
                self.press_ok(app, dialog, how)
                wait_until(lambda: app.form()["enabled"], 5, "Form1 enabled")
                self.assertEqual(app.exited, None)
        self.close(app)


class Keys(VoltampTest):
    def test_tab_shift_tab_and_arrows(self):
        app = self.start()
        steps = [  # key, focus afterwards
            ("Tab", "Edit2"), ("Tab", "Button1"), ("Tab", "Edit1"),
            ("shift+Tab", "Button1"), ("shift+Tab", "Edit2"), ("shift+Tab", "Edit1"),
            ("ctrl+Tab", "Edit1"),
            ("shift+Tab", "Button1"), ("Right", "Edit1"), ("Left", "Edit1"),   # in a field: the caret
            ("shift+Tab", "Button1"), ("Down", "Edit1"),
            ("shift+Tab", "Button1"), ("Left", "Edit2"), ("Right", "Edit2"),
            ("Tab", "Button1"), ("Up", "Edit2"),
        ]
        before = "Edit1"
        for pressed, focus in steps:
            with self.subTest(key=pressed):
                key(pressed)
                if focus == before:
                    time.sleep(0.3)   # nothing may happen: give it the time to go wrong
                    self.assertEqual(app.focus_name(), focus)
                else:
                    wait_until(lambda: app.focus_name() == focus, 3, f"{focus} focused after {pressed}")
                before = focus
        self.close(app)

    def test_enter_space_escape(self):
        app = self.start()
        type_text("10")
        key("Tab")
        type_text("4")
        key("Return", "Escape")            # Enter in a field, Escape: nothing
        key("shift+Tab")
        key("Return")
        self.assertEqual(app.label5(), b"", "Enter in a field does not press the button")
        key("Tab", "Tab", "Escape")        # Button1 focused: Escape presses nothing
        time.sleep(0.2)
        self.assertEqual(app.label5(), b"")
        key("space")
        wait_until(lambda: app.label5() == cp("2,5 А"), 5, "Space presses the button")
        key("Tab", "Tab")
        type_text("1")                     # the typed digit replaces the selected 4
        key("Tab", "Return")
        wait_until(lambda: app.label5() == cp("10 А"), 5, "Enter presses the focused button")
        self.close(app)

    def test_keyboard_entry_selects_mouse_click_does_not(self):
        app = self.start()
        type_text("123")
        key("Tab")
        type_text("4567")
        key("shift+Tab")
        self.assertEqual(self.driver.call(f"sel {app.control('Edit1').hwnd}"), {"start": 0, "end": 3})
        edit2 = app.control("Edit2")
        click(edit2.rect[0] + 6, edit2.centre[1])
        wait_until(lambda: app.focus_name() == "Edit2", 5, "Edit2 focused by the mouse")
        selection = self.driver.call(f"sel {edit2.hwnd}")
        self.assertEqual(selection["start"], selection["end"], "a click selects nothing")
        # Clicking a label does nothing; clicking the button moves the focus to it.
        click(*app.control("Label3").centre)
        self.assertEqual(app.focus_name(), "Edit2")
        click(*app.control("Button1").centre)
        wait_until(lambda: app.label5() != b"", 5, "the click's result")
        self.assertEqual(app.focus_name(), "Button1")
        self.close(app)

    def test_focus_restored_on_reactivation(self):
        app = self.start()
        key("Tab")
        self.assertEqual(app.focus_name(), "Edit2")
        type_text("12345")
        key("Left", "Left")
        edit2 = app.control("Edit2")
        wait_until(lambda: self.driver.call(f"sel {edit2.hwnd}") == {"start": 3, "end": 3}, 5, "the caret moved")
        form, application = app.form(), app.application_window()
        self.driver.call(f"post {form.hwnd} {harness.WM_SYSCOMMAND} {harness.SC_MINIMIZE} 0")
        wait_until(lambda: not app.form()["visible"] and app.application_window()["iconic"], 5, "minimized")
        self.driver.call(f"post {application.hwnd} {harness.WM_SYSCOMMAND} {harness.SC_RESTORE} 0")
        wait_until(lambda: app.form()["visible"] and app.gui()["active"] == form.hwnd, 5, "restored")
        self.assertEqual(app.form().rect, (211, 180, 274, 173))
        self.assertEqual(app.focus_name(), "Edit2")
        # Coming back enters no field: the caret stays, nothing gets selected,
        # so the next key does not replace the text.
        self.assertEqual(self.driver.call(f"sel {edit2.hwnd}"), {"start": 3, "end": 3})
        self.close(app)


# Roles as Wine's oleacc gives them: of the classes here it knows only the
# edit control's and gives every other window the client role, where the
# proxies of Windows give static text (41) and push button (43).
ROLE_CLIENT, ROLE_TEXT = 10, 42


class Accessibility(VoltampTest):
    """What a screen reader hears, read from another process the way it reads:
    the MSAA name and role of each window's client object, and the name
    changes an out-of-context WinEvent hook is told of."""

    FORM = [  # window, name (None: it has none), role
        ("Form1", "Использованеи try ... except", ROLE_CLIENT),
        ("Label1", "Демонстрация использование try ... except для предотвращения и обработки ошибок.",
         ROLE_CLIENT),
        ("Label2", "Напряжение", ROLE_CLIENT),
        ("Label3", "Сопротивление", ROLE_CLIENT),
        ("Label4", "Ток:", ROLE_CLIENT),
        ("Label5", None, ROLE_CLIENT),
        ("Edit1", "Напряжение", ROLE_TEXT),
        ("Edit2", "Сопротивление", ROLE_TEXT),
        ("Button1", "Вычислить", ROLE_CLIENT),
    ]
    MESSAGE_DIALOG = [  # the dialog, then its windows in their order
        ("dialog", "Voltamp", ROLE_CLIENT),
        ("Static", "Напряжение и сопротивление должны быть заданы числом.\r"
                   "При записи дробного числа используйте запятую.", ROLE_CLIENT),
        ("Button", "OK", ROLE_CLIENT),
    ]
    ERROR_BOX = [
        ("dialog", "Voltamp", ROLE_CLIENT),
        ("Static", None, ROLE_CLIENT),  # the icon
        ("Button", "ОК", ROLE_CLIENT),  # the system's box, in the system's language: Cyrillic letters
        ("Static", "Invalid floating point operation.", ROLE_CLIENT),
    ]

    def read(self, title, windows):
        """(label, name, role) of each (label, window), printed as read."""
        rows = []
        print(f"\n{title}:")
        for label, window in windows:
            heard = self.driver.call(f"msaa {window.hwnd}")
            print(f"  {label:8} {heard['role_text']} ({heard['role']})  {heard['name']!r}")
            rows.append((label, heard["name"], heard["role"]))
        return rows

    def read_form(self, app, title):
        return self.read(title, [("Form1", app.form())] + list(app.controls().items()))

    def read_dialog(self, app, title):
        dialog = app.dialog()
        children = [harness.Window(w) for w in self.driver.call(f"children {dialog.hwnd}")]
        return self.read(title, [("dialog", dialog)] + [(w["class"], w) for w in children])

    def test_names_and_roles(self):
        app = self.start()
        self.assertEqual(self.read_form(app, "Form1 at start"), self.FORM)
        # A result in Label5 names nothing else: the fields keep their labels'
        # names whatever they hold.
        key("shift+Tab")
        app.enter_fields("10", "4")
        key("Return")
        wait_until(lambda: app.label5() == cp("2,5 А"), 5, "a result")
        self.assertEqual(self.read_form(app, "Form1 with a result"),
                         [(w, "2,5 А" if w == "Label5" else name, role) for w, name, role in self.FORM])

        app.enter_fields("abc", "4")
        key("Return")
        self.assertEqual(self.read_dialog(app, "the message dialog"), self.MESSAGE_DIALOG)
        key("Return")
        app.no_dialog()
        app.enter_fields("0", "0")
        key("Return")
        self.assertEqual(self.read_dialog(app, "the default error box"), self.ERROR_BOX)
        key("Return")
        app.no_dialog()
        self.close(app)

    def test_results_are_announced(self):
        app = self.start()
        label5 = app.control("Label5")
        self.driver.call("hook")
        heard = []

        def announced(name, since=0):
            heard.extend(self.driver.call("events"))
            return any(e["hwnd"] == label5.hwnd and e["accessible"] and e["accessible"]["name"] == name
                       for e in heard[since:])

        try:
            type_text("10")
            key("Tab")
            type_text("4")
            click(*app.control("Button1").centre)
            wait_until(lambda: app.label5() == cp("2,5 А"), 5, "the result shown")
            wait_until(lambda: announced("2,5 А"), 5, "Label5's new name announced")
            # Once per change, and the click changes Label5 twice (emptied,
            # then the result): told twice would be read out twice.
            time.sleep(0.5)
            heard.extend(self.driver.call("events"))
            self.assertEqual(len([e for e in heard if e["hwnd"] == label5.hwnd]), 2, heard)
            # A fault empties Label5 before the message shows: announced too.
            since = len(heard)
            app.enter_fields("abc", "4")
            key("Return")
            app.dialog()
            wait_until(lambda: announced(None, since), 5, "Label5 emptied, announced")
            key("Return")
            app.no_dialog()
        finally:
            print("\nname changes heard:")
            for event in heard:
                print(f"  {event['class']} {event['hwnd']} object {event['object']}: {event['accessible']}")
            self.driver.call("unhook")
        self.close(app)


class StartState(VoltampTest):
    def test_show_commands(self):
        for show, state in ((3, "maximized"), (7, "minimized"), (2, "normal"), (1, "normal"), (0, "normal")):
            with self.subTest(show=show):
                app = self.start(show=show, ready=False)
                if state == "minimized":
                    wait_until(lambda: app.application_window()["iconic"], 5, "the taskbar button minimized")
                    self.assertFalse(app.form()["visible"])
                    self.driver.call(f"post {app.application_window().hwnd} {harness.WM_SYSCOMMAND} "
                                     f"{harness.SC_RESTORE} 0")
                    wait_until(lambda: app.form()["visible"], 5, "restored")
                form = app.form()
                self.assertTrue(form["visible"])
                self.assertEqual(form["zoomed"], state == "maximized")
                if state != "maximized":
                    self.assertEqual(form.rect, (211, 180, 274, 173))
                wait_until(lambda: app.focus_name() == "Edit1", 5, "Edit1 focused")
                self.close(app)


class Title(VoltampTest):
    NAMES = [  # program file name, title
        ("CALC.TEST.EXE", "Calc"),
        ("VOLTAMP.EXE", "Voltamp"),
        ("voltamp.exe", "voltamp"),
        ("VoltAmp.exe", "Voltamp"),
        ("Volt.amp.exe", "Volt"),
        ("ВОЛЬТАМП.EXE", "Вольтамп"),
    ]

    def test_title_from_program_file_name(self):
        with tempfile.TemporaryDirectory() as directory:
            for name, title in self.NAMES:
                with self.subTest(name=name):
                    exe = harness.copy_program(os.environ["VOLTAMP_EXE"], directory, name)
                    app = self.start(exe, ready=name == "CALC.TEST.EXE")
                    self.assertEqual(app.application_window().bytes, cp(title))
                    self.assertEqual(app.form().bytes, FORM_CAPTION, "the window's own caption is unchanged")
                    if name == "CALC.TEST.EXE":
                        # Both boxes are captioned with the title.
                        key("Tab", "Tab", "Return")
                        self.assertEqual(app.dialog().bytes, b"Calc")
                        key("Return")
                        app.no_dialog()
                        app.enter_fields("0", "0")
                        key("Return")
                        self.assertEqual(app.dialog().bytes, b"Calc")
                        key("Return")
                        app.no_dialog()
                    self.close(app)


class Dpi120(VoltampTest):
    def set_dpi(self, dpi):
        """The session's DPI as a user changes it: in the settings, then a new
        sign-in, which here is a new wineserver with its own desktop. Wine 10
        takes the screen's DPI from the settings only when its desktop
        starts: a program started after a mere change of the settings is
        system aware at the new DPI on a screen still at the old one, and
        its windows are scaled by the ratio, as Windows scales them. (Wine 8
        scales nothing, but after a dozen such changes in one session keeps
        scaling other processes' moves by the DPI once set.) The driver goes
        with the session and is started again."""
        self.driver.close()
        for key_name in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
            subprocess.run([os.environ["VOLTAMP_WINE"], "reg", "add", key_name, "/v", "LogPixels", "/t", "REG_DWORD",
                            "/d", str(dpi), "/f"], check=True, timeout=60, capture_output=True)
        subprocess.run([harness.wineserver(), "-k"], timeout=60, capture_output=True)
        type(self).driver = harness.Driver()

    def test_font_and_controls_scale_window_keeps_its_size(self):
        self.set_dpi(120)
        try:
            app = self.start()
            check_layout(self, app, AT_120_DPI)
            # The window keeps its 274 x 173 (client about 266 x 147), while the
            # controls' extent of 259 x 133 grows by at least 14/13 to 279 x 143:
            # wider than the client, and the horizontal bar then takes the room
            # the lowest controls needed. Both bars must be shown.
            form = app.form()
            self.assertEqual(form.rect, (211, 180, 274, 173))
            self.assertTrue(form["style"] & harness.WS_HSCROLL, "horizontal scroll bar")
            self.assertTrue(form["style"] & harness.WS_VSCROLL, "vertical scroll bar")
            self.close(app)
        finally:
            self.set_dpi(96)


class ScrollBars(VoltampTest):
    def test_bars_follow_the_client_area(self):
        app = self.start()
        form = app.form()
        metrics = self.driver.call("metrics")
        frame_x = form.rect[2] - form["client"][0]
        frame_y = form.rect[3] - form["client"][1]
        bar_x, bar_y = metrics["scroll"]
        cases = [  # client width, client height without bars, horizontal bar, vertical bar
            (259, 133, False, False),
            (300, 200, False, False),
            (258, 300, True, False),
            (400, 132, False, True),
            (200, 100, True, True),
            (259 + bar_x - 1, 132, True, True),   # the vertical bar's room brings the other
            (266, 147, False, False),
        ]
        for width, height, horizontal, vertical in cases:
            with self.subTest(width=width, height=height):
                self.driver.call(f"move {form.hwnd} 211 180 {width + frame_x} {height + frame_y}")
                window = wait_until(lambda: app.form(), 5)
                self.assertEqual(bool(window["style"] & harness.WS_HSCROLL), horizontal)
                self.assertEqual(bool(window["style"] & harness.WS_VSCROLL), vertical)
                if horizontal:
                    # Scrolled to the end, Button1's right edge meets the client's.
                    self.driver.call(f"send {form.hwnd} {harness.WM_HSCROLL} {harness.SB_BOTTOM} 0")
                    client_right = window["origin"][0] + window["client"][0]
                    button = app.control("Button1")
                    self.assertEqual(button.rect[0] + button.rect[2], client_right)
        # Back at full size the controls are where they started.
        self.assertEqual(app.control("Button1").rect[0] - self.client_origin(app)[0], 184)
        self.close(app)


class Separator(VoltampTest):
    def test_changed_separator_takes_effect_after_the_notice(self):
        app = self.start(os.environ["VOLTAMP_LOCALEHOOK_EXE"])
        set_separator = self.driver.call("register VoltampTest.SetDecimalSeparator")["message"]
        application = app.application_window()
        try:
            key("shift+Tab")
            self.driver.call(f"send {application.hwnd} {set_separator} {ord('.')} 0")
            app.enter_fields("10", "4")
            key("Return")
            wait_until(lambda: app.label5() == cp("2,5 А"), 5, "the old separator until the notice")
            self.driver.call(f"send {application.hwnd} {harness.WM_SETTINGCHANGE} 0 0")
            key("Return")
            wait_until(lambda: app.label5() == cp("2.5 А"), 5, "the new separator at the next click")
            app.enter_fields("2,5", "1")
            key("Return")
            self.assertEqual(app.dialog_text(app.dialog()), CONVERSION_MESSAGE)
            key("Return")
            app.no_dialog()
            taskbar_created = self.driver.call("register TaskbarCreated")["message"]
            self.driver.call(f"send {application.hwnd} {set_separator} {ord(',')} 0")
            self.driver.call(f"send {application.hwnd} {taskbar_created} 0 0")
            key("Return")
            wait_until(lambda: app.label5() == cp("2,5 А"), 5, "TaskbarCreated re-reads it too")
        finally:
            self.driver.call(f"send {application.hwnd} {set_separator} {ord(',')} 0")
            self.driver.call(f"send {application.hwnd} {harness.WM_SETTINGCHANGE} 0 0")
        self.close(app)


class LongPaste(VoltampTest):
    def test_long_text_answered_by_the_conversion_message(self):
        # Wine's clipboard refuses every process of these sessions
        # (OpenClipboard fails with ERROR_ACCESS_DENIED), so the text is put
        # into the field with WM_SETTEXT, as a paste leaves it. Wine's edit
        # control lays a single line out again on every change, which takes
        # minutes for a megabyte there, so the test uses 40,000 bytes, past
        # the system's default limit of 30,000; the field's limit is read back.
        app = self.start()
        edit1 = app.control("Edit1")
        size = int(os.environ.get("VOLTAMP_LONG_TEXT", 40000))
        limit = self.driver.call(f"send {edit1.hwnd} {EM_GETLIMITTEXT} 0 0")["result"]
        self.assertGreaterEqual(limit, 0x7FFFFFFE, "the field has no length limit of its own")
        started = time.monotonic()
        self.driver.call(f"settext {edit1.hwnd} {(b'1' * size).hex()}", timeout=130)
        print(f"\n{size} bytes into the field: {time.monotonic() - started:.2f} s")
        self.assertEqual(self.driver.call(f"textlen {edit1.hwnd}")["length"], size)
        key("Tab")
        type_text("1")
        started = time.monotonic()
        key("Tab", "Return")
        dialog = app.dialog(timeout=10)
        print(f"\n{size}-byte field: conversion message after {time.monotonic() - started:.2f} s (key presses included)")
        self.assertEqual(app.dialog_text(dialog), CONVERSION_MESSAGE)
        key("Return")
        app.no_dialog()
        self.close(app)


class NoLayout(VoltampTest):
    def test_missing_layout_ends_in_the_application_error_box(self):
        exe = os.environ["VOLTAMP_NOLAYOUT_EXE"]
        app = self.start(exe, ready=False)
        box = app.dialog()
        self.assertEqual(box["class"], "#32770")
        self.assertEqual(box.bytes, b"Application Error")
        text = app.dialog_text(box).decode("cp1251")
        # The address is a pointer's width: 8 digits on 32-bit Windows.
        self.assertRegex(text, r"^Exception EResNotFound in module Voltamp-nolayout\.exe at "
                               rf"[0-9A-F]{{{pointer_hex_digits(exe)}}}\.\r\n"
                               r"Resource TForm1 not found\.\r\n$")
        self.assertFalse(app.top_of_class("FormsForm", visible=False), "no main window")
        key("Return")
        self.assertEqual(app.wait_exit(), 1)


class Closing(VoltampTest):
    def start_with_text(self):
        app = self.start()
        type_text("12")
        key("Tab")
        type_text("abc")
        return app

    def test_close_button(self):
        app = self.start_with_text()
        form = app.form()
        metrics = self.driver.call("metrics")
        left, top, width, _ = form.rect
        click(left + width - metrics["frame"][0] - metrics["size"][0] // 2 - 2,
              top + metrics["frame"][1] + metrics["caption"] // 2)
        self.assertEqual(app.wait_exit(), 0)

    def test_alt_f4(self):
        app = self.start_with_text()
        key("alt+F4")
        self.assertEqual(app.wait_exit(), 0)

    def test_window_menu_close(self):
        app = self.start_with_text()
        key("alt+space")
        wait_until(lambda: app.top_of_class("#32768"), 5, "the window menu")
        # From the first item up: Wine's own "About" entry, then Close.
        key("Up", "Up", "Return")
        self.assertEqual(app.wait_exit(), 0)

    def test_taskbar_menu_close(self):
        app = self.start_with_text()
        self.driver.call(f"post {app.application_window().hwnd} {harness.WM_SYSCOMMAND} {harness.SC_CLOSE} 0")
        self.assertEqual(app.wait_exit(), 0)

    def test_log_off(self):
        app = self.start_with_text()
        self.assertEqual(self.driver.call(f"send {app.form().hwnd} {harness.WM_QUERYENDSESSION} 0 0")["result"], 1)
        self.driver.call(f"send {app.application_window().hwnd} {harness.WM_ENDSESSION} 1 0")
        self.assertEqual(app.wait_exit(), 0)


def screen_pixels(rect):
    """The screen's pixels inside rect (left, top, width, height), as RGB bytes."""
    left, top, width, height = rect
    return subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", "-crop",
                           f"{width}x{height}+{left}+{top}", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True, timeout=20).stdout


class Painting(VoltampTest):
    """What the window shows is whole: the labels in the form's own face, each
    text inside its label and clear of the fields, and a field that a label
    reaches into still painted whole."""

    def text_size(self, text, width=0):
        face = b"MS Sans Serif".hex()
        return self.driver.call(f"textsize -11 {width} {face} {text.hex()}")

    def test_labels_whole_in_the_forms_face(self):
        app = self.start()
        controls = app.controls()
        # The session has the face itself, not a wider stand-in for it.
        self.assertEqual(self.text_size(cp("Ток:"))["face"], "MS Sans Serif")
        # Label1's text broken into lines of its width fits its height: no
        # line is cut.
        label1 = controls["Label1"]
        self.assertLessEqual(self.text_size(label1.bytes, label1.rect[2])["wrapped_height"], label1.rect[3])
        # The labels that size themselves to their text measured it in that
        # face, and end before the field they name.
        for label, field in (("Label2", "Edit1"), ("Label3", "Edit2")):
            text_width = self.text_size(controls[label].bytes)["line"][0]
            self.assertEqual(controls[label].rect[2], text_width, label)
            self.assertLess(controls[label].rect[0] + controls[label].rect[2], controls[field].rect[0], label)
        self.close(app)

    def test_field_under_a_label_paints_whole(self):
        # Label3 moved onto Edit2, as a wider font or a higher density would
        # push it.
        app = self.start(os.environ["VOLTAMP_OVERLAP_EXE"])
        controls = app.controls()
        label3, edit1, edit2 = controls["Label3"], controls["Edit1"], controls["Edit2"]
        self.assertGreater(label3.rect[0] + label3.rect[2], edit2.rect[0], "the probe's Label3 reaches into Edit2")
        # Nothing focused in either field, so both are drawn alike; then the
        # label paints again over the field, as any change of its text does.
        key("Tab", "Tab")
        wait_until(lambda: app.focus_name() == "Button1", what="the focus on Button1")
        self.driver.call(f"settext {label3.hwnd} {label3.bytes.hex()}")
        time.sleep(0.5)
        self.assertEqual(edit1.rect[2:], edit2.rect[2:])
        under, untouched = screen_pixels(edit2.rect), screen_pixels(edit1.rect)
        differing = sum(under[i:i + 3] != untouched[i:i + 3] for i in range(0, len(untouched), 3))
        self.assertEqual(differing, 0, "pixels of Edit2 that differ from the untouched Edit1")
        self.close(app)


class Libraries(VoltampTest):
    def test_no_cryptographic_provider_on_the_way_to_the_window(self):
        """The stack protection's canary is seeded without one
        (forms/stack_protector.cpp): GCC's libssp, which seeds it through
        CryptAcquireContextA, loads these three at start."""
        with tempfile.TemporaryFile() as trace:
            process = subprocess.Popen([os.environ["VOLTAMP_WINE"], os.environ["VOLTAMP_EXE"]],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=trace,
                                       env=dict(os.environ, WINEDEBUG="+loaddll"))
            caption = FORM_CAPTION.decode("cp1251")

            def shown():
                return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", re.escape(caption)],
                                      capture_output=True, text=True).stdout.split()
            try:
                # Started beside the driver, not by it: its window is found
                # and closed on the X display. A 32-bit one runs in a process
                # of its own behind the Wine that started it, so the window's
                # going is what says it has ended.
                wait_until(lambda: e2e_harness.x_focus_name() == caption, 30, "Form1's window to take the focus")
                key("alt+F4")
                wait_until(lambda: not shown(), 30, "Form1's window to close")
                process.wait(timeout=30)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            trace.seek(0)
            loaded = e2e_harness.loaded_libraries(trace.read())
        self.assertTrue({"kernel32", "user32"} <= loaded, sorted(loaded))
        self.assertEqual(loaded & {"rsaenh", "crypt32", "bcrypt"}, set())


class Requests(VoltampTest):
    def test_a_bad_request_gets_an_error_line_and_the_driver_goes_on(self):
        e2e_harness.check_bad_requests(self, self.driver, "children", "metrics")


if __name__ == "__main__":
    unittest.main()
