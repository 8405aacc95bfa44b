"""The exports of the "Datei > Speichern" command in the real program: PNG
(also enlarged and at an odd window width), SVG and POV-Ray, each checked
with the reader that a user would open it with."""

import os
import shutil
import subprocess
import tempfile

import harness

POLYNOMIAL = "-pmax{0,x,y,z}"
PNG_DIALOG = "PNG-Einstellungen ändern"
PROGRESS_WINDOW = "Speichern"


def decode(path, size=None):
    """The pixels of an image file, optionally box-filtered down to SIZE."""
    argv = ["convert", path]
    if size:
        argv += ["-filter", "box", "-resize", "%dx%d!" % size]
    argv += ["-depth", "8", "ppm:-"]
    out = subprocess.run(argv, stdout=subprocess.PIPE, check=True, timeout=120).stdout
    return harness._parse_ppm(out, 0, 0)


def png_size(path):
    """(width, height) from a PNG file's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def max_channel_difference(a, b):
    """The largest difference of one channel between two images of equal size."""
    assert (a.width, a.height) == (b.width, b.height)
    return max(abs(x - y) for x, y in zip(a.data, b.data))


def surface_agreement(a, b):
    """The share of pixels that both images classify alike as surface or not."""
    same = sum(1 for p, q in zip(a.pixels(), b.pixels())
               if harness.is_surface_colour(p) == harness.is_surface_colour(q))
    return same / (a.width * a.height)


class ExportTest(harness.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-exports-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def save_as(self, session, path, timeout=120):
        """Datei > Speichern, the file name typed into the save dialog."""
        session.save_as(path, timeout)

    def set_png_factor(self, session, factor):
        """Extras > PNG-Einstellungen ändern: factor typed, OK."""
        session.menu(1, 3)
        dialog = session.find_window(PNG_DIALOG)
        session.focus(dialog)
        session.set_field(dialog, (224, 42), str(factor))  # the factor field
        session.window_screenshot(dialog).save("png_factor_%d" % factor)
        session.click_in(dialog, 149, 95)  # OK
        harness.wait_until(lambda: not session.windows(PNG_DIALOG), 10,
                           what="PNG dialog closed")

    def start_with_surface(self, *args):
        session = self.start(POLYNOMIAL, *args)
        session.stable_drawing()
        return session

    def export_png_like_screen(self, session, name):
        """Exports at the current factor and returns (screen, png)."""
        screen = session.drawing()
        screen.save(name + "-screen")
        path = self.path(name + ".png")
        self.save_as(session, path)
        check = subprocess.run(["pngcheck", path], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        self.assertEqual(check.returncode, 0, check.stdout.decode())
        return screen, decode(path), path

    # -- PNG ---------------------------------------------------------------

    def test_factor_one_png_is_the_drawing_window(self):
        session = self.start_with_surface()
        screen, png, _ = self.export_png_like_screen(session, "factor1")
        self.assertEqual((png.width, png.height), (900, 650))
        self.assertLessEqual(max_channel_difference(screen, png), 1)
        # After the export the window shows the normal view again.
        session.wait_for_drawing(lambda img: max_channel_difference(img, screen) <= 1,
                                 what="the normal view again")
        session.settle()
        self.assertLessEqual(max_channel_difference(session.drawing(), screen), 1)

    def test_odd_width_has_no_skew(self):
        session = self.start_with_surface("-w801")
        screen, png, _ = self.export_png_like_screen(session, "width801")
        self.assertEqual((png.width, png.height), (801, 650))
        self.assertLessEqual(max_channel_difference(screen, png), 1)

    def test_transparency_appears_as_on_screen(self):
        session = self.start_with_surface()
        opaque = session.drawing()
        session.menu(2, 5)  # Transparenz=0.5
        session.wait_for_drawing(
            lambda img: max_channel_difference(img, opaque) > 10, what="transparent view")
        session.settled_drawing()
        screen, png, _ = self.export_png_like_screen(session, "transparent")
        self.assertGreater(max_channel_difference(screen, opaque), 10)
        self.assertLessEqual(max_channel_difference(screen, png), 1)

    def test_factor_three_enlarges_tile_by_tile(self):
        session = self.start_with_surface()
        small, small_png, _ = self.export_png_like_screen(session, "factor1-for3")
        self.set_png_factor(session, 3)
        path = self.path("factor3.png")
        self.save_as(session, path)
        check = subprocess.run(["pngcheck", path], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        self.assertEqual(check.returncode, 0, check.stdout.decode())
        big = decode(path)
        self.assertEqual((big.width, big.height), (2700, 1950))
        # The whole picture, shrunk three times, is the factor-1 picture.
        shrunk = decode(path, (900, 650))
        self.assertGreater(surface_agreement(shrunk, small_png), 0.99)
        # The bottom-left tile is the bottom-left third of the view enlarged.
        tile = big.crop(0, 1300, 900, 650)
        tile.save("factor3-bottom-left")
        tile_path = os.path.join(self.dir, "tile.ppm")
        with open(tile_path, "wb") as f:
            f.write(b"P6\n900 650\n255\n" + tile.data)
        tile_shrunk = decode(tile_path, (300, 216))
        corner = small_png.crop(0, 650 - 216, 300, 216)
        self.assertGreater(surface_agreement(tile_shrunk, corner), 0.97)
        self.assertGreater(tile.count(harness.is_surface_colour), 1000)

    def test_long_export_keeps_the_windows_answering(self):
        session = self.start_with_surface()
        self.set_png_factor(session, 40)
        path = self.path("factor40.png")
        session.choose_file(1, harness.SAVE_DIALOG, path)
        # After about a second the progress window shows; until the file is
        # in place both windows answer the window manager's pings, and the
        # progress bar grows.
        progress = session.find_window(PROGRESS_WINDOW, timeout=120)
        answered, bars = 0, []
        while not os.path.exists(path):
            session.ping(session.main_window)
            session.ping(session.drawing_window)
            answered += 1
            try:
                shot = session.window_screenshot(progress)
            except harness.HarnessError:  # the window has just gone
                continue
            if not bars or shot.difference(bars[-1]) > 0:
                bars.append(shot)
        self.assertGreaterEqual(answered, 3)
        self.assertGreaterEqual(len(bars), 2, "the progress bar did not move")
        bars[0].save("progress-first")
        bars[-1].save("progress-last")
        harness.wait_until(lambda: not session.windows(PROGRESS_WINDOW), 30,
                           what="progress window closed")
        check = subprocess.run(["pngcheck", path], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        self.assertEqual(check.returncode, 0, check.stdout.decode())
        self.assertEqual(png_size(path), (36000, 26000))
        # The drawing window shows the normal view again.
        session.stable_drawing()

    # -- SVG and POV-Ray ---------------------------------------------------

    def test_svg_and_pov_scene_are_read_by_their_tools(self):
        session = self.start_with_surface()
        svg = self.path("surface.svg")
        self.save_as(session, svg)
        lint = subprocess.run(["xmllint", "--noout", "--nonet", svg],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual(lint.returncode, 0, lint.stdout.decode())
        rendered = self.path("surface-svg.png")
        subprocess.run(["rsvg-convert", "-b", "#cccccc", "-o", rendered, svg], check=True,
                       timeout=60)
        picture = decode(rendered)
        picture.save("surface-svg")
        self.assertEqual((picture.width, picture.height), (900, 650))
        screen = session.drawing()
        self.assertGreater(picture.count(harness.is_surface_colour), 2000)
        self.assertGreater(surface_agreement(picture, screen), 0.97)

        pov = self.path("surface.pov")
        self.save_as(session, pov)
        with open(pov) as f:
            text = f.read()
        self.assertIn("polygon {", text)
        out = self.path("surface-pov.png")
        render = subprocess.run(
            ["povray", "+I" + pov, "+O" + out, "+W160", "+H120", "-D", "+FN", "-V",
             "+L" + self.dir], cwd=self.dir, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, timeout=300)
        log = render.stdout.decode("utf-8", "replace")
        self.assertEqual(render.returncode, 0, log)
        self.assertNotIn("Parse Error", log)
        self.assertTrue(os.path.exists(out), log)
        decode(out).save("surface-pov")


if __name__ == "__main__":
    harness.main()
