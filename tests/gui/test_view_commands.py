"""The view commands and the two small dialogs in the real program: zoom
steps and "Einpassen", the transparency levels with the depth-buffer entry,
the axes toggle, the drawing and background colours through the GTK colour
dialog, the drawing-box dialog and the PNG-factor dialog, each reached from
the keyboard or the mouse as a user would."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import BACKGROUND, is_surface_colour  # noqa: E402

# Menus (0-based, left to right) and the entries used here.
EXTRAS, TRANSPARENZ, ZOOMEN = 1, 2, 3
BOX_ENTRY, PNG_ENTRY, COLOUR_SCHEME, AXES_ENTRY, DEPTH_ENTRY = 2, 3, 4, 5, 6
DRAW_COLOUR, BACKGROUND_COLOUR = 0, 1
ZOOM_IN = {1: 0, 10: 1, 50: 2}
ZOOM_OUT = {1: 3, 10: 4, 50: 5}
FIT_ENTRY = 6

BOX_DIALOG = "Zeichenbereich ändern"
PNG_DIALOG = "PNG-Einstellungen ändern"
COLOUR_DIALOG = "Farbe auswählen"

# Places inside the drawing-box dialog's client area (its fixed layout).
BOX_FIELDS = ((185, 27), (185, 59), (185, 91))
BOX_OK = (150, 140)
# Places inside the PNG-factor dialog's client area.
SCALE_FIELD = (224, 42)
SCALE_OK = (149, 95)


def bounding_box(image, predicate=lambda p: p != BACKGROUND):
    """(left, top, right, bottom) of the pixels for which PREDICATE holds, or None."""
    return image.bounding_box(predicate)


def is_black(rgb):
    return max(rgb) < 60


def is_green(rgb):
    return max(rgb[0], rgb[2]) <= 2 and rgb[1] > 40


class ViewCommandsTest(harness.TestCase):

    # -- helpers -------------------------------------------------------------

    def wait_for_surface(self, s, timeout=60):
        """Waits for the coloured surface (before its first frame the window
        may show anything, black for instance) and returns the settled picture."""
        s.wait_for_drawing(lambda img: img.count(is_surface_colour) >= 2000, timeout,
                           what="surface colours")
        return self.settled_drawing(s)

    def wait_for_background(self, s):
        """Waits for the first frame of an empty scene: only the background."""
        return s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, 30,
                                  what="the background")

    def settled_drawing(self, s, previous=None, timeout=15, predicate=None):
        """The drawing window's picture once it differs from PREVIOUS (if
        given), PREDICATE (if given) holds, and it has stopped changing."""
        return s.settled_drawing(previous, predicate, timeout)

    def extras_menu_picture(self, s):
        """The open "Extras" menu (captions of the axes and depth entries
        included), then the menu is closed again."""
        s.focus_edit()
        s.menu_keys("F10", "Right")
        left, top, _, _ = s.geometry(s.main_window)
        picture = s.settled(lambda: s.screenshot(left + 45, top + 30, 215, 160),
                            what="Extras menu")
        s.menu_keys("Escape", "Escape")
        return picture

    def open_dialog(self, s, entry, name):
        """Extras entry ENTRY; returns its dialog titled NAME once it has
        the focus and has taken in everything up to now."""
        s.menu(EXTRAS, entry)
        window = s.find_window(name, timeout=10)
        s.focus(window)
        s.settled(lambda: s.window_screenshot(window), what=name)
        return window

    def wait_closed(self, s, name):
        harness.wait_until(lambda: not s.windows(name), 10, what="%r hidden" % name)

    def field_text(self, s, window, place):
        """The text of the edit at PLACE, read through the selection."""
        return s.field_text(window, place)

    def set_field(self, s, window, place, text):
        s.set_field(window, place, text)

    def set_box(self, s, texts):
        window = self.open_dialog(s, BOX_ENTRY, BOX_DIALOG)
        for place, text in zip(BOX_FIELDS, texts):
            self.set_field(s, window, place, text)
        s.click_in(window, *BOX_OK)
        self.wait_closed(s, BOX_DIALOG)

    def box_fields(self, s):
        window = self.open_dialog(s, BOX_ENTRY, BOX_DIALOG)
        return window, [self.field_text(s, window, place) for place in BOX_FIELDS]

    def open_colour_dialog(self, s, entry, hex_text=None):
        """Opens a colour command's dialog and, if HEX_TEXT is given, types it
        into the custom colour editor and applies it; returns the dialog."""
        s.menu(EXTRAS, COLOUR_SCHEME, entry)
        dialog = s.find_window(COLOUR_DIALOG, timeout=10)
        s.focus(dialog)
        shown = s.settled(lambda: s.window_screenshot(dialog), what=COLOUR_DIALOG)
        if hex_text:
            s.click_in(dialog, 36, 236)  # "+": the custom colour editor
            s.settled(lambda: s.window_screenshot(dialog), previous=shown,
                      what="the custom colour editor")
            s.set_field(dialog, (290, 28), hex_text)  # its colour name field
            s.key("Return")
            s.sync_input()
        return dialog

    def close_colour_dialog(self, s, dialog, cancel=False):
        _, _, width, height = s.geometry(dialog)
        if cancel:
            s.click_in(dialog, width - 141, height - 25)
        else:
            s.click_in(dialog, width - 51, height - 25)
        self.wait_closed(s, COLOUR_DIALOG)
        s.settle()

    def choose_colour(self, s, entry, hex_text=None, cancel=False):
        """Opens a colour command's dialog; types HEX_TEXT into the custom
        colour editor (or keeps the preset) and confirms, or cancels."""
        dialog = self.open_colour_dialog(s, entry, hex_text)
        self.close_colour_dialog(s, dialog, cancel)

    # -- zoom and fit --------------------------------------------------------

    def test_zoom_steps_change_the_size_of_the_surface(self):
        s = self.start("-pmax{0,x,y,z}")
        base = self.wait_for_surface(s)
        base_count = base.count_not(BACKGROUND)
        for step in (1, 10, 50):
            s.menu(ZOOMEN, ZOOM_IN[step])
            nearer = self.settled_drawing(s, base)
            self.assertGreater(nearer.count_not(BACKGROUND), base_count, "Zoomen (+%d)" % step)
            s.menu(ZOOMEN, ZOOM_OUT[step])
            back = self.settled_drawing(s, nearer)
            self.assertEqual(back.data, base.data, "Zoomen (-%d) undoes Zoomen (+%d)" % (step, step))
            nearer.save("zoom_plus_%d" % step)
        s.menu(ZOOMEN, ZOOM_OUT[50])
        farther = self.settled_drawing(s, base)
        farther.save("zoom_minus_50")
        self.assertLess(farther.count_not(BACKGROUND), 0.75 * base_count)
        left, top, right, bottom = bounding_box(farther)
        self.assertLess(abs((left + right) / 2 - 450), 40)
        self.assertLess(abs((top + bottom) / 2 - 325), 40)

    def test_fit_with_the_start_box_changes_nothing(self):
        s = self.start("-pmax{0,x,y,z}")
        base = self.wait_for_surface(s)
        s.menu(ZOOMEN, ZOOM_OUT[10])
        self.settled_drawing(s, base)
        s.menu(ZOOMEN, FIT_ENTRY)
        fitted = self.settled_drawing(s, None)
        s.settle()
        self.assertEqual(s.drawing().data, base.data)
        self.assertEqual(fitted.data, base.data)

    def test_fit_after_a_deep_drawing_box_shows_all_of_it_small(self):
        s = self.start()
        self.wait_for_background(s)
        self.set_box(s, ("40", "40", "2000"))
        s.click_draw_button()
        near = self.wait_for_surface(s)
        near.save("fit_before")
        s.menu(ZOOMEN, FIT_ENTRY)
        fitted = self.settled_drawing(s, near)
        fitted.save("fit_after")
        box = bounding_box(fitted)
        self.assertIsNotNone(box, "the fitted surface is drawn")
        left, top, right, bottom = box
        # Zoom -7500: the 80 x 80 cross-section is a few pixels wide, in the middle.
        self.assertLess(right - left, 40)
        self.assertLess(bottom - top, 40)
        self.assertGreater(fitted.count(is_surface_colour), 10)
        self.assertLess(abs((left + right) / 2 - 450), 10)
        self.assertLess(abs((top + bottom) / 2 - 325), 10)

    # -- transparency and depth buffer --------------------------------------

    def test_half_transparency_blends_with_the_background_and_sets_the_depth_caption(self):
        s = self.start("-pmax{0,x,y,z}")
        opaque = self.wait_for_surface(s)
        depth_on_caption = self.extras_menu_picture(s)

        s.menu(TRANSPARENZ, 5)  # "Transparenz=0.5"
        half = self.settled_drawing(s, opaque)
        half.save("transparency_0_5")
        blended = checked = 0
        for y in range(5, 650, 15):
            for x in range(5, 900, 15):
                p = opaque.pixel(x, y)
                if not is_surface_colour(p):
                    continue
                checked += 1
                q = half.pixel(x, y)
                want = [(c + b) / 2 for c, b in zip(p, BACKGROUND)]
                if all(abs(a - w) <= 2 for a, w in zip(q, want)):
                    blended += 1
        self.assertGreater(checked, 500)
        self.assertGreater(blended, 0.9 * checked, "surface pixels halfway to the background")

        depth_off_caption = self.extras_menu_picture(s)
        self.assertNotEqual(depth_off_caption.data, depth_on_caption.data,
                            "the depth entry now reads 'Tiefenpuffer aktivieren'")
        # The depth entry switches the depth test on again and reads as at start.
        s.menu(EXTRAS, DEPTH_ENTRY)
        self.assertEqual(self.extras_menu_picture(s).data, depth_on_caption.data)
        s.menu(EXTRAS, DEPTH_ENTRY)
        self.assertEqual(self.extras_menu_picture(s).data, depth_off_caption.data)
        # "Transparenz=0.0": opaque with the depth test, exactly the start picture.
        s.menu(TRANSPARENZ, 0)
        again = self.settled_drawing(s, half)
        self.assertEqual(again.data, opaque.data)
        self.assertEqual(self.extras_menu_picture(s).data, depth_on_caption.data)

    # -- axes ----------------------------------------------------------------

    def test_axes_toggle_shows_black_axes_and_toggles_its_caption(self):
        s = self.start()
        empty = self.wait_for_background(s)
        hidden_caption = self.extras_menu_picture(s)

        s.menu(EXTRAS, AXES_ENTRY)
        axes = self.settled_drawing(s, empty)
        axes.save("axes_shown")
        self.assertGreater(axes.count(is_black), 300)
        self.assertEqual(axes.count(lambda p: p != BACKGROUND and not is_black(p)) <
                         axes.count(is_black), True, "the axes are black")
        left, top, right, bottom = bounding_box(axes)
        # The x axis runs to the right of the origin, the y axis upward, and
        # beyond each lies an arrowhead and a letter.
        self.assertLessEqual(left, 455)
        self.assertGreater(right, 500)
        self.assertLess(top, 300)
        shown_caption = self.extras_menu_picture(s)
        self.assertNotEqual(shown_caption.data, hidden_caption.data,
                            "the entry now reads 'Achsen verbergen'")

        s.menu(EXTRAS, AXES_ENTRY)
        again = self.settled_drawing(s, axes)
        self.assertEqual(again.data, empty.data)
        self.assertEqual(self.extras_menu_picture(s).data, hidden_caption.data)

    # -- colours -------------------------------------------------------------

    def test_background_colour_fills_the_picture_and_the_dialog_starts_at_grey(self):
        s = self.start()
        empty = self.wait_for_background(s)
        self.choose_colour(s, BACKGROUND_COLOUR, "#3366CC")
        blue = self.settled_drawing(s, empty)
        blue.save("background_blue")
        self.assertEqual(blue.count_not((0x33, 0x66, 0xCC)), 0)
        # Cancelled: nothing changes.
        self.choose_colour(s, BACKGROUND_COLOUR, "#FF0000", cancel=True)
        self.assertEqual(s.drawing().data, blue.data)
        # Confirmed as offered: the preset (204, 204, 204), whatever was chosen before.
        self.choose_colour(s, BACKGROUND_COLOUR)
        grey = self.settled_drawing(s, blue)
        self.assertEqual(grey.count_not(BACKGROUND), 0)

    def test_drawing_colour_recolours_the_surface_and_the_dialog_starts_at_violet(self):
        s = self.start("-pmax{0,x,y,z}")
        violet = self.wait_for_surface(s)
        self.choose_colour(s, DRAW_COLOUR, "#00CC00")
        green = self.settled_drawing(s, violet)
        green.save("draw_colour_green")
        surface = [green.pixel(x, y) for y in range(5, 650, 20) for x in range(5, 900, 20)
                   if green.pixel(x, y) != BACKGROUND]
        self.assertGreater(len(surface), 300)
        for r, g, b in surface:
            self.assertLessEqual(max(r, b), 2)
            self.assertGreater(g, 40)
        # A new computation takes the chosen colour as well. (Its plane z = 0
        # faces the viewer; while it computes, a frame shows only the background.)
        s.set_edit_text("max{0,x,z}")
        s.click_draw_button()
        redrawn = self.settled_drawing(
            s, green, predicate=lambda img: img.count_not(BACKGROUND) > 2000)
        redrawn.save("draw_colour_green_recomputed")
        self.assertTrue(all(max(p[0], p[2]) <= 2 for p in redrawn.pixels() if p != BACKGROUND))
        # Confirmed as offered: (153, 127, 255), nearly the start colour.
        s.set_edit_text("max{0,x,y,z}")
        s.click_draw_button()
        green_again = self.settled_drawing(
            s, redrawn, predicate=lambda img: img.count_not(BACKGROUND) > 0)
        self.choose_colour(s, DRAW_COLOUR)
        back = self.settled_drawing(s, green_again)
        self.assertEqual(len(back.data), len(violet.data))
        worst = max(abs(a - b) for a, b in zip(back.data, violet.data))
        self.assertLessEqual(worst, 2)

    def test_drawing_colour_chosen_during_a_computation_reaches_its_polygons(self):
        # Long enough that the dialog opens and closes while it computes: on
        # one core of those the tests may use, so that the program computes on
        # one cell thread, however many cores the machine has.
        cores = sorted(os.sched_getaffinity(0))
        one_core = str(cores[os.getpid() % len(cores)])
        s = self.start("-p" + harness.long_polynomial(400), prefix=("taskset", "-c", one_core))
        dialog = self.open_colour_dialog(s, DRAW_COLOUR, "#00CC00")
        # The dialog covers the top of the drawing window; its lower part
        # still shows no surface.
        self.assertEqual(s.drawing().crop(0, 250, 900, 400).count(is_surface_colour), 0,
                         "still computing")
        self.close_colour_dialog(s, dialog)
        self.assertEqual(s.drawing().count(is_surface_colour), 0, "still computing")
        picture = self.wait_for_surface(s, timeout=300)
        picture.save("draw_colour_during_computation")
        coloured = [p for p in picture.pixels() if p != BACKGROUND]
        self.assertGreater(len(coloured), 10000)
        self.assertTrue(all(is_green(p) for p in coloured))

    def test_cancelled_drawing_colour_changes_nothing(self):
        s = self.start("-pmax{0,x,y,z}")
        violet = self.wait_for_surface(s)
        self.choose_colour(s, DRAW_COLOUR, "#00CC00", cancel=True)
        self.assertEqual(s.drawing().data, violet.data)

    # -- drawing-box dialog --------------------------------------------------

    def test_drawing_box_dialog_stores_read_values_and_cuts_the_next_computation(self):
        s = self.start("-pmax{0,x,y,z}")
        default = self.wait_for_surface(s)
        default_box = bounding_box(default)

        window, texts = self.box_fields(s)
        self.assertEqual(texts, ["40", "40", "40"])
        for place, text in zip(BOX_FIELDS, (" 12", "abc", "0")):
            self.set_field(s, window, place, text)
        s.click_in(window, *BOX_OK)
        self.wait_closed(s, BOX_DIALOG)
        s.settle()
        self.assertEqual(s.drawing().data, default.data, "OK recomputes nothing")

        window, texts = self.box_fields(s)
        self.assertEqual(texts, ["12", "1", "1"])
        for place, text in zip(BOX_FIELDS, ("-5", "100000", "12 ")):
            self.set_field(s, window, place, text)
        s.click_in(window, *BOX_OK)
        self.wait_closed(s, BOX_DIALOG)

        window, texts = self.box_fields(s)
        self.assertEqual(texts, ["1", "100000", "1"])
        # The close control stores nothing.
        self.set_field(s, window, BOX_FIELDS[0], "77")
        s.close_window(window)
        self.wait_closed(s, BOX_DIALOG)
        window, texts = self.box_fields(s)
        self.assertEqual(texts, ["1", "100000", "1"])
        s.close_window(window)
        self.wait_closed(s, BOX_DIALOG)

        # The next computation is cut to the box: (12, 12, 12) is less than a
        # third of the start box (40, 40, 40) on screen.
        self.set_box(s, (" 12", " 12", " 12"))
        s.click_draw_button()
        small = self.settled_drawing(s, default)
        small.save("box_12")
        left, top, right, bottom = bounding_box(small)
        ratio = (right - left) / (default_box[2] - default_box[0])
        self.assertGreater(ratio, 0.2)
        self.assertLess(ratio, 0.4)
        self.assertLess(abs((left + right) / 2 - 450), 30)

        # (12, 1, 1): a flat strip, 12 wide on the left of the origin and 1 high.
        self.set_box(s, ("12", "abc", "-5"))
        s.click_draw_button()
        strip = self.settled_drawing(s, small)
        strip.save("box_12_1_1")
        left, top, right, bottom = bounding_box(strip)
        self.assertGreater(right - left, 50)
        self.assertLess(bottom - top, 0.4 * (right - left))

    # -- PNG-factor dialog ---------------------------------------------------

    def test_png_factor_dialog_keeps_one_to_hundred_and_shows_its_value(self):
        s = self.start()
        window = self.open_dialog(s, PNG_ENTRY, PNG_DIALOG)
        s.window_screenshot(window).save("png_dialog")
        self.assertEqual(self.field_text(s, window, SCALE_FIELD), "1")
        s.key("Down", "Down", "Page_Down")
        self.assertEqual(self.field_text(s, window, SCALE_FIELD), "1")
        s.key(*(["Page_Up"] * 12))
        self.assertEqual(self.field_text(s, window, SCALE_FIELD), "100")
        s.key("Up")
        self.assertEqual(self.field_text(s, window, SCALE_FIELD), "100")

        def store(text):
            win = self.open_dialog(s, PNG_ENTRY, PNG_DIALOG)
            self.set_field(s, win, SCALE_FIELD, text)
            s.click_in(win, *SCALE_OK)
            self.wait_closed(s, PNG_DIALOG)

        def shown():
            win = self.open_dialog(s, PNG_ENTRY, PNG_DIALOG)
            text = self.field_text(s, win, SCALE_FIELD)
            s.close_window(win)
            self.wait_closed(s, PNG_DIALOG)
            return text

        s.close_window(window)
        self.wait_closed(s, PNG_DIALOG)
        self.assertEqual(shown(), "1", "closing stored nothing")
        store("4")
        self.assertEqual(shown(), "4")
        store("150")
        self.assertEqual(shown(), "100")
        store("0")
        self.assertEqual(shown(), "1")
        store("4")
        # Typed but closed with the close control: the stored 4 stays.
        window = self.open_dialog(s, PNG_ENTRY, PNG_DIALOG)
        self.set_field(s, window, SCALE_FIELD, "7")
        s.close_window(window)
        self.wait_closed(s, PNG_DIALOG)
        self.assertEqual(shown(), "4")


if __name__ == "__main__":
    harness.main()
