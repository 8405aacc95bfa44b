"""The drawing window in the real program: the surface appears, mouse drags
turn it, exposure redraws it, and closing the window ends the program with
the farewell lines and exit code 0, also while a computation runs."""

import math
import os
import re
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import BACKGROUND, FAREWELL, is_surface_colour  # noqa: E402

# The start-up lines of the drawing window, after the usage text.
SDL_LINES = re.compile(
    r"Initalisiere SDL...\n"
    r"(Hardware|Software)-Oberfläche aktiviert...\n"
    r"(Hardware|Software)-Unterstützung aktiviert...\n")

# The plane z = 20: an 80 x 80 square in front of the data origin, facing
# the viewer. Its picture shows plainly where the front of the scene goes.
FRONT_PLANE = "-pmax{0,z-20}"


def surface_centroid(image):
    return image.centroid(is_surface_colour)


def saved_rotation(path):
    """The view rotation a surface file holds: its three rows (the images of
    the x, y and z axes). The rows follow the polynomial text and the three
    drawing-box integers."""
    with open(path, "rb") as f:
        data = f.read()
    (length,) = struct.unpack_from("<i", data, 0)
    values = struct.unpack_from("<9d", data, 4 + length + 12)
    return [values[0:3], values[3:6], values[6:9]]


def wait_for_surface(session, minimum=2000):
    """Waits until the drawing window shows at least MINIMUM surface-coloured
    pixels (before its first frame the window may show anything, e.g. black)."""
    return session.wait_for_drawing(lambda img: img.count(is_surface_colour) >= minimum,
                                    timeout=60, what="surface colours")


class DrawingWindowTest(harness.TestCase):

    def assertDrawingWindowUnfocused(self, s):
        """The state after start-up: the main window has the focus, so a
        press into the drawing window is the one that focuses it."""
        self.assertEqual(s.active_window(), s.main_window)

    def test_surface_appears_with_colours_in_the_centre(self):
        s = self.start("-pmax{0,x,y,z}")
        self.assertRegex(s.program.stdout(), SDL_LINES)
        image = wait_for_surface(s)
        image.save("view_surface")
        self.assertEqual((image.width, image.height), (900, 650))
        centre = image.crop(450 - 30, 325 - 30, 60, 60)
        self.assertGreater(centre.count(is_surface_colour), 0.9 * 60 * 60)
        # The corners are outside the drawing box's picture: background.
        for x, y in ((2, 2), (897, 2), (2, 647), (897, 647)):
            self.assertEqual(image.pixel(x, y), BACKGROUND)

    def test_drag_to_the_right_turns_the_front_to_the_right(self):
        s = self.start(FRONT_PLANE)
        before = wait_for_surface(s)
        before.save("view_front_before")
        start = surface_centroid(before)
        self.assertAlmostEqual(start[0], 449.5, delta=2)
        self.assertDrawingWindowUnfocused(s)

        # Moving the mouse without a button turns nothing.
        left, top, _, _ = s.geometry(s.drawing_window)
        for x in range(300, 700, 40):
            s.move_mouse(left + x, top + 200)
        s.settle()
        self.assertEqual(s.drawing().difference(before), 0)

        s.drag_in(s.drawing_window, (450, 325), (600, 325))  # 150 px: 30 degrees
        s.wait_for_drawing(lambda img: img.difference(before) > 1000, what="turned picture")
        after = s.settled_drawing()
        after.save("view_front_after_right")
        moved = surface_centroid(after)
        self.assertGreater(moved[0] - start[0], 8, (start, moved))
        self.assertAlmostEqual(moved[1], start[1], delta=2)

    def test_drag_downward_turns_the_front_down(self):
        s = self.start(FRONT_PLANE)
        before = wait_for_surface(s)
        start = surface_centroid(before)
        self.assertDrawingWindowUnfocused(s)
        s.drag_in(s.drawing_window, (450, 200), (450, 330))  # 130 px: 36 degrees
        s.wait_for_drawing(lambda img: img.difference(before) > 1000, what="turned picture")
        after = s.settled_drawing()
        after.save("view_front_after_down")
        moved = surface_centroid(after)
        self.assertGreater(moved[1] - start[1], 8, (start, moved))
        self.assertAlmostEqual(moved[0], start[0], delta=2)

    def test_drag_turns_the_default_surface(self):
        s = self.start("-pmax{0,x,y,z}")
        before = wait_for_surface(s)
        self.assertDrawingWindowUnfocused(s)
        s.drag_in(s.drawing_window, (450, 325), (600, 325))
        s.wait_for_drawing(lambda img: img.difference(before) > 5000, what="turned picture")

    def test_first_drag_into_the_unfocused_drawing_window_turns_and_is_saved(self):
        # The press of the only drag is the one that focuses the drawing
        # window; it must start the drag all the same.
        s = self.start("-pmax{0,x,y,z}")
        before = s.stable_drawing()
        start = surface_centroid(before)
        self.assertDrawingWindowUnfocused(s)
        s.drag_in(s.drawing_window, (450, 325), (600, 325))  # 150 px: 30 degrees
        self.assertEqual(s.active_window(), s.drawing_window)
        try:
            s.wait_for_drawing(lambda img: img.difference(before) > 5000, timeout=10,
                               what="the picture turned by the first drag")
        except harness.HarnessError:
            self.fail("the first drag did not turn the picture")
        finally:
            s.desktop_screenshot().save("view_first_drag_desktop")
        after = s.settled_drawing()
        after.save("view_first_drag")
        moved = surface_centroid(after)
        self.assertGreater(moved[0] - start[0], 8, (start, moved))

        directory = tempfile.mkdtemp(prefix="kalv-view-")
        self.addCleanup(shutil.rmtree, directory, True)
        path = os.path.join(directory, "gedreht.kvd")
        s.save_as(path)
        rows = saved_rotation(path)
        identity = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
        self.assertGreater(max(abs(a - b) for row, want in zip(rows, identity)
                               for a, b in zip(row, want)), 0.1, rows)
        # The whole drag, and only it, is in the rotation: 30 degrees about
        # the vertical axis, which stays where it was.
        for a, b in zip(rows[1], (0, 1, 0)):
            self.assertAlmostEqual(a, b, places=6, msg=rows)
        self.assertAlmostEqual(math.degrees(math.acos(rows[0][0])), 30, delta=0.5, msg=rows)

    def test_uncovered_window_is_drawn_again(self):
        s = self.start(FRONT_PLANE)
        before = wait_for_surface(s)
        left, top, _, _ = s.geometry(s.drawing_window)
        main_left, main_top, _, _ = s.geometry(s.main_window)
        # Lay the main window over the drawing window's centre, then take it away.
        s.xdotool("windowmove", s.main_window, left + 100, top + 300)
        covered = s.wait_for_drawing(lambda img: img.difference(before) > 1000, timeout=10,
                                     what="main window over the drawing")
        covered.save("view_covered")
        s.xdotool("windowmove", s.main_window, main_left, main_top)
        wait = lambda img: img.difference(before) == 0
        try:
            s.wait_for_drawing(wait, timeout=10, what="the picture drawn again")
        except harness.HarnessError:
            s.drawing().save("view_uncovered")
            raise

    def test_multisampling_request_still_opens_the_window(self):
        for samples in ("-m4", "-m64"):
            with self.subTest(samples=samples):
                s = self.start(samples, "-pmax{0,x,y,z}")
                image = wait_for_surface(s)
                centre = image.crop(450 - 30, 325 - 30, 60, 60)
                self.assertGreater(centre.count(is_surface_colour), 0.9 * 60 * 60)
                s.close_window(s.drawing_window)
                self.assertFarewellAndExitZero(s)

    def test_closing_the_drawing_window_ends_the_program(self):
        s = self.start("-pmax{0,x,y,z}")
        wait_for_surface(s)
        s.close_window(s.drawing_window)
        self.assertFarewellAndExitZero(s)
        out = s.program.stdout()
        self.assertRegex(out, SDL_LINES)
        self.assertEqual(out.count(FAREWELL), 1)

    def test_closing_the_drawing_window_during_a_long_computation(self):
        s = self.start("-p" + harness.long_polynomial(400))
        # While the computation runs, a requested frame is the bare background.
        try:
            image = s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, timeout=10,
                                       what="the background")
        except harness.HarnessError:
            s.drawing().save("view_not_background")
            raise
        image.save("view_during_computation")
        s.settle()
        self.assertTrue(s.program.running())
        self.assertEqual(s.drawing().count_not(BACKGROUND), 0)
        s.close_window(s.drawing_window)
        # The program ends at once, without waiting for the worker.
        self.assertFarewellAndExitZero(s, timeout=10)


if __name__ == "__main__":
    harness.main()
