"""Polygon text files that used to make the program unusable, named on the
command line: a log file of a million lines "1" shows a small number of
value dialogs, then the read-error dialog, applies nothing of the file and
leaves the program usable; a dialog that quotes a long line without blanks
wraps it; a stack of parallel squares crossed by triangles,
whose full ordering tree would take minutes, shows its surface and turns
under a drag."""

import os
import random
import shutil
import tempfile

import harness
from harness import BACKGROUND, DRAWING_WINDOW, is_surface_colour

ERROR_DIALOG = "Fehler"
POLYNOMIAL = "max{0,x,y,z}"
# Value dialogs shown for one file at most; the next problem ends the load.
VALUE_DIALOGS = 20
LINES = 1000000
# Wider than this an error dialog would not fit a 1024 pixel wide screen.
MAX_DIALOG_WIDTH = 800


class HostileTextFileTest(harness.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-hostile-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_a_million_lines_of_one_show_the_capped_dialogs_then_the_read_error(self):
        path = os.path.join(self.dir, "protokoll.txt")
        with open(path, "w") as f:
            f.write("1\n" * LINES)
        s = self.start(path, wait_for_windows=False)

        # Each dialog is closed as it comes; the load ends when the main
        # window shows (the command-line load runs before it).
        shots = []
        while True:
            found = harness.wait_until(
                lambda: ("dialog", s.windows(ERROR_DIALOG)) if s.windows(ERROR_DIALOG)
                else ("main", True) if s.windows(harness.MAIN_WINDOW) else None,
                60, what="next dialog or the main window")
            if found[0] == "main":
                break
            self.assertLessEqual(len(shots), VALUE_DIALOGS, "more dialogs than the cap")
            dialog = s.find_window(ERROR_DIALOG, timeout=10)
            shots.append(s.window_screenshot(dialog))
            s.focus(dialog)
            s.key("Return")
            harness.wait_until(lambda: dialog not in s.windows(ERROR_DIALOG), 10,
                               what="dialog %d closed" % len(shots))

        self.assertEqual(len(shots), VALUE_DIALOGS + 1)
        shots[0].save("count_dialog")
        shots[-1].save("read_error_dialog")
        # The value dialogs all quote the same line "1"; the last one is the
        # read-error dialog with another text.
        for shot in shots[1:VALUE_DIALOGS]:
            self.assertEqual((shot.width, shot.height), (shots[0].width, shots[0].height))
            self.assertEqual(shot.difference(shots[0]), 0)
        last = shots[-1]
        self.assertTrue((last.width, last.height) != (shots[0].width, shots[0].height)
                        or last.difference(shots[0]) > 0)

        s.main_window = s.find_window(harness.MAIN_WINDOW)
        s.drawing_window = s.find_window(DRAWING_WINDOW)
        self.assertTrue(s.program.running())
        self.assertEqual(s.windows(ERROR_DIALOG), [])
        # Nothing of the file was applied: the drawing window shows no surface.
        s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, what="empty drawing")
        # The program goes on: a computation still works.
        s.set_edit_text(POLYNOMIAL)
        s.press_enter_in_edit()
        image = s.stable_drawing()
        self.assertGreater(image.count(is_surface_colour), 2000)
        self.assertEqual(s.windows(ERROR_DIALOG), [])

    def test_a_long_line_without_blanks_wraps_in_its_dialog(self):
        # The dialog quotes the line's first 200 characters, which hold no
        # blank: they wrap at any character instead of making the dialog wider
        # than a small screen.
        path = os.path.join(self.dir, "zahlen.txt")
        with open(path, "w") as f:
            f.write("1.5" + "0" * 400 + "\n")
        s = self.start(path, wait_for_windows=False)
        dialog = s.find_window(ERROR_DIALOG, timeout=60)
        shot = s.window_screenshot(dialog)
        shot.save("long_line_dialog")
        self.assertLessEqual(shot.width, MAX_DIALOG_WIDTH)
        # Wrapped, not cut: the text takes several lines.
        self.assertGreater(shot.height, 150)
        s.focus(dialog)
        s.key("Return")
        harness.wait_until(lambda: s.windows(harness.MAIN_WINDOW), 30, what="the main window")

    def test_stacked_squares_crossed_by_triangles_show_and_turn(self):
        # 20000 parallel squares 0.002 apart, each in front of the one before,
        # and 1000 upright triangles through all of them.
        path = os.path.join(self.dir, "stapel.txt")
        rng = random.Random(5)
        with open(path, "w") as f:
            for k in range(20000):
                z = -20 + 0.002 * k
                f.write("4; <-20; -20; %.4f>; <20; -20; %.4f>; <20; 20; %.4f>; <-20; 20; %.4f>;"
                        " 0.6; 0.5; 1\n" % (z, z, z, z))
            for _ in range(1000):
                x, y = rng.uniform(-20, 20), rng.uniform(-20, 20)
                f.write("3; <%.4f; %.4f; -25>; <%.4f; %.4f; -25>; <%.4f; %.4f; 25>; 0.6; 0.5; 1\n"
                        % (x, y, rng.uniform(-20, 20), rng.uniform(-20, 20), x, y))
        s = self.start(path)
        before = s.wait_for_drawing(lambda img: img.count(is_surface_colour) > 20000,
                                    timeout=120, what="the stack drawn")
        before = s.stable_drawing()
        before.save("stack_drawn")
        s.drag_in(s.drawing_window, (450, 325), (600, 325), steps=5)
        turned = s.settled_drawing(previous=before, timeout=120)
        turned.save("stack_turned")
        self.assertGreater(turned.difference(before), 5000)
        self.assertGreater(turned.count(is_surface_colour), 20000)
        self.assertEqual(s.windows(ERROR_DIALOG), [])


if __name__ == "__main__":
    harness.main()
