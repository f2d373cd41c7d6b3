#!/usr/bin/env python3
"""Figures for Voltamp's window under Wine, printed, never asserted:
start-up to WaitForInputIdle and peak memory against a bare Win32 program
with the same controls, processor time over 10 s of idling, and a soak of
random clicks with every dialog answered. Needs a session of
scripts/lib/wine-session.sh (run it through bench/window/run)."""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402


def launch_figures(driver, exe, runs):
    idle_ms, peak = [], []
    for _ in range(runs):
        app = harness.Voltamp(driver, exe)
        if not app.launch["idle"]:
            raise SystemExit(f"{exe}: WaitForInputIdle did not return")
        idle_ms.append(app.launch["idle_ms"])
        time.sleep(0.3)
        stats = driver.call("stats")
        peak.append(max(stats["peak_working_set"], stats["peak_pagefile"]))
        app.terminate()
    return statistics.median(idle_ms), min(idle_ms), max(idle_ms), statistics.median(peak)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--clicks", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    args = parser.parse_args()
    problem = harness.environment_error()
    if problem or not os.environ.get("VOLTAMP_BARE_EXE"):
        raise SystemExit(problem or "VOLTAMP_BARE_EXE not set")

    driver = harness.Driver()
    try:
        # One warm-up each, so neither pays for Wine's first loading of the DLLs.
        launch_figures(driver, os.environ["VOLTAMP_EXE"], 1)
        launch_figures(driver, os.environ["VOLTAMP_BARE_EXE"], 1)
        bare = launch_figures(driver, os.environ["VOLTAMP_BARE_EXE"], args.runs)
        voltamp = launch_figures(driver, os.environ["VOLTAMP_EXE"], args.runs)
        print(f"start-up to input idle, median of {args.runs} (min..max):")
        print(f"  bare window   {bare[0]:7.1f} ms ({bare[1]:.1f}..{bare[2]:.1f})")
        print(f"  Voltamp       {voltamp[0]:7.1f} ms ({voltamp[1]:.1f}..{voltamp[2]:.1f})"
              f"   ratio {voltamp[0] / bare[0]:.2f}x (goal <= 1.10x)")
        print("peak memory (larger of peak working set and peak commit), median:")
        print(f"  bare window   {bare[3] / 1048576:7.2f} MiB")
        print(f"  Voltamp       {voltamp[3] / 1048576:7.2f} MiB   ratio {voltamp[3] / bare[3]:.2f}x (goal <= 1.2x)")

        app = harness.Voltamp(driver)
        app.ready()
        before = driver.call("stats")["cpu_ms"]
        time.sleep(10)
        after = driver.call("stats")["cpu_ms"]
        print(f"idle: {after - before:.1f} ms of processor time over 10 s")

        print(f"soak: {args.clicks} clicks, seed {args.seed} ...", flush=True)
        result = driver.call(f"soak {args.clicks} {args.seed}", timeout=3600)
        print(f"  {result['seconds']:.0f} s: {result['results']} results, {result['messages']} messages, "
              f"{result['error_boxes']} error boxes, no crash")
        print("  click   handles  GDI  USER  working set  private")
        for sample in result["samples"]:
            s = sample["stats"]
            print(f"  {sample['click']:5d}   {s['handles']:7d} {s['gdi']:4d} {s['user']:5d}"
                  f"  {s['working_set'] / 1048576:8.2f} MiB {s['private'] / 1048576:7.2f} MiB")
        app.terminate()
    finally:
        driver.close()


if __name__ == "__main__":
    main()
