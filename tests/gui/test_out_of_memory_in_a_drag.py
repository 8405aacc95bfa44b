"""A drag step that runs out of memory in the real program: with a large
surface on show, the address-space limit of the running program is lowered
(prlimit --pid) to a few MiB above what it holds, and the next drag step's
tree rebuild needs far more. Kalvendor shows its error dialog (title
"Fehler", text "Der Speicher reicht nicht aus.", checked headless) instead
of ending (GLib ends a program whose timer lets an exception out), keeps
drawing the turned surface, and once the limit is raised a save writes that
surface whole and the next drag turns the picture again.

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

The program runs with glibc's malloc held to one arena, as in
test_out_of_memory.py: near the limit, requests fail at once instead of
crawling through one mmap each."""

import math
import os
import shutil
import subprocess
import tempfile

import harness
from harness import is_surface_colour
from test_out_of_memory import ONE_ARENA, address_space_now

ERROR_DIALOG = "Fehler"
# Walls in each family.
K = 420
# Room above the program's address space once the limit is lowered: enough
# for the dialog, the depth order and two new threads (GLib's pool starts one
# again when the dialog's text needs it, and ends the program if it cannot),
# far less than the rebuild's growth.
MARGIN_MIB = 12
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


class OutOfMemoryInADragStep(harness.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kalv-oom-drag-")
        self.addCleanup(shutil.rmtree, self.dir, True)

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

    def test_a_drag_step_without_memory_shows_the_dialog_and_the_surface_stays(self):
        if not harness.tool_available("prlimit"):
            self.skipTest("prlimit is not installed")
        path = os.path.join(self.dir, "gitter.txt")
        write_lattice(path)
        s = self.start(path, env=ONE_ARENA, prefix=STACK_LIMIT)
        before = s.stable_drawing(timeout=300)
        before.save("lattice")
        pid = s.program.process.pid

        self.set_limit(pid, address_space_now(pid) + (MARGIN_MIB << 20))
        s.drag_in(s.drawing_window, (450, 325), (520, 300), steps=1)
        dialog = s.find_window(ERROR_DIALOG, timeout=120)
        s.window_screenshot(dialog).save("out_of_memory_dialog")
        # The turned lattice stays on show, in depth order, while the
        # dialog is open and the limit still holds.
        shown = s.settled_drawing(previous=before,
                                  predicate=lambda img: img.count(is_surface_colour) > 20000,
                                  timeout=120)
        shown.save("turned_lattice_in_depth_order")
        self.assertTrue(s.program.running())

        s.focus(dialog)
        s.key("Return")
        harness.wait_until(lambda: not s.windows(ERROR_DIALOG), 30, what="dialog closed")
        self.set_limit(pid, "unlimited")

        saved = os.path.join(self.dir, "gerettet.txt")
        s.save_as(saved, timeout=300)
        self.assertSavedLatticeTurned(saved)

        # The drawing window goes on drawing: the next drag turns the picture.
        # (Had OpenGL stopped answering, the window is opened anew once the
        # limit is gone, before the save has ended.)
        s.drawing_window = s.find_window(harness.DRAWING_WINDOW)
        shown = s.settled_drawing(timeout=120)
        s.drag_in(s.drawing_window, (450, 325), (380, 360), steps=1)
        again = s.settled_drawing(previous=shown,
                                  predicate=lambda img: img.count(is_surface_colour) > 20000,
                                  timeout=300)
        again.save("turned_again")
        self.assertGreater(again.difference(shown), 10000)

        self.assertEqual(s.windows(ERROR_DIALOG), [])
        self.assertNotIn("unhandled exception", s.program.stderr())


if __name__ == "__main__":
    harness.main()
