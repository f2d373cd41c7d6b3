"""Voltamp's side of the end-to-end tests (testing/e2e/e2e_harness.py holds
what they share with Mutefield's and the installer's): its texts, the
windows of a running Voltamp as its driver (voltamp-driver.exe) reports
them, and input that waits for its effect. A program that hangs fails its
test and is ended by the driver (TerminateProcess), never by name."""
import os
import shutil
import time

import e2e_harness
from e2e_harness import key, type_text, wait_until, windows_path, x_focus_name

CONVERSION_MESSAGE = ("Напряжение и сопротивление должны быть заданы числом.\r"
                      "При записи дробного числа используйте запятую.").encode("cp1251")
ZERO_DIVISION_MESSAGE = "Cопротивление не может быть равно нулю!".encode("cp1251")
FORM_CAPTION = "Использованеи try ... except".encode("cp1251")

# Window messages and commands the tests send.
WM_CLOSE, WM_QUERYENDSESSION, WM_ENDSESSION, WM_SETTINGCHANGE = 0x0010, 0x0011, 0x0016, 0x001A
WM_SYSCOMMAND, WM_HSCROLL, WM_VSCROLL = 0x0112, 0x0114, 0x0115
SC_MINIMIZE, SC_CLOSE, SC_RESTORE = 0xF020, 0xF060, 0xF120
SB_BOTTOM = 7
WS_VSCROLL, WS_HSCROLL, WS_EX_CLIENTEDGE = 0x00200000, 0x00100000, 0x00000200


VOLTAMP_ENVIRONMENT = ("WINEPREFIX", "DISPLAY", "VOLTAMP_EXE", "VOLTAMP_DRIVER", "VOLTAMP_WINE")


def wineserver():
    """The wineserver of the Wine the tests run."""
    return e2e_harness.wineserver(os.environ["VOLTAMP_WINE"])


class Driver(e2e_harness.Driver):
    """voltamp-driver.exe under Wine."""

    def __init__(self):
        super().__init__(os.environ["VOLTAMP_WINE"], os.environ["VOLTAMP_DRIVER"])


class Window(dict):
    """One window as the driver reports it."""

    @property
    def hwnd(self):
        return self["hwnd"]

    @property
    def bytes(self):
        return bytes.fromhex(self["hex"])

    @property
    def rect(self):
        return tuple(self["rect"])

    @property
    def centre(self):
        left, top, width, height = self.rect
        return left + width // 2, top + height // 2


class Voltamp:
    """A running program under test, started through the driver."""

    def __init__(self, driver, exe=None, show=-1):
        self.driver = driver
        self.exe = exe or os.environ["VOLTAMP_EXE"]
        self.launch = driver.call(f"launch {show} {windows_path(self.exe)}", timeout=60)
        if self.launch["retries"]:
            print(f"\nWine failed to start the program {self.launch['retries']} time(s) before it started; "
                  f"its standard error ends:\n{driver.stderr_tail()}")
        self.exited = None

    # Reading back.
    def top(self):
        return [Window(w) for w in self.driver.call("top")]

    def top_of_class(self, class_name, visible=True):
        return [w for w in self.top() if w["class"] == class_name and (w["visible"] or not visible)]

    def form(self):
        return wait_until(lambda: next(iter(self.top_of_class("FormsForm", visible=False)), None),
                          timeout=30.0, what="Form1's window")

    def application_window(self):
        return next(w for w in self.top() if w["class"] == "FormsApplication")

    def controls(self):
        """Form1's controls by name. Their ids follow the layout's order; the
        order of the windows does not, since labels move to their fields."""
        children = sorted((Window(w) for w in self.driver.call(f"children {self.form().hwnd}")),
                          key=lambda w: w["id"])
        statics = [w for w in children if w["class"] == "Static"]
        edits = [w for w in children if w["class"] == "Edit"]
        buttons = [w for w in children if w["class"] == "Button"]
        assert len(statics) == 5 and len(edits) == 2 and len(buttons) == 1, children
        names = ["Label1", "Label2", "Label3", "Label4", "Label5"]
        result = dict(zip(names, statics))
        result.update(Edit1=edits[0], Edit2=edits[1], Button1=buttons[0])
        return result

    def control(self, name):
        return self.controls()[name]

    def gui(self):
        return self.driver.call("gui")

    def focus_name(self):
        focus = self.gui()["focus"]
        for name, window in self.controls().items():
            if window.hwnd == focus:
                return name
        return focus

    def dialog(self, timeout=10.0):
        """The open message dialog or error box."""
        return wait_until(lambda: next(iter(self.top_of_class("FormsMessageDialog") + self.top_of_class("#32770")),
                                       None), timeout, "a dialog")

    def dialog_text(self, dialog):
        statics = [Window(w) for w in self.driver.call(f"children {dialog.hwnd}") if w["class"] == "Static"]
        texts = [s for s in statics if s["text"]]
        assert len(texts) == 1, statics
        return texts[0].bytes

    def dialog_buttons(self, dialog):
        return [Window(w) for w in self.driver.call(f"children {dialog.hwnd}") if w["class"] == "Button"]

    def no_dialog(self):
        wait_until(lambda: not (self.top_of_class("FormsMessageDialog") + self.top_of_class("#32770")),
                   what="the dialog to close")

    # Input.
    def ready(self):
        """Waits until Form1 is active with the X input focus, so keys reach it."""
        form = self.form()
        wait_until(lambda: self.gui()["active"] == form.hwnd, what="Form1 to become active")
        caption = FORM_CAPTION.decode("cp1251")
        wait_until(lambda: x_focus_name() == caption, what="the X input focus on Form1")
        # Wine takes the X focus change a moment after the server reports it.
        time.sleep(0.2)

    def enter_fields(self, voltage, resistance):
        """From Button1: Tab into each field (which selects its text), type, Tab
        to Button1; each step waits until the window shows its effect."""
        for name, text in (("Edit1", voltage), ("Edit2", resistance)):
            key("Tab")
            wait_until(lambda: self.focus_name() == name, 5, f"{name} focused")
            type_text(text) if text else key("BackSpace")
            expected = text.encode("cp1251")
            wait_until(lambda: self.control(name).bytes == expected, 5, f"{name} = {text!r}")
        key("Tab")
        wait_until(lambda: self.focus_name() == "Button1", 5, "Button1 focused")

    def label5(self):
        return self.control("Label5").bytes

    # Ending.
    def wait_exit(self, timeout=15.0):
        result = self.driver.call(f"wait_exit {int(timeout * 1000)}", timeout=timeout + 10)
        if not result["exited"]:
            self.terminate()
            raise AssertionError(f"the program did not end within {timeout} s; ended it")
        self.exited = result["code"]
        return result["code"]

    def end(self):
        if self.exited is None:
            self.terminate()

    def terminate(self):
        self.driver.call("terminate")
        self.driver.call("wait_exit 10000", timeout=20)
        self.exited = -1


def copy_program(source, directory, name):
    target = os.path.join(directory, name)
    shutil.copyfile(source, target)
    return target
