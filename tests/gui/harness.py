"""Drives the real Kalvendor program under Xvfb for the real-window tests.

Each test gets its own X server (started with -displayfd on a free display)
with openbox managing its windows, as on a user's desktop, and its own
Kalvendor process whose standard output and exit code are captured.

Under the window manager the windows carry frames: geometry() gives a
window's inside (the client area) on the screen, frame_geometry() its outer
frame. Openbox runs with its stock configuration (the user's own openbox
settings are not read), so placement and focus are those of a fresh desktop:
the main window's frame stands at (30, 30) where the program puts it, the
drawing window is placed by openbox, and a click into an unfocused window
focuses and raises it and still reaches the program. A Session starts where
a user starts: the main window focused, the drawing window not.

Windows are found by name, keys are typed and the mouse is moved with
xdotool, the keyboard focus is moved by asking the window manager to
activate a window, windows are closed through the window manager (as its
close button would), and screenshots are taken with ImageMagick's
`import -window root -crop` at the window's place (OpenGL pixels are not in
`import -window ID`).

Nothing waits for a fixed time. Every wait is for a condition with a
deadline: a window, a selection, a file, a picture. Input is followed by a
round trip through the program's own event handling (ping(), sync_input(),
settle()), so a test that shows that something did NOT happen looks once
the program has provably taken the input in and drawn the frames after it.
Typed text is read back and typed again when a key went astray.

Environment:
  KALVENDOR         path of the built program (set by ctest)
  KALV_SCREENSHOTS  directory for saved screenshots (optional)
  KALV_GUI_DEADLINE_FACTOR
                    multiplies every deadline (default 2: room for a loaded
                    two-core machine); deadlines only cost time when a
                    test fails
"""

import collections
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

KALVENDOR = os.environ.get("KALVENDOR", "")
SCREENSHOT_DIR = os.environ.get("KALV_SCREENSHOTS", "")

MAIN_WINDOW = "Kalvendor"
DRAWING_WINDOW = "Zeichenfläche"
SAVE_DIALOG = "Datei sichern als"
OPEN_DIALOG = "Vorhandene Datei öffnen"
FAREWELL = "Ressourcen freigeben...\nAuf Wiedersehen.\n"

# The background of the drawing window at start: 0.8 of 255.
BACKGROUND = (204, 204, 204)


def _deadline_factor():
    try:
        factor = float(os.environ.get("KALV_GUI_DEADLINE_FACTOR", "2"))
    except ValueError:
        factor = 2.0
    return factor if factor > 0 else 2.0


DEADLINE_FACTOR = _deadline_factor()


def deadline(seconds):
    """SECONDS of an idle machine stretched by the deadline factor."""
    return seconds * DEADLINE_FACTOR


class HarnessError(RuntimeError):
    """Something the harness waited for did not happen in time."""


def long_polynomial(n):
    """A polynomial whose surface takes long to compute: N terms t*x and N
    terms t*y + z (t = 0 .. N-1), with constants -c*t*t that keep the surface
    in the default drawing box. Every pair of a term from each line shares a
    polygon, so there are about N*N polygons, each solved against all 2*N
    terms: N = 200 takes seconds, N = 400 tens of seconds on one core."""
    c = 60.0 / (n * n)
    terms = []
    for t in range(n):
        constant = "%+.5f" % (-c * t * t)
        terms.append("%dx%s" % (t, constant))
        terms.append("%dy+z%s" % (t, constant))
    return "max{" + ",".join(terms) + "}"


def wait_until(predicate, timeout, interval=0.05, what="condition"):
    """Calls PREDICATE until it gives a true value and returns that value;
    TIMEOUT (seconds, stretched by the deadline factor) bounds the wait."""
    end = time.monotonic() + deadline(timeout)
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise HarnessError("timed out waiting for " + what)
        time.sleep(interval)


class XServer:
    """An Xvfb server on a free display with openbox managing its windows
    (WINDOW_MANAGER false leaves the windows unmanaged)."""

    def __init__(self, width=1280, height=1024, window_manager=True):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                number += c
        if not number.strip():
            self.process.kill()
            raise HarnessError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.width, self.height = width, height
        self.wm = None
        self._wm_home = None
        if window_manager:
            try:
                self._start_window_manager()
            except BaseException:
                self.close()
                raise

    def _start_window_manager(self):
        # An empty configuration home: openbox reads its stock rc.xml from
        # the system directory, never the settings of whoever runs the tests.
        self._wm_home = tempfile.mkdtemp(prefix="kalv-openbox-")
        env = dict(self.env(), XDG_CONFIG_HOME=self._wm_home, XDG_CACHE_HOME=self._wm_home,
                   XDG_DATA_HOME=self._wm_home, XDG_CONFIG_DIRS="/etc/xdg")
        self.wm = subprocess.Popen(
            ["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._wm_running, 10, what="openbox")
        _window_manager_manages_windows(self.display, 10)

    def _wm_running(self):
        if self.wm.poll() is not None:
            raise HarnessError("openbox ended with code %s" % self.wm.returncode)
        with _Display(self.display) as d:
            return bool(d.cardinals(d.root(), "_NET_SUPPORTING_WM_CHECK"))

    def active_window(self):
        """The window the window manager has made active (focused), or None."""
        with _Display(self.display) as d:
            value = d.cardinals(d.root(), "_NET_ACTIVE_WINDOW")
        return value[0] if value and value[0] else None

    def env(self):
        """The environment for programs on this display."""
        env = dict(os.environ)
        env.update({"DISPLAY": self.display, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1",
                    "GTK_A11Y": "none", "LC_ALL": "C.UTF-8",
                    # The file chooser stores its settings; without a session
                    # bus dconf would warn on every change.
                    "GSETTINGS_BACKEND": "memory"})
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, argv, check=True):
        """Runs a tool on this display and returns its standard output."""
        result = subprocess.run(argv, env=self.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=deadline(30))
        if check and result.returncode != 0:
            raise HarnessError("%s failed: %s" % (" ".join(argv), result.stderr.decode()))
        return result.stdout.decode("utf-8", "replace")

    def close(self):
        for p in (self.wm, self.process):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self._wm_home:
            shutil.rmtree(self._wm_home, True)
            self._wm_home = None


class Program:
    """A running Kalvendor with its standard output collected."""

    def __init__(self, server, args=(), binary=None, cwd=None, env=None, prefix=()):
        """PREFIX is a command that runs the program (for example another
        user's: runuser -u nobody --)."""
        self.server = server
        binary = binary or KALVENDOR
        if not binary or not os.path.exists(binary):
            raise HarnessError("Kalvendor binary not found (set KALVENDOR): %r" % binary)
        # The program's own SDL settings are under test, not those of whoever
        # runs the tests; ENV may still set them.
        program_env = server.env()
        program_env.pop("SDL_MOUSE_FOCUS_CLICKTHROUGH", None)
        program_env.update(env or {})
        self.process = subprocess.Popen(
            list(prefix) + [binary] + list(args), env=program_env, cwd=cwd,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._out = bytearray()
        self._err = bytearray()
        self._lock = threading.Lock()
        self._readers = [threading.Thread(target=self._pump, args=(s, b), daemon=True)
                         for s, b in ((self.process.stdout, self._out),
                                      (self.process.stderr, self._err))]
        for r in self._readers:
            r.start()

    def _pump(self, stream, buffer):
        while True:
            chunk = stream.read1(4096)
            if not chunk:
                return
            with self._lock:
                buffer.extend(chunk)

    def stdout(self):
        """Everything the program wrote to standard output so far."""
        with self._lock:
            return self._out.decode("utf-8", "replace")

    def stderr(self):
        with self._lock:
            return self._err.decode("utf-8", "replace")

    def wait_for_output(self, text, timeout=30):
        """Waits until standard output contains TEXT."""
        return wait_until(lambda: text in self.stdout() or self._ended_without(text),
                          timeout, what="output %r" % text) and text in self.stdout()

    def _ended_without(self, text):
        if self.process.poll() is None:
            return False
        for r in self._readers:
            r.join(5)
        if text not in self.stdout():
            raise HarnessError("program ended (code %s) without printing %r; stdout:\n%s"
                               % (self.process.returncode, text, self.stdout()))
        return True

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=30):
        """Waits for the end of the program and returns its exit code."""
        code = self.process.wait(deadline(timeout))
        self._finish()
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._finish()

    def _finish(self):
        for r in self._readers:
            r.join(5)
        for stream in (self.process.stdout, self.process.stderr):
            if stream and not any(r.is_alive() for r in self._readers):
                stream.close()


# Byte tables for counting with whole-buffer operations: translate() turns
# each byte into 1 or 0, and the bits of the joined buffers are then counted.
_NONZERO = bytes([0] + [1] * 255)


def _ones_where(value):
    """A translate() table giving 1 for the byte VALUE and 0 for every other."""
    return bytes(1 if b == value else 0 for b in range(256))


def _bits(buffer):
    return int.from_bytes(buffer, "little")


class Image:
    """A screenshot: RGB pixels of a screen rectangle."""

    def __init__(self, width, height, data, left=0, top=0):
        self.width, self.height, self.data = width, height, data
        self.left, self.top = left, top
        self._histogram = None

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def pixels(self):
        d = self.data
        return zip(d[0::3], d[1::3], d[2::3])

    def histogram(self):
        """{rgb: number of pixels} of the image."""
        if self._histogram is None:
            self._histogram = collections.Counter(self.pixels())
        return self._histogram

    def count(self, predicate):
        """Number of pixels for which PREDICATE(rgb) holds."""
        return sum(n for rgb, n in self.histogram().items() if predicate(rgb))

    def count_not(self, rgb):
        """Number of pixels that differ from RGB."""
        d = self.data
        same = (_bits(d[0::3].translate(_ones_where(rgb[0])))
                & _bits(d[1::3].translate(_ones_where(rgb[1])))
                & _bits(d[2::3].translate(_ones_where(rgb[2]))))
        return self.width * self.height - same.bit_count()

    def crop(self, x, y, w, h):
        rows = bytearray()
        for row in range(y, y + h):
            start = 3 * (row * self.width + x)
            rows.extend(self.data[start:start + 3 * w])
        return Image(w, h, bytes(rows), self.left + x, self.top + y)

    def difference(self, other):
        """Number of pixels in which two images of equal size differ."""
        assert (self.width, self.height) == (other.width, other.height)
        if self.data == other.data:
            return 0
        n = len(self.data)
        changed = (_bits(self.data) ^ _bits(other.data)).to_bytes(n, "little")
        changed = changed.translate(_NONZERO)
        return (_bits(changed[0::3]) | _bits(changed[1::3]) | _bits(changed[2::3])).bit_count()

    def rows_where(self, predicate):
        """(y, [x, ...]) for each row that has pixels for which PREDICATE holds."""
        wanted = {rgb for rgb in self.histogram() if predicate(rgb)}
        if not wanted:
            return
        pixels = list(self.pixels())
        w = self.width
        for y in range(self.height):
            xs = [x for x, p in enumerate(pixels[y * w:(y + 1) * w]) if p in wanted]
            if xs:
                yield y, xs

    def centroid(self, predicate):
        """Mean (x, y) of the pixels for which PREDICATE holds, or None."""
        sx = sy = n = 0
        for y, xs in self.rows_where(predicate):
            sx += sum(xs)
            sy += y * len(xs)
            n += len(xs)
        return (sx / n, sy / n) if n else None

    def bounding_box(self, predicate):
        """(left, top, right, bottom) of the pixels for which PREDICATE holds, or None."""
        box = None
        for y, xs in self.rows_where(predicate):
            if box is None:
                box = [xs[0], y, xs[-1], y]
            box = [min(box[0], xs[0]), box[1], max(box[2], xs[-1]), y]
        return tuple(box) if box else None

    def save(self, name):
        """Writes the image as PNG to the screenshot directory; returns the path."""
        directory = SCREENSHOT_DIR or tempfile.gettempdir()
        os.makedirs(directory, exist_ok=True)
        path = os.path.join(directory, name if name.endswith(".png") else name + ".png")
        ppm = b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data
        subprocess.run(["convert", "ppm:-", "png:" + path], input=ppm, check=True)
        return path


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_X11 = None


def _xlib():
    """libX11 with the prototypes of the calls the harness makes."""
    global _X11
    if _X11 is not None:
        return _X11
    x11 = ctypes.CDLL("libX11.so.6")
    vp, ul, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    x11.XOpenDisplay.restype = vp
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [vp]
    x11.XInternAtom.restype = ul
    x11.XInternAtom.argtypes = [vp, ctypes.c_char_p, i]
    x11.XDefaultRootWindow.restype = ul
    x11.XDefaultRootWindow.argtypes = [vp]
    x11.XCreateSimpleWindow.restype = ul
    x11.XCreateSimpleWindow.argtypes = [vp, ul, i, i, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ul, ul]
    x11.XMapWindow.argtypes = [vp, ul]
    x11.XDestroyWindow.argtypes = [vp, ul]
    x11.XSendEvent.argtypes = [vp, ul, i, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XConvertSelection.argtypes = [vp, ul, ul, ul, ul, ul]
    x11.XPending.argtypes = [vp]
    x11.XNextEvent.argtypes = [vp, ctypes.POINTER(_XAnyEvent)]
    x11.XGetWindowProperty.argtypes = [
        vp, ul, ul, ctypes.c_long, ctypes.c_long, i, ul, ctypes.POINTER(ul),
        ctypes.POINTER(i), ctypes.POINTER(ul), ctypes.POINTER(ul),
        ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [vp]
    x11.XFlush.argtypes = [vp]
    x11.XSync.argtypes = [vp, i]
    x11.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
    x11.XSetSelectionOwner.argtypes = [vp, ul, ul, ul]
    x11.XGetImage.restype = vp
    x11.XQueryPointer.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul)] + \
        [ctypes.POINTER(i)] * 4 + [ctypes.POINTER(ctypes.c_uint)]
    x11.XGetImage.argtypes = [vp, ul, i, i, ctypes.c_uint, ctypes.c_uint, ul, i]
    # A window that vanishes between finding and asking must not end the
    # test process through Xlib's default error handler.
    handler = ctypes.CFUNCTYPE(i, vp, vp)(lambda dpy, error: 0)
    x11.XSetErrorHandler.argtypes = [type(handler)]
    x11.XSetErrorHandler(handler)
    x11.kalv_error_handler = handler  # kept alive with the library
    _X11 = x11
    return x11


class _Display:
    """An Xlib connection to DISPLAY_NAME for one short exchange."""

    def __init__(self, display_name):
        self.x11 = _xlib()
        self.dpy = self.x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise HarnessError("cannot open display " + display_name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.x11.XCloseDisplay(self.dpy)

    def atom(self, name):
        return self.x11.XInternAtom(self.dpy, name.encode(), 0)

    def root(self):
        return self.x11.XDefaultRootWindow(self.dpy)

    def property_raw(self, window, name, delete=False):
        """(format, item count, bytes) of WINDOW's property NAME, or None."""
        ul = ctypes.c_ulong
        actual_type, nitems, after = ul(), ul(), ul()
        actual_format = ctypes.c_int()
        data = ctypes.c_void_p()
        status = self.x11.XGetWindowProperty(
            self.dpy, window, self.atom(name), 0, 1 << 20, 1 if delete else 0, 0,
            ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(nitems),
            ctypes.byref(after), ctypes.byref(data))
        if status != 0 or actual_type.value == 0:
            return None
        if not data.value:
            return (actual_format.value, 0, b"")
        size = {8: 1, 16: ctypes.sizeof(ctypes.c_short), 32: ctypes.sizeof(ctypes.c_long)}
        raw = ctypes.string_at(data.value, nitems.value * size[actual_format.value])
        self.x11.XFree(data)
        return (actual_format.value, nitems.value, raw)

    def pointer(self):
        """(x, y) of the mouse pointer on the screen."""
        ul, i = ctypes.c_ulong, ctypes.c_int
        root, child = ul(), ul()
        x, y, wx, wy = i(), i(), i(), i()
        mask = ctypes.c_uint()
        self.x11.XQueryPointer(self.dpy, self.root(), ctypes.byref(root), ctypes.byref(child),
                               ctypes.byref(x), ctypes.byref(y), ctypes.byref(wx),
                               ctypes.byref(wy), ctypes.byref(mask))
        return (x.value, y.value)

    def cardinals(self, window, name):
        """The 32-bit items of WINDOW's property NAME as a list, or None."""
        prop = self.property_raw(window, name)
        if prop is None or prop[0] != 32:
            return None
        return list((ctypes.c_ulong * prop[1]).from_buffer_copy(prop[2]))

    def send(self, window, target, message_type, data, mask=0):
        """Sends a 32-bit client message about WINDOW to TARGET."""
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.atom(message_type)
        event.xclient.format = 32
        for k, value in enumerate(data):
            event.xclient.data[k] = value
        self.x11.XSendEvent(self.dpy, target, 0, mask, ctypes.byref(event))
        self.x11.XFlush(self.dpy)


# Event masks for messages to the window manager through the root window.
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_NOTIFY_AND_REDIRECT = (1 << 19) | (1 << 20)


def _send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW to WINDOW, as a window manager's close button does."""
    with _Display(display_name) as d:
        d.send(window, window, "WM_PROTOCOLS", [d.atom("WM_DELETE_WINDOW"), 0])


def _ask_wm_to_close(display_name, window):
    """Asks the window manager to close WINDOW (_NET_CLOSE_WINDOW, as a
    task bar does); it sends WM_DELETE_WINDOW like its close button."""
    with _Display(display_name) as d:
        d.send(window, d.root(), "_NET_CLOSE_WINDOW", [0, 2],
               _SUBSTRUCTURE_NOTIFY_AND_REDIRECT)


def _window_manager_manages_windows(display_name, timeout):
    """Maps small probe windows until the window manager takes one over (sets
    its WM_STATE), so that the program's windows are managed from their first
    map on. (A probe mapped while openbox is still starting may stay
    unmanaged, so each probe gets half a second and then a successor.)"""
    deadline = time.monotonic() + timeout
    with _Display(display_name) as d:
        x11 = d.x11
        while True:
            probe = x11.XCreateSimpleWindow(d.dpy, d.root(), 0, 0, 10, 10, 0, 0, 0)
            x11.XMapWindow(d.dpy, probe)
            x11.XSync(d.dpy, 0)
            try:
                wait_until(lambda: d.property_raw(probe, "WM_STATE") is not None, 0.5,
                           interval=0.05, what="openbox managing windows")
                return
            except HarnessError:
                if time.monotonic() > deadline:
                    raise
            finally:
                x11.XDestroyWindow(d.dpy, probe)
                x11.XSync(d.dpy, 0)


class _XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _XAnyEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", _XSelectionEvent),
                ("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ping_stamp = [int(time.time()) & 0x3FFFFFFF]


def ping(display_name, window, timeout, alive=None):
    """Sends WINDOW the window manager's _NET_WM_PING and waits for the
    answer. A program answers while it reads its X events in order, so the
    answer proves that every key, click and motion sent before the ping has
    reached the program's event handling. Returns False when no answer came
    within TIMEOUT seconds (stretched by the deadline factor), or as soon as
    ALIVE() (if given) is false: the window is gone, or the program is stuck
    or has ended."""
    _ping_stamp[0] = (_ping_stamp[0] + 1) & 0x7FFFFFFF
    stamp = _ping_stamp[0]
    with _Display(display_name) as d:
        x11 = d.x11
        root = d.root()
        protocols, ping_atom = d.atom("WM_PROTOCOLS"), d.atom("_NET_WM_PING")
        # The answer goes to the root window for the window manager; a
        # second client may listen there as well.
        x11.XSelectInput(d.dpy, root, _SUBSTRUCTURE_NOTIFY)
        d.send(window, window, "WM_PROTOCOLS", [ping_atom, stamp, window])
        event = _XAnyEvent()
        end = time.monotonic() + deadline(timeout)
        while True:
            while x11.XPending(d.dpy):
                x11.XNextEvent(d.dpy, ctypes.byref(event))
                c = event.xclient
                if (c.type == 33 and c.message_type == protocols
                        and c.data[0] == ping_atom and c.data[1] == stamp):
                    return True
            if time.monotonic() > end or (alive and not alive()):
                return False
            time.sleep(0.01)


def wm_round_trip(display_name, timeout):
    """Asks the window manager for the frame extents of a fresh, unmapped
    window and waits for its answer. The window manager handles its
    requests in order, so once it answers, every window mapped before is
    managed (or refused). False without an answer within TIMEOUT seconds."""
    with _Display(display_name) as d:
        x11 = d.x11
        probe = x11.XCreateSimpleWindow(d.dpy, d.root(), 0, 0, 1, 1, 0, 0, 0)
        try:
            d.send(probe, d.root(), "_NET_REQUEST_FRAME_EXTENTS", [],
                   _SUBSTRUCTURE_NOTIFY_AND_REDIRECT)
            end = time.monotonic() + deadline(timeout)
            while d.property_raw(probe, "_NET_FRAME_EXTENTS") is None:
                if time.monotonic() > end:
                    return False
                time.sleep(0.01)
            return True
        finally:
            x11.XDestroyWindow(d.dpy, probe)
            x11.XSync(d.dpy, 0)


def clear_selection(display_name, selection="PRIMARY"):
    """Takes SELECTION away from its owner, so that a later read shows only
    what has been selected since (an empty edit line selects nothing)."""
    with _Display(display_name) as d:
        d.x11.XSetSelectionOwner(d.dpy, d.atom(selection), 0, 0)
        d.x11.XSync(d.dpy, 0)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


def grab_screen(display_name, left, top, width, height):
    """The RGB bytes of a rectangle of the screen, read with XGetImage from
    the root window (where the OpenGL pixels are too), or None when the
    server gives them in a layout other than 32-bit BGRX."""
    with _Display(display_name) as d:
        x11 = d.x11
        pointer = x11.XGetImage(d.dpy, d.root(), left, top, width, height,
                                0xFFFFFFFF, 2)  # all planes, ZPixmap
        if not pointer:
            return None
        image = ctypes.cast(pointer, ctypes.POINTER(_XImage)).contents
        try:
            if (image.bits_per_pixel != 32 or image.byte_order != 0
                    or (image.red_mask, image.green_mask, image.blue_mask)
                    != (0xFF0000, 0xFF00, 0xFF)):
                return None
            stride = image.bytes_per_line
            raw = ctypes.string_at(image.data, stride * height)
            if stride != 4 * width:
                raw = b"".join(raw[y * stride:y * stride + 4 * width] for y in range(height))
            rgb = bytearray(3 * width * height)
            rgb[0::3] = raw[2::4]
            rgb[1::3] = raw[1::4]
            rgb[2::3] = raw[0::4]
            return bytes(rgb)
        finally:
            image.destroy_image(pointer)


def read_selection(display_name, selection="PRIMARY", timeout=5.0):
    """The text of an X selection as UTF-8, or None when nobody owns it."""
    with _Display(display_name) as d:
        x11 = d.x11
        window = x11.XCreateSimpleWindow(d.dpy, d.root(), 0, 0, 1, 1, 0, 0, 0)
        x11.XConvertSelection(d.dpy, d.atom(selection), d.atom("UTF8_STRING"),
                              d.atom("KALV_SELECTION"), window, 0)
        x11.XFlush(d.dpy)
        end = time.monotonic() + deadline(timeout)
        event = _XAnyEvent()
        try:
            while True:
                if x11.XPending(d.dpy):
                    x11.XNextEvent(d.dpy, ctypes.byref(event))
                    if event.type == 31:  # SelectionNotify
                        break
                elif time.monotonic() > end:
                    raise HarnessError("no answer for the selection " + selection)
                else:
                    time.sleep(0.02)
            if event.xselection.property == 0:
                return None
            prop = d.property_raw(window, "KALV_SELECTION", delete=True)
            return prop[2].decode("utf-8", "replace") if prop else ""
        finally:
            x11.XDestroyWindow(d.dpy, window)


class Session:
    """One X server with one Kalvendor on it, and the actions of a user."""

    def __init__(self, args=(), window_manager=True, wait_for_windows=True, cwd=None,
                 screen=(1280, 1024), env=None, prefix=()):
        """Starts the X server with openbox (unless WINDOW_MANAGER is false)
        and Kalvendor with ARGS (ENV adds variables, PREFIX runs it, see
        Program); unless WAIT_FOR_WINDOWS is false, waits for the main and the
        drawing window, keeps their ids in main_window and drawing_window, and
        returns once the main window has the focus and the drawing window has
        not, as for a user who has just started the program."""
        self.main_window = self.drawing_window = None
        self.server = XServer(screen[0], screen[1], window_manager)
        try:
            self.program = Program(self.server, args, cwd=cwd, env=env, prefix=prefix)
            if wait_for_windows:
                self.main_window = self.find_window(MAIN_WINDOW)
                self.drawing_window = self.find_window(DRAWING_WINDOW)
                if self.server.wm:
                    # Openbox focuses the main window, the last one to
                    # appear; asking for it makes that state certain.
                    self.focus(self.main_window)
        except BaseException:
            self.close()
            raise

    # -- lifetime ------------------------------------------------------------

    def close(self):
        program = getattr(self, "program", None)
        if program:
            program.kill()
        self.server.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def xdotool(self, *args, check=True):
        return self.server.run(["xdotool"] + [str(a) for a in args], check=check)

    # -- windows -------------------------------------------------------------

    def find_window(self, name, timeout=30):
        """The id of the mapped window titled exactly NAME (the largest one);
        under the window manager only once it manages the window, so that
        its place on the screen is final."""
        def search():
            if not self.program.running():
                raise HarnessError("program ended before window %r appeared; stdout:\n%s\n"
                                   "stderr:\n%s" % (name, self.program.stdout(),
                                                    self.program.stderr()))
            ids = [w for w in self.windows(name) if self.managed(w)]
            if not ids:
                return None
            return max(ids, key=lambda w: self._area(w))

        return wait_until(search, timeout, what="window %r" % name)

    def windows(self, name):
        """Ids of every mapped window titled exactly NAME. (xdotool's name
        search misses windows whose title is a UTF-8 property, so the names
        come from xwininfo's window tree.)"""
        # The tree query fails now and then when a window goes away during
        # it (GTK's short-lived helper windows); such a query is repeated.
        for attempt in range(10):
            try:
                tree = self.server.run(["xwininfo", "-root", "-tree"])
                break
            except HarnessError:
                if attempt == 9:
                    raise
                time.sleep(0.1)
        ids = []
        for m in re.finditer(r'^\s*(0x[0-9a-f]+) "(.*)":', tree, re.M):
            if m.group(2) == name and self._viewable(int(m.group(1), 16)):
                ids.append(int(m.group(1), 16))
        return ids

    def managed(self, window):
        """True when the window manager has taken WINDOW over (or none runs)."""
        if not self.server.wm:
            return True
        with _Display(self.server.display) as d:
            return d.property_raw(window, "WM_STATE") is not None

    def _viewable(self, window):
        out = self.server.run(["xwininfo", "-id", str(window)], check=False)
        return "IsViewable" in out

    def _area(self, window):
        try:
            g = self.geometry(window)
        except HarnessError:
            return 0
        return g[2] * g[3]

    def geometry(self, window):
        """(left, top, width, height) of WINDOW's inside on the screen."""
        out = self.server.run(["xwininfo", "-id", str(window)])
        def field(label):
            m = re.search(label + r":\s+(-?\d+)", out)
            if not m:
                raise HarnessError("xwininfo gave no " + label)
            return int(m.group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame_geometry(self, window):
        """(left, top, width, height) of WINDOW's outer frame on the screen:
        the inside with the window manager's decoration (_NET_FRAME_EXTENTS);
        without a window manager the same as geometry()."""
        left, top, width, height = self.geometry(window)
        extents = None
        if self.server.wm:
            with _Display(self.server.display) as d:
                extents = d.cardinals(window, "_NET_FRAME_EXTENTS")
        if not extents:
            return (left, top, width, height)
        l, r, t, b = extents
        return (left - l, top - t, width + l + r, height + t + b)

    def window_name(self, window):
        return self.xdotool("getwindowname", window).rstrip("\n")

    def close_window(self, window):
        """Closes WINDOW as its close button would: through the window
        manager, which sends the window WM_DELETE_WINDOW."""
        if self.server.wm:
            _ask_wm_to_close(self.server.display, window)
        else:
            _send_delete_window(self.server.display, window)

    def active_window(self):
        """The window that has the focus, as the window manager reports it."""
        return self.server.active_window()

    # -- input ---------------------------------------------------------------

    def focus(self, window, timeout=10):
        """Gives WINDOW the keyboard focus: the window manager is asked to
        activate it (it raises and focuses it) and the call returns once it
        is the active window."""
        if not self.server.wm:
            self.xdotool("windowfocus", "--sync", window, check=False)
            return
        if self.active_window() == window:
            return
        self.xdotool("windowactivate", window)
        wait_until(lambda: self.active_window() == window, timeout,
                   what="window 0x%x active" % window)

    def key(self, *keys, delay_ms=30):
        """Presses the keys (xdotool names, e.g. 'F10', 'Down', 'Return', 'ctrl+a')."""
        self.xdotool("key", "--delay", delay_ms, *keys)

    def type_text(self, text, delay_ms=12):
        self.xdotool("type", "--delay", delay_ms, "--", text)

    def mouse_position(self):
        with _Display(self.server.display) as d:
            return d.pointer()

    def move_mouse(self, x, y):
        """Moves the mouse pointer to (x, y) and returns once it is there.
        (xdotool's --sync waits for a motion, so a pointer already in place
        is not moved: that wait would last until xdotool gives up.)"""
        if self.mouse_position() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y, button=1):
        """Clicks at screen position (x, y)."""
        if self.mouse_position() != (x, y):
            self.xdotool("mousemove", "--sync", x, y, "click", button)
        else:
            self.xdotool("click", button)

    def click_in(self, window, x, y, button=1):
        """Clicks at (x, y) inside WINDOW."""
        left, top, _, _ = self.geometry(window)
        self.click(left + x, top + y, button)

    def drag_in(self, window, start, end, steps=10, button=1, each_taken=True):
        """Drags with BUTTON held from START to END inside WINDOW, in STEPS
        moves; with EACH_TAKEN, each move is taken in by the program before
        the next (for the drawing window: its event loop answers a ping),
        otherwise the moves follow each other as fast as a hand may make them
        and queue up behind a slow step."""
        left, top, _, _ = self.geometry(window)
        self.move_mouse(left + start[0], top + start[1])
        self.xdotool("mousedown", button)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.move_mouse(left + x, top + y)
            if each_taken:
                self.ping(window)
        self.xdotool("mouseup", button)
        self.ping(window)

    # -- waiting for the program ---------------------------------------------

    def ping(self, window, timeout=30, may_end=False):
        """Returns once the program has read its X events up to now for
        WINDOW (the window answered the window manager's ping), or, if
        MAY_END, once the program has ended."""
        if not ping(self.server.display, window, timeout, self.program.running):
            if not self.program.running():
                if may_end:
                    return
                raise HarnessError("program ended (code %s); stdout:\n%s\nstderr:\n%s"
                                   % (self.program.process.returncode, self.program.stdout(),
                                      self.program.stderr()))
            raise HarnessError("window 0x%x did not answer a ping" % window)

    def sync_input(self, may_end=False):
        """Returns once the main window's event handling has taken in every
        key and click sent so far (and run the handlers they started). All
        windows of the main loop answer alike; before the main window is
        known, the focused window is asked."""
        window = self.main_window or self.active_window()
        if window:
            self.ping(window, may_end=may_end)

    def settle(self):
        """Returns once everything sent so far has been taken in and drawn:
        the main window's handlers have run, the drawing window's events
        have been processed in a frame tick, a later tick has drawn what they
        asked for, and the window manager has managed every window mapped
        meanwhile. (The frame tick reads the drawing window's events and
        then draws, and the main window answers only between ticks.)
        A computation running on the worker is not waited for."""
        main, drawing = self.main_window, self.drawing_window
        for window in (main, drawing, main, drawing):
            if window:
                self.ping(window)
        if self.server.wm and not wm_round_trip(self.server.display, 30):
            raise HarnessError("the window manager did not answer")

    # -- text fields ---------------------------------------------------------

    def selected_text(self):
        """Presses ctrl+a in the focused text field and returns the text it
        selects (read through the PRIMARY selection), or None when there is
        nothing to select."""
        clear_selection(self.server.display, "PRIMARY")
        self.key("ctrl+a")
        self.sync_input()
        return read_selection(self.server.display, "PRIMARY")

    def field_text(self, window, place):
        """The text of the text field at PLACE inside WINDOW."""
        self.click_in(window, *place)
        return self.selected_text()

    def replace_text(self, text, click=None, timeout=30):
        """Replaces the text of the focused field by typing TEXT (CLICK, if
        given, first puts the focus into the field again). Keys that a busy
        machine loses or the field's completion adds are found by reading
        the text back; then it is typed again, until the deadline."""
        end = time.monotonic() + deadline(timeout)
        while True:
            if click:
                click()
            self.key("ctrl+a", "BackSpace")
            if text:
                self.type_text(text)
            self.sync_input()
            got = self.selected_text()
            if (got or "") == text:
                return
            if time.monotonic() > end:
                raise HarnessError("typed %r, the field shows %r" % (text, got))

    def set_field(self, window, place, text):
        """Replaces the text of the field at PLACE inside WINDOW by TEXT."""
        self.replace_text(text, click=lambda: self.click_in(window, *place))

    # -- main window ---------------------------------------------------------

    # Edit line and button inside the main window's client area, which lies
    # below the 28-pixel menu bar.
    MENU_BAR_HEIGHT = 28

    def focus_edit(self):
        """Gives the main window the keyboard focus and clicks into the edit line."""
        self.focus(self.main_window)
        self.click_in(self.main_window, 400, self.MENU_BAR_HEIGHT + 15)

    def set_edit_text(self, text):
        """Replaces the edit line's text by typing; returns once the edit
        line shows TEXT."""
        self.replace_text(text, click=self.focus_edit)

    def press_enter_in_edit(self):
        self.focus_edit()
        self.key("End", "Return")
        self.sync_input()

    def edit_text(self):
        """The edit line's text, read through the selection after selecting
        all (None when the edit line is empty)."""
        self.focus_edit()
        return self.selected_text()

    def click_draw_button(self):
        self.click_in(self.main_window, 860, self.MENU_BAR_HEIGHT + 15)
        self.sync_input()

    def menu_keys(self, *keys, may_end=False):
        """Presses KEYS one at a time, each once the menus have taken in the
        one before (a key that comes too early can land on another entry).
        MAY_END: the last key may end the program."""
        for n, k in enumerate(keys, 1):
            self.key(k)
            self.sync_input(may_end=may_end and n == len(keys))

    def menu(self, menu_index, *entry_path):
        """Chooses a menu entry with the keyboard: F10 opens the first menu,
        Right moves to menu MENU_INDEX (0 "Datei", 1 "Extras", 2 "Transparenz",
        3 "Zoomen"), and each number of ENTRY_PATH is the 0-based entry index
        in the menu opened so far (a submenu is entered with Right). Returns
        once the chosen entry's handler has run (or has ended the program)."""
        self.focus_edit()
        keys = ["F10"] + ["Right"] * menu_index
        for depth, index in enumerate(entry_path):
            keys += ["Right" if depth > 0 else "Down"] + ["Down"] * index
        self.menu_keys(*keys, "Return", may_end=True)

    def choose_file(self, menu_entry, title, path):
        """Datei > Laden (0) or Speichern (1), PATH typed into the file dialog
        titled TITLE, which must then close."""
        self.menu(0, menu_entry)
        dialog = self.find_window(title)
        self.focus(dialog)
        self.sync_input()
        if menu_entry == 0:
            self.menu_keys("ctrl+l")  # the open dialog's location field
        # The name completion may add a selected rest to the typed name
        # (Delete takes it away) or may still be loading the folder; the
        # name is read back and typed again until it stands as given.
        end = time.monotonic() + deadline(30)
        while True:
            self.key("ctrl+a")
            self.type_text(path)
            self.sync_input()
            self.key("Delete")
            if self.selected_text() == path:
                break
            if time.monotonic() > end:
                raise HarnessError("the file name did not stand in " + title)
        self.key("End")
        # A Return may first be taken by the completion's list; press it
        # again while the dialog still has the focus.
        for _ in range(3):
            self.key("Return")
            try:
                wait_until(lambda: not self.windows(title), 10, what=title + " closed")
                return
            except HarnessError:
                if not self.windows(title):
                    return
                if self.active_window() != dialog:
                    raise
        raise HarnessError(title + " did not close")

    def save_as(self, path, timeout=30):
        """Datei > Speichern with PATH typed into the save dialog; returns
        once the file exists (it is renamed into place whole)."""
        self.choose_file(1, SAVE_DIALOG, path)
        wait_until(lambda: os.path.exists(path), timeout, what="file " + path)

    # -- screen --------------------------------------------------------------

    def screenshot(self, left, top, width, height):
        """The screen rectangle as an Image."""
        data = grab_screen(self.server.display, left, top, width, height)
        if data is not None:
            return Image(width, height, data, left, top)
        result = subprocess.run(
            ["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, left, top),
             "+repage", "-depth", "8", "ppm:-"],
            env=self.server.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            timeout=deadline(60), check=True)
        return _parse_ppm(result.stdout, left, top)

    def desktop_screenshot(self):
        """The whole screen as an Image: the windows with their frames."""
        return self.screenshot(0, 0, self.server.width, self.server.height)

    def window_screenshot(self, window):
        """What WINDOW shows, taken from the screen at the window's place."""
        left, top, width, height = self.geometry(window)
        return self.screenshot(left, top, width, height)

    def drawing(self):
        """Screenshot of the drawing window."""
        return self.window_screenshot(self.drawing_window)

    def wait_for_drawing(self, predicate, timeout=30, what="drawing"):
        """Takes drawing-window screenshots until PREDICATE(image) holds."""
        return wait_until(lambda: (lambda img: img if predicate(img) else None)(self.drawing()),
                          timeout, interval=0.1, what=what)

    def wait_for_surface(self, timeout=60, minimum=2000):
        """Waits until the drawing window shows at least MINIMUM pixels that
        are neither the background nor black (before its first frame the
        window may show black)."""
        return self.wait_for_drawing(
            lambda img: img.count(lambda p: p != BACKGROUND and p != (0, 0, 0)) >= minimum,
            timeout, what="surface in the drawing window")

    def settled(self, shoot, previous=None, predicate=None, timeout=60, what="picture"):
        """The picture SHOOT() takes, once it differs from PREVIOUS (if
        given), PREDICATE (if given) holds, and it stays the same over a
        settle() (every input taken in, the frames after it drawn)."""
        def wanted(img):
            return ((previous is None or img.data != previous.data)
                    and (predicate is None or predicate(img)))

        end = time.monotonic() + deadline(timeout)
        self.settle()
        last = shoot()
        while True:
            self.settle()
            now = shoot()
            if now.data == last.data and wanted(now):
                return now
            if time.monotonic() > end:
                now.save("unsettled_" + what.replace(" ", "_"))
                raise HarnessError("timed out waiting for a settled %s (%s)" % (
                    what, "still changing" if now.data != last.data else
                    "not the picture waited for" if not wanted(now) else "?"))
            last = now
            time.sleep(0.05)

    def settled_drawing(self, previous=None, predicate=None, timeout=60):
        """The drawing window's settled picture (see settled())."""
        return self.settled(self.drawing, previous, predicate, timeout, "drawing")

    def stable_drawing(self, timeout=60):
        """A drawing-window screenshot, once a surface is shown, that no longer
        changes (the computation has ended and its frame is drawn)."""
        self.wait_for_surface(timeout)
        return self.settled_drawing(
            predicate=lambda img: img.count(
                lambda p: p != BACKGROUND and p != (0, 0, 0)) >= 2000, timeout=timeout)

    def wait_for_exit(self, timeout=30):
        return self.program.wait(timeout)


def _parse_ppm(data, left, top):
    """Reads a binary PPM (P6) with maxval 255."""
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    i += 1  # the single blank after maxval
    if fields[0] != b"P6" or fields[3] != b"255":
        raise HarnessError("unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    return Image(width, height, bytes(data[i:i + 3 * width * height]), left, top)


def is_surface_colour(rgb):
    """A pixel that neither shows the grey background nor is grey at all:
    the lit surface is coloured (bluish violet at the default colour)."""
    r, g, b = rgb
    return max(r, g, b) - min(r, g, b) > 20


class TestCase(unittest.TestCase):
    """A unittest case with a helper that starts Kalvendor on its own X server."""

    def run(self, result=None):
        # Each test's time on standard error, to find the slow ones.
        start = time.monotonic()
        try:
            return super().run(result)
        finally:
            sys.stderr.write("[%.1f s] %s\n" % (time.monotonic() - start, self.id()))

    def start(self, *args, **kwargs):
        """A Session of Kalvendor with ARGS (keywords as for Session), closed
        at the end of the test."""
        if not KALVENDOR:
            self.skipTest("KALVENDOR is not set")
        session = Session(args, **kwargs)
        self.addCleanup(session.close)
        return session

    def assertFarewellAndExitZero(self, session, timeout=30):
        code = session.wait_for_exit(timeout)
        out = session.program.stdout()
        self.assertTrue(out.endswith(FAREWELL), "stdout does not end with the farewell:\n" + out)
        self.assertEqual(code, 0, out + session.program.stderr())


def main():
    unittest.main(verbosity=2)


def tool_available(name):
    return shutil.which(name) is not None
