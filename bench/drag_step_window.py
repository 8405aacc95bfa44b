#!/usr/bin/env python3
"""The drag step in the real window: the time from one mouse motion in the
drawing window to the first changed frame on the screen, on the surface of
the real-window tests' long polynomial (tests/gui/harness.py). A measurement
to run and read, not a test.

Run: drag_step_window.py [--binary=PATH] [--n=N] [--steps=K] [--pixels=P]
(defaults: the program of build/release, N = 88, 15 steps of 4 pixels; the
program's own build and the tree's state are what they are after the
computation, so the steps show the drag a user makes right after it).

Each step: the picture before, then one motion of P pixels to the right with
the button held, then screenshots until the picture differs from the one
before. The time of one xdotool motion alone (its start-up) is printed too,
as it is part of every figure."""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
import harness  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "release", "app",
                                                         "Kalvendor"))
    parser.add_argument("--n", type=int, default=88)
    parser.add_argument("--steps", type=int, default=15)
    parser.add_argument("--pixels", type=int, default=4)
    args = parser.parse_args()
    harness.KALVENDOR = os.path.abspath(args.binary)

    with harness.Session(["-p" + harness.long_polynomial(args.n)]) as s:
        start = time.monotonic()
        before = s.stable_drawing(timeout=300)
        print("n = %d: surface shown and settled %.1f s after the windows" %
              (args.n, time.monotonic() - start))
        left, top, width, height = s.geometry(s.drawing_window)
        x, y = width // 3, height // 2
        s.move_mouse(left + x, top + y)
        s.xdotool("mousedown", 1)
        s.ping(s.drawing_window)
        s.settle()
        before = s.settled_drawing()
        # The cost of one motion command alone, a pixel back and forth outside
        # the step's count: part of every figure below.
        tool = []
        for _ in range(5):
            t0 = time.monotonic()
            s.xdotool("mousemove", left + x, top + y + 1)
            tool.append(time.monotonic() - t0)
            s.xdotool("mousemove", left + x, top + y)
        s.settle()
        before = s.settled_drawing()
        times = []
        for step in range(args.steps):
            x += args.pixels
            t0 = time.monotonic()
            s.xdotool("mousemove", left + x, top + y)
            while True:
                now = s.drawing()
                if now.data != before.data:
                    break
                if time.monotonic() - t0 > 60:
                    raise harness.HarnessError("no changed frame within 60 s")
            times.append(time.monotonic() - t0)
            before = s.settled_drawing()
        s.xdotool("mouseup", 1)
        shot = time.monotonic()
        s.drawing()
        shot = time.monotonic() - shot
        print("motion to changed frame over %d steps of %d pixels: median %.3f s, min %.3f s, "
              "max %.3f s" % (args.steps, args.pixels, statistics.median(times), min(times),
                               max(times)))
        print("  each: " + " ".join("%.3f" % t for t in times))
        print("  of which one xdotool motion takes %.3f s (median) and one screenshot %.3f s" %
              (statistics.median(tool), shot))


if __name__ == "__main__":
    main()
