#!/usr/bin/env python3
"""The DLL planting test: a program unpacked into a folder where a download
has left DLLs named like those it loads must load none of them.

    dll_planting.py --program EXE --planted-dll DLL --control EXE --wine WINE
                    --program-variable NAME --suite-dir DIR --groups G,...
                    [--window-title REGEX] [--brought-into-use VAR=VALUE:A.dll,B.dll]

Beside a copy of the program's folder it plants the test's DLL (which leaves
a mark when loaded) under the name of every DLL the program imports or loads
on first use that is neither a KnownDLL nor an API set, and tells Wine to prefer a DLL found on
the search path to its own for those names (native first), the order Windows
uses, for the program and the control alone (the prefix's AppDefaults: the
tests' driver and Wine's own services go on loading Wine's). Then:

- the control loads each planted name the careless way (LoadLibrary by name):
  every one must leave its mark, or the test could not see a load;
- the program's own end-to-end groups run on the planted copy (GROUPS, with
  NAME pointed at it): it starts, shows its window and works;
- the program is started once more with Wine's loaddll channel, and for each
  --brought-into-use setting with that variable set, until its window shows:
  no module may come from the planted folder, and the DLLs named there must
  have been loaded, from the system folder;
- at the end no planted DLL has left a mark.

Run inside a session of scripts/lib/wine-session.sh (WINEPREFIX, DISPLAY)."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pe_imports  # on PYTHONPATH, beside the harness (packaging/tests)

# Names Wine's own DLLs take from the program's folder themselves, before
# or beside anything the program does: planted under native-first, they
# would be loaded whatever the program does, which says nothing of it, and
# Windows' own DLLs of the same names do not do it.
LEFT_TO_WINE = {
    "version.dll": "Wine's user32 imports it, so Wine's loader looks for it beside the program before the "
                   "program runs (Windows' user32 is a KnownDLL and does not import it)",
    "uxtheme.dll": "Wine's comctl32 loads it on first use through its own delay-load code, which does not "
                   "take the folders the process has set (SetDefaultDllDirectories)",
}

LOADED = re.compile(r'Loaded L"([^"]+)"')


def searched_for(name):
    """Whether Windows looks for a DLL of this name in folders: not for a
    KnownDLL, nor for an API set (api-ms-win-...), which the loader maps to
    the DLL that implements it by its schema, never to a file of that name
    (Wine does the same: the control cannot load a planted one either)."""
    lower = name.lower()
    return lower not in pe_imports.KNOWN_DLLS and not lower.startswith("api-ms-win-")


def plantable(program):
    """The DLLs the program imports or loads on first use that Windows would
    search for, in table order, without repeats."""
    with open(program, "rb") as f:
        image = f.read()
    names = []
    for name in pe_imports.imported_dlls(image) + pe_imports.delay_loaded_dlls(image):
        if searched_for(name) and name.lower() not in {n.lower() for n in names}:
            names.append(name)
    return names


def windows_path(path):
    """How Wine names a Linux path: on drive Z:, with backslashes."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def app_overrides(wine, environment, programs, stems):
    """Tells Wine to prefer a DLL found on the search path to its own for
    those names, in those programs alone (the prefix's AppDefaults), so that
    the tests' own helpers and Wine's services load Wine's as ever; with no
    stems, takes that back."""
    for program in programs:
        key = "HKCU\\Software\\Wine\\AppDefaults\\" + program
        if stems:
            for stem in stems:
                subprocess.run([wine, "reg", "add", key + "\\DllOverrides", "/v", stem, "/d", "native,builtin", "/f"],
                               env=environment, check=True, capture_output=True, timeout=120)
        else:
            subprocess.run([wine, "reg", "delete", key, "/f"], env=environment, capture_output=True, timeout=120)


def marks(folder):
    return sorted(name[:-len(".loaded")] for name in os.listdir(folder) if name.endswith(".loaded"))


def clear_marks(folder):
    for name in marks(folder):
        os.remove(os.path.join(folder, name + ".loaded"))


def visible_window(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                           capture_output=True, text=True)
    return found.stdout.split()


def traced_start(wine, program, environment, title, trace_path):
    """Starts the program with Wine's loaddll channel until its window shows;
    the modules it loaded, by path, and what went wrong (None: nothing). Ends
    it then: its closing is the end-to-end groups' to check."""
    problem = None
    with open(trace_path, "wb") as trace:
        process = subprocess.Popen([wine, program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=trace, env=dict(environment, WINEDEBUG="+loaddll"),
                                   cwd=os.path.dirname(program))
        try:
            deadline = time.monotonic() + 60
            while not visible_window(title):
                if process.poll() is not None:
                    problem = f"the program ended with code {process.returncode} before showing {title!r}"
                    break
                if time.monotonic() > deadline:
                    problem = f"the program showed no window {title!r} within 60 s"
                    break
                time.sleep(0.2)
            if problem is None:
                time.sleep(1.0)
        finally:
            process.kill()
            process.wait()
    with open(trace_path, "rb") as trace:
        # The channel writes each backslash of a path twice.
        return ([path.replace("\\\\", "\\") for path in LOADED.findall(trace.read().decode("utf-8", "replace"))],
                problem)


def brought_into_use(text):
    setting, _, dlls = text.partition(":")
    variable, _, value = setting.partition("=")
    if not variable or not dlls:
        raise argparse.ArgumentTypeError("expected VARIABLE=VALUE:A.dll,B.dll")
    return variable, value, [d for d in dlls.split(",") if d]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the unpacked shipped program")
    parser.add_argument("--planted-dll", required=True, help="the DLL that leaves a mark when loaded")
    parser.add_argument("--control", required=True, help="a program loading DLLs by name (load_by_name.exe)")
    parser.add_argument("--wine", required=True, help="the Wine that starts the program")
    parser.add_argument("--program-variable", required=True, help="the variable naming the program to its groups")
    parser.add_argument("--suite-dir", required=True, help="where the end-to-end module lies")
    parser.add_argument("--groups", required=True, help="the end-to-end groups to run, comma-separated")
    parser.add_argument("--window-title", default="^Form1$", help="the title of its window, a regular expression")
    parser.add_argument("--brought-into-use", type=brought_into_use, action="append", default=[],
                        help="VARIABLE=VALUE:A.dll,...: one more start with VARIABLE set, which must load those "
                             "DLLs (on first use), from the system folder")
    args = parser.parse_args()

    names = plantable(args.program)
    left = [n for n in names if n.lower() in LEFT_TO_WINE]
    planted = [n for n in names if n.lower() not in LEFT_TO_WINE]
    for name in left:
        print(f"not planted under Wine: {name}: {LEFT_TO_WINE[name.lower()]}")
    print(f"planted: {', '.join(planted) or 'nothing: every DLL the program loads is a KnownDLL'}")

    with tempfile.TemporaryDirectory(prefix="planted-") as scratch:
        folder = os.path.join(scratch, "unpacked")
        shutil.copytree(os.path.dirname(os.path.abspath(args.program)), folder)
        program = os.path.join(folder, os.path.basename(args.program))
        for name in planted:
            shutil.copyfile(args.planted_dll, os.path.join(folder, name))
        control = os.path.join(folder, os.path.basename(args.control))
        shutil.copyfile(args.control, control)
        stems = [os.path.splitext(n)[0] for n in planted]
        environment = dict(os.environ)
        programs = [os.path.basename(program), os.path.basename(control)]
        app_overrides(args.wine, environment, programs, stems)
        try:
            failures = run_checks(args, planted, folder, program, control, environment, scratch)
        finally:
            app_overrides(args.wine, environment, programs, [])

    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print("no planted DLL was loaded")
    return 1 if failures else 0


def run_checks(args, planted, folder, program, control, environment, scratch):
    """The control, the end-to-end groups and the traced starts: the failures."""
    failures = []
    if planted:
        subprocess.run([args.wine, control] + planted, env=environment, cwd=folder, timeout=120)
        missed = sorted({n.lower() for n in planted} - {m.lower() for m in marks(folder)})
        if missed:
            return [f"the control did not load the planted {', '.join(missed)}: this test could not see it"]
        clear_marks(folder)
        os.remove(control)

    suite = subprocess.run([sys.executable, "-m", "unittest", "-v"] + args.groups.split(","),
                           cwd=args.suite_dir, env=dict(environment, **{args.program_variable: program}))
    if suite.returncode != 0:
        failures.append(f"the end-to-end groups {args.groups} failed on the program beside the planted DLLs")
    if marks(folder):
        failures.append(f"during the end-to-end groups, loaded: {', '.join(marks(folder))}")
        clear_marks(folder)

    here = windows_path(folder).lower() + "\\"
    for variable, value, wanted in [(None, None, [])] + args.brought_into_use:
        run_environment = dict(environment)
        label = "plain start"
        if variable:
            run_environment[variable] = value
            label = f"{variable}={value}"
        loaded, problem = traced_start(args.wine, program, run_environment, args.window_title,
                                       os.path.join(scratch, "trace.log"))
        if problem:
            failures.append(f"{label}: {problem}")
        from_folder = [p for p in loaded if p.lower().startswith(here) and p.lower() != windows_path(program).lower()]
        if from_folder:
            failures.append(f"{label}: loaded from the program's folder: {', '.join(from_folder)}")
        for dll in wanted:
            paths = [p for p in loaded if p.lower().rsplit("\\", 1)[-1] == dll.lower()]
            if not paths:
                failures.append(f"{label}: {dll} was not brought into use; the delay path was not walked")
            elif not all(re.search(r"\\(system32|syswow64)\\", p, re.IGNORECASE) for p in paths):
                failures.append(f"{label}: {dll} loaded from {', '.join(paths)}, not the system folder")
            else:
                print(f"{label}: {dll} loaded on first use from {paths[0]}")
        if marks(folder):
            failures.append(f"{label}: loaded: {', '.join(marks(folder))}")
            clear_marks(folder)
    return failures


if __name__ == "__main__":
    sys.exit(main())
