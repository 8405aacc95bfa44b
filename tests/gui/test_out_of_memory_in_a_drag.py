"""A drag step that runs out of memory in the real program: with a large
surface on show, the address-space limit of the running program is lowered
(prlimit --pid) to a few MiB above what it holds, and the next drag step's
tree rebuild needs far more. Kalvendor shows its error dialog (title
"Fehler", text "Der Speicher reicht nicht aus.", checked headless; here its
text must be drawn in letters) instead of ending (GLib ends a program whose
timer lets an exception out). Once the limit is raised the turned surface is
drawn again without a drag, a save writes that surface whole and the next
drag turns the picture again.

The surface is a lattice of two families of walls: K parallel walls in the
planes x + z = c and K in the planes y + z = d, each crossing every wall of
the other family. Each family is listed in the order that keeps its part of
the ordering tree balanced (positions with their bits reversed). The first
build, at the load, cuts the second family's walls along the first family's
planes until the list reaches the cut limit of the loaded count; a build
over the longer list may cut up to the limit of all builds. So the drag
step's rebuild, although a turn changes no polygon's side of another's
plane, adds about a hundred thousand pieces: more than 60 MiB of new memory
in an unlimited run (the list of polygons alone moves to a block of about
17 MiB), where nothing freed before is nearly that large. Which request
fails depends only on that growth, not on where malloc finds room; the
depth order the failed step falls back to fits into the memory the failed
tree gave back.

The first test runs with glibc's malloc held to one arena, as in
test_out_of_memory.py, so that the step runs short at every run. The second
runs as a user runs the program, with glibc's default malloc (an arena per
thread, each with room reserved in advance) at margins from nothing to a
few MiB: there the step runs short at some margins and fits at others, and
where it runs short the same must hold. In both, the dialog's text must be
drawn (not the boxes Pango draws for a font it cannot load), and once the
limit is raised the turned surface must come back without a drag, also
where Mesa ran short while drawing it and the picture was lost."""

import math
import os
import shutil
import subprocess
import sys
import tempfile

import harness
from harness import is_surface_colour
from test_out_of_memory import GLIB_ABORT, GLIB_ATTEMPTS, address_space_now

# One malloc arena for every thread: the step's rebuild then runs short at
# the lattice's margin every time, where default malloc's arenas, reserved
# ahead, often leave it room (the default-malloc test covers that case).
ONE_ARENA = {"GLIBC_TUNABLES": "glibc.malloc.arena_max=1"}

ERROR_DIALOG = "Fehler"
# Walls in each family.
K = 420
# Room above the program's address space once the limit is lowered: enough
# for the dialog, the depth order and two new threads (GLib's pool starts one
# again when the dialog's text needs it, and ends the program if it cannot),
# far less than the rebuild's growth.
MARGIN_MIB = 12
# The margins of the runs with glibc's default malloc, in MiB.
DEFAULT_MALLOC_MARGINS_MIB = (0, 2, 4, 6, 8, 10)
# Each thread's stack, set at exec (glibc takes it from the stack limit):
# with the default 8 MiB a single new thread would not fit into the margin.
STACK_LIMIT = ("prlimit", "--stack=%d" % (4 << 20), "--")
# The walls of the first family (planes x + z = c) and of the second (y + z = d),
# at positions -20 .. 20; half their extent along the planes' other axes.
FIRST_COLOUR = (0.6, 0.5, 1.0)
SECOND_COLOUR = (1.0, 0.5, 0.3)
HALF_HEIGHT = 10.0          # z from -10 to 10 in both families
FIRST_HALF_LENGTH = 25.0    # y from -25 to 25 in the first family
SECOND_HALF_LENGTH = 30.0   # x from -30 to 30 in the second


def position(k):
    return -20 + 40.0 * k / (K - 1)


def balanced_order():
    """0 .. K-1 sorted by their bits reversed: each wall lands in the middle
    of the gap the walls before it left, so the tree over a family is balanced."""
    bits = (K - 1).bit_length()
    return sorted(range(K), key=lambda k: int(format(k, "0%db" % bits)[::-1], 2))


def first_family_wall(c):
    h, l = HALF_HEIGHT, FIRST_HALF_LENGTH
    return [(c + h, -l, -h), (c + h, l, -h), (c - h, l, h), (c - h, -l, h)]


def second_family_wall(d):
    h, l = HALF_HEIGHT, SECOND_HALF_LENGTH
    return [(-l, d + h, -h), (l, d + h, -h), (l, d - h, h), (-l, d - h, h)]


def polygon_line(vertices, colour):
    return "%d; %s; %.6f; %.6f; %.6f\n" % (
        len(vertices), "; ".join("<%.6f; %.6f; %.6f>" % v for v in vertices), *colour)


def write_lattice(path):
    """Writes the lattice as a polygon text file; the first family first."""
    with open(path, "w") as f:
        for k in balanced_order():
            f.write(polygon_line(first_family_wall(position(k)), FIRST_COLOUR))
        for k in balanced_order():
            f.write(polygon_line(second_family_wall(position(k)), SECOND_COLOUR))


def read_polygons(path):
    """[(vertices, colour)] of a saved polygon text file."""
    polygons = []
    with open(path) as f:
        for line in f:
            fields = [x.strip() for x in line.split(";")]
            n = int(fields[0])
            numbers = [float(x.strip("<> ")) for x in fields[1:1 + 3 * n]]
            vertices = [tuple(numbers[3 * i:3 * i + 3]) for i in range(n)]
            colour = tuple(float(x) for x in fields[1 + 3 * n:4 + 3 * n])
            polygons.append((vertices, colour))
    return polygons


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def area(vertices):
    total = (0.0, 0.0, 0.0)
    for a, b in zip(vertices, vertices[1:] + vertices[:1]):
        total = tuple(t + c for t, c in zip(total, cross(a, b)))
    return 0.5 * math.sqrt(dot(total, total))


def turn_between(original, turned):
    """The rows of the rotation R with R * original[i] = turned[i] for a
    polygon's first, second and fourth vertex (and so for all)."""
    def frame(p):
        e1, e2 = sub(p[1], p[0]), sub(p[3], p[0])
        return [e1, e2, cross(e1, e2)]
    a, b = frame(original), frame(turned)
    # R = B * A^-1, with the frames as columns; A's columns are orthogonal.
    inverse_rows = [tuple(x / dot(v, v) for x in v) for v in a]
    return [tuple(sum(b[k][i] * inverse_rows[k][j] for k in range(3)) for j in range(3))
            for i in range(3)]


def turned_back(rows, v):
    """R^T * v for the rotation R with ROWS."""
    return tuple(sum(rows[k][i] * v[k] for k in range(3)) for i in range(3))


def dark(rgb):
    return max(rgb) < 110


def message_ink(dialog_image):
    """(y, [x, ...]) of the dark pixels of the dialog's message: its upper
    half, above the OK button."""
    top = dialog_image.crop(0, 0, dialog_image.width, dialog_image.height // 2)
    return list(top.rows_where(dark))


def drawn_as_boxes(ink):
    """Whether the message's ink is a row of boxes: Pango draws a box for
    each character of a font it could not load, and the boxes' top and
    bottom edges make rows that are dark across most of the text's width.
    In letters no row is dark across half of it."""
    left = min(xs[0] for _, xs in ink)
    right = max(xs[-1] for _, xs in ink)
    return max(len(xs) for _, xs in ink) > 0.5 * (right - left + 1)


class OutOfMemoryInADragStep(harness.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-oom-drag-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.lattice = os.path.join(self.dir, "gitter.txt")
        write_lattice(self.lattice)

    def set_limit(self, pid, limit):
        """Sets the soft address-space limit of PID (bytes or "unlimited")."""
        subprocess.run(["prlimit", "--pid", str(pid), "--as=%s:" % limit], check=True,
                       timeout=harness.deadline(30))

    def assertSavedLatticeTurned(self, path):
        """The saved file holds the whole lattice turned as one: every polygon,
        turned back by the turn of the first wall (which is never cut), lies
        in a wall of its family, and the areas add up to the lattice's."""
        polygons = read_polygons(path)
        self.assertGreaterEqual(len(polygons), 2 * K)
        first = first_family_wall(position(balanced_order()[0]))
        rows = turn_between(first, polygons[0][0])
        for i in range(3):
            for j in range(3):
                self.assertAlmostEqual(dot(rows[i], rows[j]), 1.0 if i == j else 0.0, places=4)
        self.assertLess(rows[0][0], 0.9999, "the saved lattice is the turned one")
        total = 0.0
        for vertices, colour in polygons:
            back = [turned_back(rows, v) for v in vertices]
            if colour == FIRST_COLOUR:
                plane = [x + z for x, _, z in back]
                across = [y for _, y, _ in back]
                half_length = FIRST_HALF_LENGTH
            else:
                self.assertEqual(colour, SECOND_COLOUR)
                plane = [y + z for _, y, z in back]
                across = [x for x, _, _ in back]
                half_length = SECOND_HALF_LENGTH
            self.assertLess(max(plane) - min(plane), 1e-3, vertices)
            self.assertLess(min(abs(plane[0] - position(k)) for k in range(K)), 1e-3, vertices)
            self.assertLess(max(abs(a) for a in across), half_length + 1e-3, vertices)
            self.assertLess(max(abs(z) for _, _, z in back), HALF_HEIGHT + 1e-3, vertices)
            total += area(vertices)
        wall_height = 2 * HALF_HEIGHT * math.sqrt(2)
        lattice = K * wall_height * 2 * (FIRST_HALF_LENGTH + SECOND_HALF_LENGTH)
        self.assertAlmostEqual(total / lattice, 1.0, places=4)

    def drag_short_of_memory(self, margin, env=None):
        """Starts the program on the lattice, lowers its limit to MARGIN MiB
        above its address space and drags once. Returns (session, picture
        before the drag, dialog or None when the step fitted); None when
        GLib ended the program on an allocation of its own (tried again, see
        test_out_of_memory.py)."""
        s = self.start(self.lattice, env=env, prefix=STACK_LIMIT)
        before = s.stable_drawing(timeout=300)
        pid = s.program.process.pid
        self.set_limit(pid, address_space_now(pid) + (margin << 20))
        try:
            s.drag_in(s.drawing_window, (450, 325), (520, 300), steps=1)
            # The step, its frame and the dialog it posts for when the main
            # loop is idle have all come once the windows have answered.
            s.settle()
            s.settle()
            dialogs = s.windows(ERROR_DIALOG)
            return s, before, (s.find_window(ERROR_DIALOG) if dialogs else None)
        except harness.HarnessError:
            if s.program.running() or not GLIB_ABORT.search(s.program.stderr()):
                raise
            s.close()
            return None

    def assertDialogTextDrawn(self, s, dialog, name):
        """The dialog's message is drawn in letters, not in boxes."""
        ink = harness.wait_until(
            lambda: message_ink(s.window_screenshot(dialog)), 60, what="the dialog's text")
        image = s.window_screenshot(dialog)
        image.save(name)
        self.assertGreater(sum(len(xs) for _, xs in ink), 100, "the text has its ink")
        self.assertFalse(drawn_as_boxes(message_ink(image)),
                         "the dialog's text is drawn as boxes (its font was not loaded)")

    def assertSurfaceComesBackWithoutADrag(self, s, before, name):
        """Raises the limit and waits, without a drag and with the dialog
        still open (closing it would ask for a frame), for the turned
        surface: while memory was short the picture may have been the depth
        order, the last one or a cleared one (Mesa ran short). Then closes
        the dialog."""
        self.set_limit(s.program.process.pid, "unlimited")

        def turned(img):
            return img.count(is_surface_colour) > 20000 and img.difference(before) > 10000

        def drawing_window_showing_the_turned_surface():
            # A new OpenGL context comes with a new drawing window: the one
            # found is the current one once it has answered over a whole
            # settle (the old one goes in the first tick that has room, which
            # answers its pings first).
            try:
                s.drawing_window = s.find_window(harness.DRAWING_WINDOW)
                s.settle()
                return turned(s.drawing())
            except harness.HarnessError:
                if not s.program.running():
                    raise
                return False

        harness.wait_until(drawing_window_showing_the_turned_surface, 180,
                           what="the turned surface without a drag")
        shown = s.settled_drawing(predicate=turned, timeout=120)
        shown.save(name)
        dialog = s.find_window(ERROR_DIALOG)
        s.focus(dialog)
        s.key("Return")
        harness.wait_until(lambda: not s.windows(ERROR_DIALOG), 30, what="dialog closed")
        return shown

    def test_a_drag_step_without_memory_shows_the_dialog_and_the_surface_stays(self):
        if not harness.tool_available("prlimit"):
            self.skipTest("prlimit is not installed")
        run = None
        for _ in range(GLIB_ATTEMPTS):
            run = self.drag_short_of_memory(MARGIN_MIB, env=ONE_ARENA)
            if run:
                break
        self.assertIsNotNone(run, "GLib ended the program at every attempt")
        s, before, dialog = run
        before.save("lattice")
        self.assertIsNotNone(dialog, "the step ran short of memory")
        self.assertDialogTextDrawn(s, dialog, "out_of_memory_dialog")
        self.assertTrue(s.program.running())
        shown = self.assertSurfaceComesBackWithoutADrag(s, before, "turned_lattice_after_the_limit")

        saved = os.path.join(self.dir, "gerettet.txt")
        s.save_as(saved, timeout=300)
        self.assertSavedLatticeTurned(saved)

        # The drawing window goes on drawing: the next drag turns the picture.
        shown = s.settled_drawing(timeout=120)
        s.drag_in(s.drawing_window, (450, 325), (380, 360), steps=1)
        again = s.settled_drawing(previous=shown,
                                  predicate=lambda img: img.count(is_surface_colour) > 20000,
                                  timeout=300)
        again.save("turned_again")
        self.assertGreater(again.difference(shown), 10000)

        self.assertEqual(s.windows(ERROR_DIALOG), [])
        self.assertNotIn("unhandled exception", s.program.stderr())

    def test_with_the_default_malloc_the_text_is_drawn_and_the_surface_comes_back(self):
        if not harness.tool_available("prlimit"):
            self.skipTest("prlimit is not installed")
        outcomes = {}
        for margin in DEFAULT_MALLOC_MARGINS_MIB:
            with self.subTest(margin_mib=margin):
                run = None
                for _ in range(GLIB_ATTEMPTS):
                    run = self.drag_short_of_memory(margin)
                    if run:
                        break
                self.assertIsNotNone(run, "GLib ended the program at every attempt")
                s, before, dialog = run
                if dialog is None:
                    # The step fitted into the room malloc had reserved.
                    outcomes[margin] = "fitted"
                    shown = s.settled_drawing(
                        previous=before,
                        predicate=lambda img: img.count(is_surface_colour) > 20000,
                        timeout=120)
                    shown.save("fitted_%d" % margin)
                else:
                    outcomes[margin] = "short of memory"
                    self.assertDialogTextDrawn(s, dialog, "dialog_default_malloc_%d" % margin)
                    self.assertSurfaceComesBackWithoutADrag(
                        s, before, "turned_lattice_default_malloc_%d" % margin)
                self.assertTrue(s.program.running())
                self.assertNotIn("unhandled exception", s.program.stderr())
                s.close()
        sys.stderr.write("drag step at each margin (MiB): %r\n" % outcomes)


if __name__ == "__main__":
    harness.main()
