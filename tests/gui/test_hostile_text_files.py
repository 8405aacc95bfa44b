"""A polygon text file that is no polygon list (a log file of a million
lines "1") named on the command line: the program shows a small number of
value dialogs, then the read-error dialog, applies nothing of the file and
stays usable."""

import os
import shutil
import tempfile

import harness
from harness import BACKGROUND, DRAWING_WINDOW, is_surface_colour

ERROR_DIALOG = "Fehler"
POLYNOMIAL = "max{0,x,y,z}"
# Value dialogs shown for one file at most; the next problem ends the load.
VALUE_DIALOGS = 20
LINES = 1000000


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


if __name__ == "__main__":
    harness.main()
