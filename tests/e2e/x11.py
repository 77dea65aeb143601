"""The few X11 calls that xdotool does not offer, through python's ctypes and libX11: pressing a window's
close button the way a window manager does (a WM_DELETE_WINDOW ClientMessage; `xdotool windowclose`
destroys the window under the toolkit's feet instead), and reading the size hints a window gives the
window manager (its minimum size) and its WM_CLASS, which desktops match against a desktop entry."""

import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XGetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p,
                                   ctypes.POINTER(ctypes.c_long)]

_x11.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
_x11.XFree.argtypes = [ctypes.c_void_p]

_CLIENT_MESSAGE = 33
_P_MIN_SIZE = 1 << 4
_P_MAX_SIZE = 1 << 5


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _Aspect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int)]


class _SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("min_width", ctypes.c_int), ("min_height", ctypes.c_int),
                ("max_width", ctypes.c_int), ("max_height", ctypes.c_int), ("width_inc", ctypes.c_int),
                ("height_inc", ctypes.c_int), ("min_aspect", _Aspect), ("max_aspect", _Aspect),
                ("base_width", ctypes.c_int), ("base_height", ctypes.c_int), ("win_gravity", ctypes.c_int)]


class _ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class _Display:
    def __init__(self, name):
        self.handle = _x11.XOpenDisplay(name.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open X display {name}")

    def __enter__(self):
        return self.handle

    def __exit__(self, *exc):
        _x11.XCloseDisplay(self.handle)


def send_delete_window(display, window):
    """Asks `window` to close, as its close button would."""
    with _Display(display) as dpy:
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = _x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = _x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        if not _x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        _x11.XSync(dpy, 0)


def size_hints(display, window):
    """The window's WM_NORMAL_HINTS as {"min": (w, h) or None, "max": (w, h) or None}."""
    with _Display(display) as dpy:
        hints = _SizeHints()
        supplied = ctypes.c_long()
        if not _x11.XGetWMNormalHints(dpy, window, ctypes.byref(hints), ctypes.byref(supplied)):
            return {"min": None, "max": None}
        return {
            "min": (hints.min_width, hints.min_height) if hints.flags & _P_MIN_SIZE else None,
            "max": (hints.max_width, hints.max_height) if hints.flags & _P_MAX_SIZE else None,
        }


def class_hint(display, window):
    """The window's WM_CLASS as (instance name, class name), or None when it has none."""
    with _Display(display) as dpy:
        hint = _ClassHint()
        if not _x11.XGetClassHint(dpy, window, ctypes.byref(hint)):
            return None
        try:
            return tuple(ctypes.string_at(p).decode() if p else "" for p in (hint.res_name, hint.res_class))
        finally:
            for p in (hint.res_name, hint.res_class):
                if p:
                    _x11.XFree(p)


_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]


def focus_nothing(display):
    """Takes the keyboard focus away from every window (as when another application is in front)."""
    dpy = _x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    try:
        _x11.XSetInputFocus(dpy, 0, 0, 0)  # None, RevertToNone, CurrentTime
        _x11.XSync(dpy, 0)
    finally:
        _x11.XCloseDisplay(dpy)
