"""The X server's view of the program's windows, for the checks under a
window manager: the stacking order, names, transient owners and frames
(through xprop), and the window manager's close (_NET_CLOSE_WINDOW, what a
close box or Alt+F4 asks for)."""
import ctypes
import re
import subprocess


def _xprop(*args):
    try:
        return subprocess.run(["xprop", *args], capture_output=True, text=True, timeout=10).stdout
    except Exception:
        return ""


def stacking():
    """Client window ids, bottom to top."""
    out = _xprop("-root", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out.split("#", 1)[-1])]


def name(window):
    m = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', _xprop("-id", hex(window), "_NET_WM_NAME"))
    return m.group(1) if m else None


def transient_for(window):
    m = re.search(r"window id # (0x[0-9a-fA-F]+)", _xprop("-id", hex(window), "WM_TRANSIENT_FOR"))
    return int(m.group(1), 16) if m else None


def frame_extents(window):
    """left, right, top, bottom, or None before the window manager set them."""
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", _xprop("-id", hex(window), "_NET_FRAME_EXTENTS"))
    return tuple(int(v) for v in m.groups()) if m else None


def client_geometry(window):
    """x, y, width, height of the client area on the screen."""
    try:
        out = subprocess.run(["xwininfo", "-id", hex(window)], capture_output=True, text=True, timeout=10).stdout
    except Exception:
        return None
    fields = {}
    for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"), ("w", "Width"),
                       ("h", "Height")):
        m = re.search(label + r":\s+(-?\d+)", out)
        if not m:
            return None
        fields[key] = int(m.group(1))
    return fields["x"], fields["y"], fields["w"], fields["h"]


def frame_geometry(window):
    """x, y, width, height of the window with its frame, or None before the
    window manager framed it."""
    extents = frame_extents(window)
    client = client_geometry(window)
    if extents is None or client is None:
        return None
    left, right, top, bottom = extents
    x, y, w, h = client
    return x - left, y - top, w + left + right, h + top + bottom


def window_manager():
    """The name the running window manager gives itself, or None."""
    m = re.search(r"window id # (0x[0-9a-fA-F]+)", _xprop("-root", "_NET_SUPPORTING_WM_CHECK"))
    return name(int(m.group(1), 16)) if m else None


def windows_named(title):
    return [w for w in stacking() if name(w) == title]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_by_window_manager(window):
    """Asks the window manager to close window, as its close box does."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(None)
    if not dpy:
        return False
    event = _Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.send_event = 1
    event.xclient.display = dpy
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(dpy, b"_NET_CLOSE_WINDOW", 0)
    event.xclient.format = 32
    event.xclient.data[0] = 0  # CurrentTime
    event.xclient.data[1] = 2  # from a pager or a user's tool
    mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
    x.XSendEvent(dpy, x.XDefaultRootWindow(dpy), 0, mask, ctypes.byref(event))
    x.XFlush(dpy)
    x.XCloseDisplay(dpy)
    return True
