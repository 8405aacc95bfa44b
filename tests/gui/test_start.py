"""Start-up, command line, main window and the ways out, in the real program."""

import os
import re

import harness
from harness import BACKGROUND, FAREWELL, is_surface_colour

# The usage text as the program prints it, shared with the unit test.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                       "usage.txt"), encoding="utf-8") as _usage:
    USAGE = _usage.read()
SDL_LINES = re.compile(
    r"Initalisiere SDL\.\.\.\n"
    r"(Hardware|Software)-Oberfläche aktiviert\.\.\.\n"
    r"(Hardware|Software)-Unterstützung aktiviert\.\.\.\n")

DEFAULT_POLYNOMIAL = "max{0,x,y,z}"


def centre(image, width=300, height=200):
    return image.crop((image.width - width) // 2, (image.height - height) // 2, width, height)


class StartWithoutArguments(harness.TestCase):
    def test_usage_text_sdl_lines_windows_and_background(self):
        s = self.start()
        s.program.wait_for_output("-Unterstützung aktiviert...\n")
        out = s.program.stdout()
        self.assertTrue(out.startswith(USAGE), out)
        self.assertRegex(out[len(USAGE):], "^" + SDL_LINES.pattern + "$")

        self.assertEqual(s.window_name(s.main_window), "Kalvendor")
        # The program puts the main window's frame at (30, 30).
        self.assertEqual(s.frame_geometry(s.main_window)[:2], (30, 30))
        self.assertEqual(s.geometry(s.main_window)[2:], (900, 58))
        self.assertEqual(s.geometry(s.drawing_window)[2:], (900, 650))

        # Before its first frame the window may show black.
        image = s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0,
                                   what="the background")
        image.save("no_arguments_drawing")
        s.window_screenshot(s.main_window).save("no_arguments_main_window")
        self.assertEqual(image.count_not(BACKGROUND), 0)

    def test_edit_line_is_focused_with_default_polynomial(self):
        s = self.start()
        # No click: the keys go to the focused control of the main window.
        s.focus(s.main_window)
        self.assertEqual(s.selected_text(), DEFAULT_POLYNOMIAL)
        s.key("End", "Return")
        image = s.wait_for_surface()
        self.assertGreater(centre(image).count(is_surface_colour), 30000)


class MainWindowSize(harness.TestCase):
    def test_main_window_cannot_be_resized(self):
        s = self.start()
        self.assertEqual(s.geometry(s.main_window)[2:], (900, 58))
        hints = s.server.run(["xprop", "-id", str(s.main_window), "WM_NORMAL_HINTS"])
        self.assertIn("minimum size: 900 by 58", hints)
        self.assertIn("maximum size: 900 by 58", hints)
        s.xdotool("windowsize", s.main_window, 1200, 200)
        # The window manager takes the requests in order: once the move asked
        # for after the resize is done, the resize has been dealt with too.
        left, top, _, _ = s.frame_geometry(s.main_window)
        s.xdotool("windowmove", s.main_window, left + 20, top + 10)
        harness.wait_until(lambda: s.frame_geometry(s.main_window)[:2] != (left, top), 10,
                           what="the main window moved")
        s.settle()
        self.assertEqual(s.geometry(s.main_window)[2:], (900, 58))
        s.window_screenshot(s.main_window).save("main_window_after_resize")


class StartFailures(harness.TestCase):
    def test_old_opengl_ends_with_the_version_message(self):
        s = self.start(wait_for_windows=False, env={"MESA_GL_VERSION_OVERRIDE": "1.1"})
        self.assertFarewellAndExitZero(s)
        out = s.program.stdout()
        self.assertTrue(out.startswith(USAGE), out)
        rest = out[len(USAGE):]
        match = SDL_LINES.match(rest)
        self.assertIsNotNone(match, rest)
        self.assertRegex(rest[match.end():],
                         r"^Sie verwenden OpenGL-Version 1\.1[^\n]*\. Um Morvaplex ausführen zu "
                         r"können wird OpenGL-Version 1\.2 oder höher benötigt!\n" + FAREWELL + "$")

    def test_unreadable_file_parameter_is_reported_and_start_up_goes_on(self):
        # "-m8" repeats an option, so it is the file parameter.
        s = self.start("-m4", "-m8", wait_for_windows=False)
        dialog = s.find_window("Fehler")
        self.assertEqual(s.windows(harness.DRAWING_WINDOW), [])  # reported before it opens
        s.window_screenshot(dialog).save("unreadable_file_dialog")
        s.focus(dialog)
        s.key("Return")
        s.drawing_window = s.find_window(harness.DRAWING_WINDOW)
        s.main_window = s.find_window(harness.MAIN_WINDOW)
        self.assertEqual(s.geometry(s.drawing_window)[2:], (900, 650))
        self.assertTrue(s.program.running())


class PolynomialOption(harness.TestCase):
    def test_p_option_draws_the_surface(self):
        s = self.start("-p" + DEFAULT_POLYNOMIAL)
        image = s.stable_drawing()
        image.save("p_option")
        self.assertGreater(centre(image).count(is_surface_colour), 30000)
        self.assertEqual(s.edit_text(), DEFAULT_POLYNOMIAL)

    def test_empty_p_option_empties_the_edit_line(self):
        s = self.start("-p")
        # The first frames are drawn (before them the window may be black)
        # and the ones after them still show only the background.
        s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, what="the background")
        s.settle()
        self.assertEqual(s.drawing().count_not(BACKGROUND), 0)
        self.assertIn(s.edit_text(), ("", None))


class DrawCommand(harness.TestCase):
    def test_enter_and_button_redraw(self):
        s = self.start("-p" + DEFAULT_POLYNOMIAL)
        first = s.stable_drawing()

        s.set_edit_text("max{0,x,y,z,x+y}")
        s.press_enter_in_edit()
        second = s.wait_for_drawing(
            lambda img: img.count_not(BACKGROUND) > 2000 and img.difference(first) > 5000,
            what="the drawing after Enter")
        second = s.stable_drawing()
        second.save("after_enter")
        # The carriage return did not reach the edit line.
        self.assertEqual(s.edit_text(), "max{0,x,y,z,x+y}")

        s.set_edit_text("max{0,x,y,z,y+z}")
        s.click_draw_button()
        third = s.wait_for_drawing(
            lambda img: img.count_not(BACKGROUND) > 2000 and img.difference(second) > 5000,
            what="the drawing after Zeichne")
        third.save("after_button")

    def test_random_entries_fill_the_edit_line_and_draw(self):
        s = self.start()
        for index, name in ((0, "degree2"), (1, "degree3")):
            with self.subTest(name):
                before = s.edit_text()
                s.menu(1, index)
                image = s.stable_drawing()
                image.save("random_" + name)
                text = s.edit_text()
                self.assertRegex(text, r"^max\{.*\}$")
                self.assertNotEqual(text, before)
                # The text parses back to the same surface: drawing it again
                # gives the same picture. The picture is turned first, so that
                # the new computation (which starts unturned) is seen to end.
                s.drag_in(s.drawing_window, (450, 325), (530, 325))
                s.wait_for_drawing(lambda img: img.difference(image) > 1000,
                                   what="the turned picture")
                s.click_draw_button()
                try:
                    s.wait_for_drawing(lambda img: img.difference(image) == 0,
                                       what="the same picture drawn again")
                except harness.HarnessError:
                    s.drawing().save("random_%s_again" % name)
                    raise
                again = s.stable_drawing()
                self.assertEqual(again.difference(image), 0)


class DrawingWindowSize(harness.TestCase):
    def test_width_and_height_options(self):
        cases = [(("-w640", "-h480"), (640, 480)), (("-w0",), (900, 650)),
                 (("-wabc",), (900, 650)), (("-w-5", "-h0"), (900, 650)),
                 (("-h$200",), (900, 512))]
        for args, size in cases:
            with self.subTest(args=args):
                s = self.start(*args)
                self.assertEqual(s.geometry(s.drawing_window)[2:], size)
                self.assertEqual(s.geometry(s.main_window)[2:], (900, 58))
                s.close()


class WaysOut(harness.TestCase):
    def test_closing_the_main_window(self):
        s = self.start()
        s.close_window(s.main_window)
        self.assertFarewellAndExitZero(s)

    def test_programm_beenden(self):
        s = self.start()
        s.menu(0, 2)
        self.assertFarewellAndExitZero(s)

    def test_programm_beenden_during_a_long_computation(self):
        s = self.start("-p" + harness.long_polynomial(400))
        # Still computing: the frames show only the background.
        s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, what="the background")
        s.settle()
        self.assertTrue(s.program.running())
        self.assertEqual(s.drawing().count_not(BACKGROUND), 0)
        s.menu(0, 2)
        self.assertFarewellAndExitZero(s, timeout=15)

    def test_closing_the_main_window_during_a_long_computation(self):
        s = self.start("-p" + harness.long_polynomial(400))
        s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, what="the background")
        s.settle()
        self.assertTrue(s.program.running())
        self.assertEqual(s.drawing().count_not(BACKGROUND), 0)
        s.close_window(s.main_window)
        self.assertFarewellAndExitZero(s, timeout=15)


if __name__ == "__main__":
    harness.main()
