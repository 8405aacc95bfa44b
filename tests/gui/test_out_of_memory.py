"""A computation that runs out of memory in the real program: started under
an address-space limit (prlimit --as) with a polynomial whose surface needs
far more than the limit leaves, Kalvendor shows the error dialog "Die
Berechnung ist fehlgeschlagen." instead of ending (GMP's own allocator would
abort), and afterwards, under the same limit, a small polynomial draws. The
limit is put on the running program (prlimit --pid) once its windows are up.

The limits are set above the address space that the program itself takes on
this machine (its libraries, GTK's and Mesa's threads), measured first in an
unlimited run, so that the memory runs out at different points of the
computation: inside GMP or in the program's own allocations.

The program runs with glibc's malloc held to one arena. With an arena per
thread, malloc near the limit falls back to one mmap per request and crawls
for minutes before any request fails; with one arena the memory runs out
within seconds, at the same places in the program's code.

The polynomial reaches the edit line through a surface file that holds
only its text (typing 20,000 characters would take minutes), so that the
limit is put on the program while it is idle and the whole computation,
started by Enter in the edit line, runs under it: a computation started at
once by -p would already hold an unknown part of its memory when the limit
comes, and might then fit."""

import os
import re
import shutil
import struct
import subprocess
import tempfile

import harness
from harness import is_surface_colour

ERROR_DIALOG = "Fehler"
SMALL_POLYNOMIAL = "max{0,x,y,z}"
# About 310,000 polygons. Each cell is freed as soon as it is a polygon, so
# the polygons and their tree are what fills the memory: above the
# program's own address space they need about 270 MiB, more than any of
# the limits below leaves.
EXHAUSTING_POLYNOMIAL = harness.long_polynomial(600)
# Room above the program's own address space, in MiB.
MARGINS_MIB = (96, 128, 192)
ONE_ARENA = {"GLIBC_TUNABLES": "glibc.malloc.arena_max=1"}
# GLib ends the program when an allocation of its own fails: seen on a busy
# machine as GTK's layout of the long polynomial in the edit line (24 bytes
# a character) while the computation held nearly all the memory.
# That is outside the program's reach (see the README); such a run is tried
# again, up to this many runs for each limit.
GLIB_ATTEMPTS = 3
GLIB_ABORT = re.compile(r"GLib-ERROR \*\*: .*failed to allocate")

def status_bytes(pid, field):
    """FIELD (VmPeak, VmSize, ...) of process PID's status, in bytes."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise harness.HarnessError("no %s for process %d" % (field, pid))

def address_space_peak(pid):
    return status_bytes(pid, "VmPeak")

def address_space_now(pid):
    return status_bytes(pid, "VmSize")

def write_text_only_surface_file(path, text):
    """A surface file with TEXT, the start box (40), the start view and no
    polygon: loading it puts TEXT into the edit line."""
    data = struct.pack("<i", len(text)) + text.encode("ascii")
    data += struct.pack("<iii", 40, 40, 40)
    data += struct.pack("<9d", 1, 0, 0, 0, 1, 0, 0, 0, 1)
    data += struct.pack("<i", 0)
    with open(path, "wb") as f:
        f.write(data)

class OutOfMemory(harness.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-oom-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def draw_small_polynomial(self, s):
        s.set_edit_text(SMALL_POLYNOMIAL)
        s.press_enter_in_edit()
        image = s.wait_for_drawing(lambda img: img.count(is_surface_colour) > 2000, 120,
                                   what="the small surface")
        return image

    def own_address_space(self):
        """The program's address-space peak once it has started and drawn a
        surface with enough terms that the computation shares its cells out
        to every core (so that its worker and the helpers' stacks count)."""
        s = self.start(env=ONE_ARENA)
        s.set_edit_text(harness.long_polynomial(40))
        s.press_enter_in_edit()
        s.wait_for_drawing(lambda img: img.count(is_surface_colour) > 2000, 120,
                           what="the surface of 80 terms")
        peak = address_space_peak(s.program.process.pid)
        s.close()
        return peak

    def run_out_of_memory(self, surface_file, base, margin):
        """Starts the program with the exhausting polynomial in its edit line,
        puts the limit on it (its own address space plus MARGIN MiB) and
        starts the computation. Returns the session once the error dialog is
        up, or None when GLib ended the program on an allocation of its own
        (see GLIB_ATTEMPTS); any other end fails the test."""
        # The limit is set once the windows are up: GLib ends the process
        # when it cannot start its own threads (Pango's font thread at
        # start-up), which the program cannot catch.
        s = self.start(surface_file, env=ONE_ARENA)
        harness.wait_until(lambda: s.edit_text() == EXHAUSTING_POLYNOMIAL, 60,
                           what="the polynomial in the edit line")
        pid = s.program.process.pid
        limit = max(base, address_space_now(pid)) + (margin << 20)
        subprocess.run(["prlimit", "--pid", str(pid), "--as=%d" % limit], check=True)
        s.press_enter_in_edit()
        try:
            # The computation runs until the memory is gone; find_window
            # fails with the program's stderr if it ends.
            s.find_window(ERROR_DIALOG, timeout=600)
            return s
        except harness.HarnessError:
            if s.program.running() or not GLIB_ABORT.search(s.program.stderr()):
                raise
            s.close()
            return None

    def test_exhausted_memory_shows_the_failure_dialog_and_the_program_goes_on(self):
        if not harness.tool_available("prlimit"):
            self.skipTest("prlimit is not installed")
        base = self.own_address_space()
        surface_file = os.path.join(self.dir, "lang.kvd")
        write_text_only_surface_file(surface_file, EXHAUSTING_POLYNOMIAL)
        for margin in MARGINS_MIB:
            with self.subTest(margin_mib=margin):
                s = None
                for _ in range(GLIB_ATTEMPTS):
                    s = self.run_out_of_memory(surface_file, base, margin)
                    if s:
                        break
                self.assertIsNotNone(s, "GLib ended the program at every attempt")
                s.window_screenshot(s.find_window(ERROR_DIALOG)).save(
                    "failure_dialog_%d" % margin)
                dialog = s.find_window(ERROR_DIALOG)
                s.focus(dialog)
                s.key("Return")
                harness.wait_until(lambda: not s.windows(ERROR_DIALOG), 20, what="dialog closed")

                # Nothing of the failed surface is drawn; a small one is.
                image = self.draw_small_polynomial(s)
                image.save("small_surface_after_failure_%d" % margin)
                self.assertTrue(s.program.running())
                self.assertNotIn("GNU MP", s.program.stderr())
                self.assertEqual(s.windows(ERROR_DIALOG), [])
                s.close()

if __name__ == "__main__":
    harness.main()
