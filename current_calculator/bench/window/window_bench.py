#!/usr/bin/env python3
"""Figures for Voltamp's window under Wine, printed, never asserted:
start-up to WaitForInputIdle and peak memory of the shipped program against
a bare Win32 program with the same windows, in alternating pairs; processor
time over 10 s of idling; and a soak of random clicks with every dialog
answered. Needs a session of scripts/lib/wine-session.sh (run it through
bench/window/run)."""
import argparse
import os
import statistics
import time

import e2e_harness
import harness


def launch(driver, exe):
    """Start-up to input idle (ms) and peak memory (bytes) of one start."""
    app = harness.Voltamp(driver, exe)
    if not app.launch["idle"]:
        raise SystemExit(f"{exe}: WaitForInputIdle did not return")
    time.sleep(0.3)
    stats = driver.call("stats")
    app.terminate()
    return app.launch["idle_ms"], max(stats["peak_working_set"], stats["peak_pagefile"])


def paired_figures(driver, voltamp_exe, bare_exe, pairs):
    """Start-up and peak memory of Voltamp against the bare program in pairs,
    the order alternating ABBA, so that drift in the machine's load or in
    Wine's caches falls on both alike. Returns the per-pair ratios and the
    raw figures."""
    ratios = {"idle": [], "peak": []}
    raw = {"voltamp": [], "bare": []}
    for pair in range(pairs):
        order = ("voltamp", "bare") if pair % 2 == 0 else ("bare", "voltamp")
        figures = {name: launch(driver, voltamp_exe if name == "voltamp" else bare_exe) for name in order}
        for name in order:
            raw[name].append(figures[name])
        ratios["idle"].append(figures["voltamp"][0] / figures["bare"][0])
        ratios["peak"].append(figures["voltamp"][1] / figures["bare"][1])
    return ratios, raw


def soak(driver, clicks, seed):
    print(f"soak: {clicks} clicks, seed {seed} ...", flush=True)
    result = driver.call(f"soak {clicks} {seed}", timeout=3600)
    print(f"  {result['seconds']:.0f} s: {result['results']} results, {result['messages']} messages, "
          f"{result['error_boxes']} error boxes, no crash")
    print("  click   handles  GDI  USER  working set  private")
    for sample in result["samples"]:
        s = sample["stats"]
        print(f"  {sample['click']:5d}   {s['handles']:7d} {s['gdi']:4d} {s['user']:5d}"
              f"  {s['working_set'] / 1048576:8.2f} MiB {s['private'] / 1048576:7.2f} MiB")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--pairs", type=int, default=20)
    parser.add_argument("--clicks", type=int, default=10000, help="0 leaves the soak out")
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    args = parser.parse_args()
    problem = e2e_harness.environment_error(harness.VOLTAMP_ENVIRONMENT + ("VOLTAMP_BARE_EXE",),
                                            "run it through current_calculator/bench/window/run")
    if problem:
        raise SystemExit(problem)

    driver = harness.Driver()
    try:
        # One warm-up each, so neither pays for Wine's first loading of the DLLs.
        launch(driver, os.environ["VOLTAMP_EXE"])
        launch(driver, os.environ["VOLTAMP_BARE_EXE"])
        ratios, raw = paired_figures(driver, os.environ["VOLTAMP_EXE"], os.environ["VOLTAMP_BARE_EXE"],
                                     args.pairs)
        print(f"Voltamp {os.environ['VOLTAMP_EXE']}")
        print(f"  {os.path.getsize(os.environ['VOLTAMP_EXE'])} bytes")
        print(f"start-up to input idle and peak memory, {args.pairs} pairs in ABBA order:")
        for name in ("bare", "voltamp"):
            idle = [f[0] for f in raw[name]]
            peak = [f[1] / 1048576 for f in raw[name]]
            print(f"  {name:8} idle median {statistics.median(idle):7.1f} ms ({min(idle):.1f}..{max(idle):.1f}),"
                  f" peak median {statistics.median(peak):6.2f} MiB")
        print(f"  start-up ratio, median of pairs: {statistics.median(ratios['idle']):.3f}x (goal <= 1.05x)")
        print(f"  peak memory ratio, median of pairs: {statistics.median(ratios['peak']):.3f}x (goal <= 1.05x)")

        app = harness.Voltamp(driver)
        app.ready()
        before = driver.call("stats")["cpu_ms"]
        time.sleep(10)
        after = driver.call("stats")["cpu_ms"]
        print(f"idle: {after - before:.1f} ms of processor time over 10 s")

        if args.clicks > 0:
            soak(driver, args.clicks, args.seed)
        app.terminate()
    finally:
        driver.close()


if __name__ == "__main__":
    main()
