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
within seconds, at the same places in the program's code."""

import subprocess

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

def address_space_peak(pid):
    """VmPeak of process PID in bytes."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmPeak:"):
                return int(line.split()[1]) * 1024
    raise harness.HarnessError("no VmPeak for process %d" % pid)

def address_space_now(pid):
    """VmSize of process PID in bytes."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise harness.HarnessError("no VmSize for process %d" % pid)

class OutOfMemory(harness.TestCase):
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

    def test_exhausted_memory_shows_the_failure_dialog_and_the_program_goes_on(self):
        if not harness.tool_available("prlimit"):
            self.skipTest("prlimit is not installed")
        base = self.own_address_space()
        for margin in MARGINS_MIB:
            limit = base + (margin << 20)
            with self.subTest(limit_mib=limit >> 20):
                # The limit is set once the windows are up: GLib ends the
                # process when it cannot start its own threads (Pango's font
                # thread at start-up), which the program cannot catch, and the
                # computation, shared out to every core, would reach a limit
                # set at exec before start-up has ended.
                s = self.start("-p" + EXHAUSTING_POLYNOMIAL, env=ONE_ARENA)
                pid = s.program.process.pid
                limit = max(limit, address_space_now(pid) + (margin << 20))
                subprocess.run(["prlimit", "--pid", str(pid), "--as=%d" % limit],
                               check=True)
                # The computation runs at start-up until the memory is gone;
                # find_window fails with the program's stderr if it ends.
                dialog = s.find_window(ERROR_DIALOG, timeout=600)
                s.window_screenshot(dialog).save("failure_dialog_%d" % margin)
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
