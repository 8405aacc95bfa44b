"""An export onto a disk that fills up, in the real program: the enlarged
PNG export over an existing file on a small tmpfs keeps the old file, shows
the write-error dialog and names the true reason on stderr, although the
failing write ran on the encoder's helper thread."""

import os
import re
import shutil
import subprocess
import tempfile

import harness

POLYNOMIAL = "-pmax{0,x,y,z}"
PNG_DIALOG = "PNG-Einstellungen ändern"
ERROR_DIALOG = "Fehler"
OLD_BYTES = b"the old picture\n" * 64  # 1 KiB: room to spare on the disk


class FullDiskTest(harness.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-full-disk-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", self.dir],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if mount.returncode != 0:
            self.skipTest("a small tmpfs cannot be mounted here (root and the right to mount "
                          "are needed): " + mount.stdout.decode("utf-8", "replace").strip())
        # Cleanups run last in first out: unmounted before the folder goes.
        self.addCleanup(subprocess.run, ["umount", self.dir], check=True)

    def set_png_factor(self, session, factor):
        """Extras > PNG-Einstellungen ändern: factor typed, OK."""
        session.menu(1, 3)
        dialog = session.find_window(PNG_DIALOG)
        session.focus(dialog)
        session.set_field(dialog, (224, 42), str(factor))  # the factor field
        session.click_in(dialog, 149, 95)  # OK
        harness.wait_until(lambda: not session.windows(PNG_DIALOG), 10,
                           what="PNG dialog closed")

    def test_png_export_onto_a_full_disk_keeps_the_old_file_and_names_the_reason(self):
        old = os.path.join(self.dir, "old.png")
        with open(old, "wb") as f:
            f.write(OLD_BYTES)
        s = self.start(POLYNOMIAL)
        before = s.stable_drawing()
        # 9000 x 6500 pixels: far more than the 63 KiB left on the disk.
        self.set_png_factor(s, 10)
        s.choose_file(1, harness.SAVE_DIALOG, old)
        dialog = s.find_window(ERROR_DIALOG, timeout=240)
        s.window_screenshot(dialog).save("write_error_full_disk")
        # Beside the dialog, the line on stderr gives the failed write's own
        # reason, not what the main thread's calls left in errno since.
        line = re.compile(r"^Kalvendor: write\(%s\): No space left on device$" % re.escape(old),
                          re.M)
        try:
            harness.wait_until(lambda: line.search(s.program.stderr()), 10,
                               what="the reason line on stderr")
        except harness.HarnessError:
            self.fail("no line with the true reason; stderr:\n" + s.program.stderr())
        with open(old, "rb") as f:
            self.assertEqual(f.read(), OLD_BYTES)
        self.assertEqual(os.listdir(self.dir), ["old.png"])
        s.focus(dialog)
        s.key("Return")
        harness.wait_until(lambda: not s.windows(ERROR_DIALOG), 10, what="dialog closed")
        # The program goes on, showing the surface as before the export.
        self.assertTrue(s.program.running())
        after = s.stable_drawing()
        self.assertLessEqual(after.difference(before), 0.005 * before.width * before.height)


if __name__ == "__main__":
    harness.main()
