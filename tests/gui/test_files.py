"""Loading and saving in the real program: "Datei > Speichern" as surface
file and polygon text file through the file dialog, the same picture after
starting with the saved file, "Datei > Laden" through the open dialog, a
command-line file that cannot be read (with its reason on stderr), a name
of 250 bytes, and a writable file in a directory that may not be written
(saved by an ordinary user)."""

import os
import pwd
import re
import shutil
import stat
import struct
import tempfile

import harness
from harness import BACKGROUND, DRAWING_WINDOW, is_surface_colour

POLYNOMIAL = "max{0,x,y,z}"
SAVE_DIALOG = harness.SAVE_DIALOG
OPEN_DIALOG = harness.OPEN_DIALOG
ERROR_DIALOG = "Fehler"
UNKNOWN = " *** unbekannt ***"
NUMBER = r"-?\d+\.\d{16}"
TEXT_LINE = re.compile(r"^(\d+); (<%s; %s; %s>; )+%s; %s; %s$" % ((NUMBER,) * 6))


class FileTest(harness.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-files-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def save_as(self, session, path):
        session.save_as(path)

    def assertSamePicture(self, a, b, share=0.005):
        """At most SHARE of the pixels differ (the ordering tree of a loaded
        surface may cut differently, which moves single edge pixels)."""
        self.assertLessEqual(a.difference(b), share * a.width * a.height)

    def assertStderrLine(self, session, pattern):
        """Standard error gets a whole line that matches PATTERN (the program
        prints it before it shows its dialog)."""
        line = re.compile("^%s$" % pattern, re.M)
        harness.wait_until(lambda: line.search(session.program.stderr()), 10,
                           what="the reason line on stderr")
        self.assertRegex(session.program.stderr(), line)

    def test_saved_files_show_the_same_picture_when_started_with(self):
        s = self.start("-p" + POLYNOMIAL)
        first = s.stable_drawing()
        # Turned by a drag: the file carries the turned polygons and rotation.
        s.drag_in(s.drawing_window, (450, 325), (530, 370))
        s.wait_for_drawing(lambda img: img.difference(first) > 1000, what="turned surface")
        computed = s.stable_drawing()
        computed.save("computed")
        kvd = self.path("flaeche.kvd")
        txt = self.path("flaeche.txt")
        self.save_as(s, kvd)
        self.save_as(s, txt)
        s.menu(1, 5)  # Extras > Achsen zeigen
        with_axes = s.wait_for_drawing(lambda img: img.difference(computed) > 100,
                                       what="axes")
        with_axes = s.stable_drawing()
        with_axes.save("computed_axes")
        # A typed name without extension gets ".kvd".
        s.choose_file(1, SAVE_DIALOG, self.path("ohne"))
        harness.wait_until(lambda: os.path.exists(self.path("ohne.kvd")), 10,
                           what="ohne.kvd")
        s.close()

        with open(kvd, "rb") as f:
            data = f.read()
        self.assertEqual(data[:16], struct.pack("<i", 12) + POLYNOMIAL.encode())
        self.assertEqual(struct.unpack("<3i", data[16:28]), (40, 40, 40))
        count = struct.unpack("<i", data[100:104])[0]
        self.assertGreater(count, 0)
        with open(self.path("ohne.kvd"), "rb") as f:
            self.assertEqual(f.read(), data)
        with open(txt) as f:
            lines = f.read().split("\n")
        self.assertEqual(lines[-1], "")
        self.assertEqual(len(lines) - 1, count)
        for line in lines[:-1]:
            self.assertRegex(line, TEXT_LINE)

        for name, edit in ((kvd, POLYNOMIAL), (txt, UNKNOWN)):
            with self.subTest(os.path.basename(name)):
                s = self.start(name)
                loaded = s.stable_drawing()
                loaded.save("started_with_" + os.path.basename(name))
                self.assertSamePicture(loaded, computed)
                self.assertEqual(s.edit_text(), edit)
                if name == kvd:
                    # The stored rotation turns the axes as they stood.
                    s.menu(1, 5)
                    s.wait_for_drawing(lambda img: img.difference(loaded) > 100, what="axes")
                    axes = s.stable_drawing()
                    axes.save("started_with_kvd_axes")
                    self.assertSamePicture(axes, with_axes)
                s.close()

    def test_load_through_the_open_dialog(self):
        s = self.start("-p" + POLYNOMIAL)
        computed = s.stable_drawing()
        kvd = self.path("geladen.kvd")
        self.save_as(s, kvd)
        s.close()

        s = self.start()
        # The first frame (before it the window may show black) is empty.
        s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, what="the background")
        s.set_edit_text("max{x,y}")
        s.choose_file(0, OPEN_DIALOG, kvd)
        loaded = s.stable_drawing()
        self.assertSamePicture(loaded, computed)
        self.assertEqual(s.edit_text(), POLYNOMIAL)

    def test_unreadable_command_line_file_shows_the_read_error_and_goes_on(self):
        missing = self.path("fehlt.kvd")
        s = self.start(missing, wait_for_windows=False)
        dialog = s.find_window(ERROR_DIALOG)
        # The load runs before the drawing window opens.
        self.assertEqual(s.windows(DRAWING_WINDOW), [])
        s.window_screenshot(dialog).save("read_error_dialog")
        # Beside the dialog, one line on stderr says why.
        self.assertStderrLine(s, r"Kalvendor: stat\(%s\): .+" % re.escape(missing))
        s.focus(dialog)
        s.key("Return")
        harness.wait_until(lambda: not s.windows(ERROR_DIALOG), 10, what="dialog closed")
        s.main_window = s.find_window(harness.MAIN_WINDOW)
        s.drawing_window = s.find_window(DRAWING_WINDOW)
        s.wait_for_drawing(lambda img: img.count_not(BACKGROUND) == 0, what="the background")
        s.settle()
        self.assertTrue(s.program.running())
        self.assertEqual(s.drawing().count_not(BACKGROUND), 0)
        # The program goes on: a computation still works.
        s.set_edit_text(POLYNOMIAL)
        s.press_enter_in_edit()
        image = s.stable_drawing()
        self.assertGreater(image.count(is_surface_colour), 2000)

    def test_a_pipe_on_the_command_line_is_refused_at_once(self):
        fifo = self.path("rohr.kvd")
        os.mkfifo(fifo)
        s = self.start(fifo, wait_for_windows=False)
        dialog = s.find_window(ERROR_DIALOG, timeout=20)
        self.assertStderrLine(s, r"Kalvendor: %s: keine reguläre Datei" % re.escape(fifo))
        s.focus(dialog)
        s.key("Return")
        s.main_window = s.find_window(harness.MAIN_WINDOW)
        s.drawing_window = s.find_window(DRAWING_WINDOW)
        self.assertEqual(s.edit_text(), POLYNOMIAL)

    def assertSurfaceFileOf(self, path, polynomial):
        with open(path, "rb") as f:
            data = f.read()
        text = polynomial.encode()
        self.assertEqual(data[:4 + len(text)], struct.pack("<i", len(text)) + text)
        self.assertGreater(struct.unpack("<i", data[88 + len(text):92 + len(text)])[0], 0)

    def test_save_under_a_name_of_250_bytes(self):
        s = self.start("-p" + POLYNOMIAL)
        s.stable_drawing()
        path = self.path("n" * 246 + ".kvd")
        self.assertEqual(len(os.path.basename(path)), 250)
        self.save_as(s, path)
        self.assertSurfaceFileOf(path, POLYNOMIAL)
        # Once more over the file now there, and nothing else is left beside it.
        os.truncate(path, 0)
        s.choose_file(1, SAVE_DIALOG, path)
        harness.wait_until(lambda: os.path.getsize(path) > 0, 30, what="saved again")
        self.assertSurfaceFileOf(path, POLYNOMIAL)
        self.assertEqual(s.windows(ERROR_DIALOG), [])
        self.assertEqual(os.listdir(self.dir), [os.path.basename(path)])

    def test_writable_file_in_a_read_only_directory_is_saved_by_an_ordinary_user(self):
        if os.geteuid() != 0 or not shutil.which("runuser"):
            self.skipTest("needs root and runuser to run the program as another user")
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("no user nobody")
        os.chmod(self.dir, 0o755)
        home = self.path("home")
        os.mkdir(home)
        os.chown(home, nobody.pw_uid, nobody.pw_gid)
        folder = self.path("nur-lesen")
        os.mkdir(folder)
        target = os.path.join(folder, "frei.kvd")
        with open(target, "wb") as f:
            f.write(b"old contents")
        os.chmod(target, 0o666)
        os.chmod(folder, 0o555)
        self.addCleanup(os.chmod, folder, 0o755)
        s = self.start("-p" + POLYNOMIAL, env={"HOME": home},
                       prefix=["runuser", "-u", "nobody", "--", "env", "HOME=" + home])
        s.stable_drawing()
        s.choose_file(1, SAVE_DIALOG, target)
        harness.wait_until(lambda: os.path.getsize(target) > len(b"old contents"), 30,
                           what="file written in place")
        s.settle()
        self.assertEqual(s.windows(ERROR_DIALOG), [])
        self.assertSurfaceFileOf(target, POLYNOMIAL)
        # Written in place: still root's file with its mode, nothing beside it.
        info = os.stat(target)
        self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (0, 0o666))
        self.assertEqual(os.listdir(folder), ["frei.kvd"])
        # A new name there cannot be made: the write-error dialog says so.
        s.choose_file(1, SAVE_DIALOG, os.path.join(folder, "neu.kvd"))
        dialog = s.find_window(ERROR_DIALOG)
        s.window_screenshot(dialog).save("write_error_read_only_directory")
        self.assertFalse(os.path.exists(os.path.join(folder, "neu.kvd")))
        s.focus(dialog)
        s.key("Return")
        harness.wait_until(lambda: not s.windows(ERROR_DIALOG), 10, what="dialog closed")
        s.close_window(s.main_window)
        self.assertEqual(s.wait_for_exit(30), 0)


if __name__ == "__main__":
    harness.main()
