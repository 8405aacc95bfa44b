"""A computation that runs out of memory in the real program, as a user
meets it: glibc's default malloc, the program's own threads (its cell
threads, GTK's, Mesa's), and an address-space limit (prlimit --pid --as)
put on the idle program a few MiB above what it holds, so that the memory
runs out at different points: inside GMP, in the program's own allocations,
in a new thread's malloc arena. Kalvendor shows the error dialog "Die
Berechnung ist fehlgeschlagen." with the reason on stderr, never ends in
its own "Der Speicher reicht nicht aus, das Programm muss beendet werden."
(the reserve of GMP's memory functions meets every failed request from
pages no other thread can take), and once the limit is lifted the next
computation draws.

The polynomial reaches the edit line through a surface file that holds
only its text (typing thousands of characters would take long), so that
the limit is put on the program while it is idle and the whole
computation, started by Enter in the edit line, runs under it."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import harness
from harness import is_surface_colour

ERROR_DIALOG = "Fehler"
SMALL_POLYNOMIAL = "max{0,x,y,z}"
# 200 terms, about 10,000 polygons: far more than any margin below leaves.
EXHAUSTING_POLYNOMIAL = harness.long_polynomial(100)
# Room above the idle program's address space, in MiB, and runs of each.
MARGINS_MIB = (0, 3, 6, 10)
RUNS_PER_MARGIN = 2
# GLib ends the program when an allocation of its own fails (a text
# layout, a Pango thread), which is outside the program's reach (see the
# README); such a run is tried again, up to this many times.
GLIB_ATTEMPTS = 4
GLIB_ABORT = re.compile(r"GLib-ERROR \*\*: .*failed to allocate")
# The program's own end when GMP's reserve is spent: always a fault here.
OWN_END = "Der Speicher reicht nicht aus, das Programm muss beendet werden."
# The failure's reason line (no memory, or no thread for the computation).
FAILURE_LINE = re.compile(r"^Kalvendor: Berechnung: .+$", re.M)

def status_bytes(pid, field):
    """FIELD (VmPeak, VmSize, ...) of process PID's status, in bytes."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise harness.HarnessError("no %s for process %d" % (field, pid))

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

    def run_out_of_memory(self, surface_file, margin):
        """Starts the program with the exhausting polynomial in its edit line,
        puts the limit on it (its address space now plus MARGIN MiB) and
        starts the computation. Returns the session once the error dialog is
        up, or None when GLib ended the program on an allocation of its own
        (see GLIB_ATTEMPTS); any other end fails the test."""
        # The limit is set once the windows are up: GLib ends the process
        # when it cannot start its own threads (Pango's font thread at
        # start-up), which the program cannot catch.
        s = self.start(surface_file)
        harness.wait_until(lambda: s.edit_text() == EXHAUSTING_POLYNOMIAL, 60,
                           what="the polynomial in the edit line")
        pid = s.program.process.pid
        limit = address_space_now(pid) + (margin << 20)
        # The soft limit only, so that it can be lifted again.
        subprocess.run(["prlimit", "--pid", str(pid), "--as=%d:" % limit], check=True)
        s.press_enter_in_edit()
        try:
            # The computation runs until the memory is gone; find_window
            # fails with the program's stderr if it ends.
            s.find_window(ERROR_DIALOG, timeout=120)
            return s
        except harness.HarnessError:
            if s.program.running():
                raise
            s.program.wait()
            err = s.program.stderr()
            self.assertNotIn(OWN_END, err, "the program ended itself (code %s)"
                             % s.program.process.returncode)
            if not GLIB_ABORT.search(err):
                raise
            s.close()
            return None

    def test_exhausted_memory_shows_the_failure_dialog_and_the_program_goes_on(self):
        if not harness.tool_available("prlimit"):
            self.skipTest("prlimit is not installed")
        surface_file = os.path.join(self.dir, "lang.kvd")
        write_text_only_surface_file(surface_file, EXHAUSTING_POLYNOMIAL)
        glib_ends = 0
        reasons = []
        for margin in MARGINS_MIB:
            for run in range(RUNS_PER_MARGIN):
                with self.subTest(margin_mib=margin, run=run):
                    s = None
                    for _ in range(GLIB_ATTEMPTS):
                        s = self.run_out_of_memory(surface_file, margin)
                        if s:
                            break
                        glib_ends += 1
                    self.assertIsNotNone(s, "GLib ended the program at every attempt")
                    dialog = s.find_window(ERROR_DIALOG)
                    if run == 0:
                        s.window_screenshot(dialog).save("failure_dialog_%d" % margin)
                    # The reason, in one line on stderr.
                    harness.wait_until(lambda: FAILURE_LINE.search(s.program.stderr()), 20,
                                       what="the reason on stderr in:\n" + s.program.stderr())
                    reasons.append(FAILURE_LINE.search(s.program.stderr()).group(0))
                    s.focus(dialog)
                    s.key("Return")
                    harness.wait_until(lambda: not s.windows(ERROR_DIALOG), 20,
                                       what="dialog closed")

                    # With room again, nothing of the failed surface is
                    # drawn; a small one is.
                    subprocess.run(["prlimit", "--pid", str(s.program.process.pid),
                                    "--as=unlimited:"], check=True)
                    s.set_edit_text(SMALL_POLYNOMIAL)
                    s.press_enter_in_edit()
                    image = s.wait_for_drawing(
                        lambda img: img.count(is_surface_colour) > 2000, 120,
                        what="the small surface")
                    if run == 0:
                        image.save("small_surface_after_failure_%d" % margin)
                    self.assertTrue(s.program.running())
                    self.assertNotIn("GNU MP", s.program.stderr())
                    self.assertNotIn(OWN_END, s.program.stderr())
                    self.assertEqual(s.windows(ERROR_DIALOG), [])
                    s.close()
        sys.stderr.write("GLib ended %d of %d runs on an allocation of its own; reasons:\n  %s\n"
                         % (glib_ends, glib_ends + len(reasons), "\n  ".join(reasons)))

if __name__ == "__main__":
    harness.main()
