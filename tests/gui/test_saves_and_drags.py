"""Saves through symbolic links and fast drags in the real program: "Datei >
Speichern" to a link that names a file not there yet creates that file and
keeps the link; a loop of links ends in the write-error dialog and the
program goes on; a fast drag of many small motions still turns the picture,
by the whole distance of the drag."""

import math
import os
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import is_surface_colour  # noqa: E402

POLYNOMIAL = "max{0,x,y,z}"
ERROR_DIALOG = "Fehler"


def surface_file_rotation(path):
    """The polynomial text and the three rows of the view rotation that a
    surface file holds (they follow the text and the drawing box)."""
    with open(path, "rb") as f:
        data = f.read()
    (length,) = struct.unpack_from("<i", data, 0)
    text = data[4:4 + length].decode()
    values = struct.unpack_from("<9d", data, 4 + length + 12)
    (count,) = struct.unpack_from("<i", data, 4 + length + 12 + 72)
    return text, [values[0:3], values[3:6], values[6:9]], count


class SavesAndDragsTest(harness.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-links-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def assertValidSurfaceFile(self, path):
        text, rows, count = surface_file_rotation(path)
        self.assertEqual(text, POLYNOMIAL)
        self.assertGreater(count, 0)
        return rows

    def test_save_through_a_dangling_link_creates_the_file_it_names(self):
        os.mkdir(self.path("ordner"))
        link = self.path("verweis.kvd")
        os.symlink("ordner/ziel.kvd", link)  # relative: counts from the link's folder
        target = self.path("ordner", "ziel.kvd")
        s = self.start("-p" + POLYNOMIAL)
        s.stable_drawing()
        s.save_as(link)  # returns once the name leads to a file
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "ordner/ziel.kvd")
        self.assertFalse(os.path.islink(target))
        self.assertTrue(os.path.isfile(target))
        self.assertValidSurfaceFile(target)
        self.assertEqual(s.windows(ERROR_DIALOG), [])
        self.assertEqual(sorted(os.listdir(self.dir)), ["ordner", "verweis.kvd"])
        self.assertEqual(os.listdir(self.path("ordner")), ["ziel.kvd"])

        # Once more through the link, now that its file exists: replaced, still a link.
        os.truncate(target, 0)
        s.choose_file(1, harness.SAVE_DIALOG, link)
        harness.wait_until(lambda: os.path.getsize(target) > 0, 30, what="saved again")
        self.assertTrue(os.path.islink(link))
        self.assertValidSurfaceFile(target)
        self.assertEqual(os.listdir(self.path("ordner")), ["ziel.kvd"])

    def test_save_through_a_loop_of_links_shows_the_write_error_and_goes_on(self):
        first, second = self.path("a.kvd"), self.path("b.kvd")
        os.symlink("b.kvd", first)
        os.symlink("a.kvd", second)
        s = self.start("-p" + POLYNOMIAL)
        before = s.stable_drawing()
        s.choose_file(1, harness.SAVE_DIALOG, first)
        dialog = s.find_window(ERROR_DIALOG)
        s.window_screenshot(dialog).save("write_error_loop_of_links")
        # Its text (the write-error text for the chosen name) is checked by
        # the unit tests; a message dialog's label cannot be read back here.
        s.focus(dialog)
        s.key("Return")
        # The links stay as they were and nothing was created beside them.
        self.assertEqual((os.readlink(first), os.readlink(second)), ("b.kvd", "a.kvd"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.kvd", "b.kvd"])
        # The program goes on: the picture is there and a good name saves.
        self.assertTrue(s.program.running())
        self.assertLessEqual(s.drawing().difference(before), 0.005 * before.width * before.height)
        good = self.path("gut.kvd")
        s.save_as(good)
        self.assertValidSurfaceFile(good)

    def test_fast_drag_of_many_motions_turns_by_the_whole_distance(self):
        # A surface of many polygons, so that a drag step takes a while and
        # motions queue up behind it (they are merged into one step).
        s = self.start("-p" + harness.long_polynomial(24))
        before = s.stable_drawing(timeout=120)
        s.drag_in(s.drawing_window, (300, 325), (450, 325), steps=75, each_taken=False)
        turned = s.wait_for_drawing(lambda img: img.difference(before) > 5000, timeout=30,
                                    what="the picture turned")
        turned = s.stable_drawing()
        turned.save("fast_drag_turned")
        self.assertGreater(turned.count(is_surface_colour), 2000)

        path = self.path("gedreht.kvd")
        s.save_as(path, timeout=60)
        _, rows, _ = surface_file_rotation(path)
        # 150 pixels of a 900-pixel window: 30 degrees about the vertical
        # axis, which stays where it was; no motion lost, none counted twice.
        for a, b in zip(rows[1], (0, 1, 0)):
            self.assertAlmostEqual(a, b, places=6, msg=rows)
        self.assertAlmostEqual(math.degrees(math.acos(rows[0][0])), 30, delta=0.2, msg=rows)
        self.assertAlmostEqual(math.degrees(math.atan2(rows[0][2], rows[0][0])), -30,
                               delta=0.2, msg=rows)


if __name__ == "__main__":
    harness.main()
