#!/usr/bin/env python3
"""The PNG export of a large polygon list in the real window: how long it
takes and how long the main window goes without answering the window
manager's pings meanwhile, for one or more builds side by side (runs
alternate between them). A measurement to run and read, not a test.

Run: png_export_window.py [--binary=PATH ...] [--count=N] [--factor=F] [--runs=R]
(defaults: the program of build/release, 200,000 small triangles scattered
through a box of 80 as the hostile-file benches make them, factor 10, 3 runs).

Each run loads the list from the command line, sets the PNG factor, saves
"bild.png" and, from the Return in the save dialog until the file is in
place, pings the main window over and over. Printed per build: the export's
time, the longest ping round trip (the longest the window went unanswered),
the longest in the last second before the file appeared (where the file is
synced and put in place), and whether the progress window showed."""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
import harness  # noqa: E402

PNG_DIALOG = "PNG-Einstellungen ändern"
PROGRESS_WINDOW = "Speichern"


def write_scattered_triangles(path, count, box):
    """COUNT small triangles with centres in a cube of side BOX (fixed seed)."""
    rng = random.Random(5)
    with open(path, "w") as f:
        for _ in range(count):
            c = [rng.uniform(-box / 2, box / 2) for _ in range(3)]
            vertices = ["<%.4f; %.4f; %.4f>" % tuple(x + rng.uniform(-1, 1) for x in c)
                        for _ in range(3)]
            f.write("3; %s; 0.6; 0.5; 1\n" % "; ".join(vertices))


def set_png_factor(s, factor):
    """Extras > PNG-Einstellungen ändern: the factor typed, OK."""
    s.menu(1, 3)
    dialog = s.find_window(PNG_DIALOG)
    s.focus(dialog)
    s.set_field(dialog, (224, 42), str(factor))
    s.click_in(dialog, 149, 95)
    harness.wait_until(lambda: not s.windows(PNG_DIALOG), 10, what="PNG dialog closed")


def one_export(binary, surface, factor, directory):
    """(seconds, longest ping, longest ping in the last second, progress shown)."""
    harness.KALVENDOR = binary
    target = os.path.join(directory, "bild.png")
    if os.path.exists(target):
        os.remove(target)
    with harness.Session([surface]) as s:
        s.stable_drawing(timeout=300)
        set_png_factor(s, factor)
        # The save dialog's Return starts the export; choose_file returns
        # once the dialog has closed, that is as the export starts.
        start = time.monotonic()
        s.choose_file(1, harness.SAVE_DIALOG, target)
        pings = []  # (time answered, round trip)
        progress = False
        while not os.path.exists(target):
            sent = time.monotonic()
            s.ping(s.main_window, timeout=600)
            answered = time.monotonic()
            pings.append((answered, answered - sent))
            if not progress and s.windows(PROGRESS_WINDOW):
                progress = True
        end = time.monotonic()
        longest = max((trip for _, trip in pings), default=0.0)
        last = max((trip for at, trip in pings if at > end - 1.0), default=0.0)
        return end - start, longest, last, progress


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", action="append")
    parser.add_argument("--count", type=int, default=200000)
    parser.add_argument("--box", type=float, default=80)
    parser.add_argument("--factor", type=int, default=10)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    binaries = [os.path.abspath(b) for b in (args.binary or [
        os.path.join(here, "..", "build", "release", "app", "Kalvendor")])]

    directory = tempfile.mkdtemp(prefix="kalv-png-window-")
    try:
        surface = os.path.join(directory, "verstreut.txt")
        write_scattered_triangles(surface, args.count, args.box)
        results = {b: [] for b in binaries}
        for run in range(args.runs):
            for b in binaries:
                results[b].append(one_export(b, surface, args.factor, directory))
                print("run %d %s: %.1f s, longest ping %.2f s, last second %.2f s, progress %s"
                      % ((run + 1, b) + results[b][-1]), flush=True)
        print("load average: %.1f %.1f %.1f" % os.getloadavg())
        for b in binaries:
            r = results[b]
            print("%s: median %.1f s, longest ping median %.2f s (max %.2f), last second "
                  "median %.2f s (max %.2f), progress shown %d/%d" % (
                      b, statistics.median(x[0] for x in r), statistics.median(x[1] for x in r),
                      max(x[1] for x in r), statistics.median(x[2] for x in r),
                      max(x[2] for x in r), sum(x[3] for x in r), len(r)))
    finally:
        shutil.rmtree(directory, True)


if __name__ == "__main__":
    main()
