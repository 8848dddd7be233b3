"""Sends _NET_WM_PING to a window, as a window manager does, and times the answer.

A client answers by sending the same message back to the root window, which it
can do only from its event loop: an unanswered ping is a window that is frozen.
Talks X through libX11 with ctypes, on a connection of its own.
"""

import ctypes
import ctypes.util
import select
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

_CLIENT_MESSAGE = 33
_NO_EVENT_MASK = 0
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]


class Pinger:
    """One X connection that pings one window at a time."""

    def __init__(self, display_name):
        self.display = _x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = _x11.XDefaultRootWindow(self.display)
        self.protocols = _x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping_atom = _x11.XInternAtom(self.display, b"_NET_WM_PING", 0)
        # The answer goes to the root window with the substructure masks.
        _x11.XSelectInput(self.display, self.root, _SUBSTRUCTURE_NOTIFY_MASK)
        self.stamp = 1

    def ping(self, window, timeout):
        """Seconds until `window` answered, or None when it did not within `timeout`."""
        self.stamp += 1
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.protocols
        event.client.format = 32
        event.client.l[0] = self.ping_atom
        event.client.l[1] = self.stamp  # told apart from the window manager's own pings by this
        event.client.l[2] = window
        sent = time.monotonic()
        _x11.XSendEvent(self.display, window, 0, _NO_EVENT_MASK, ctypes.byref(event))
        _x11.XFlush(self.display)
        fd = _x11.XConnectionNumber(self.display)
        deadline = sent + timeout
        while True:
            while _x11.XPending(self.display):
                _x11.XNextEvent(self.display, ctypes.byref(event))
                c = event.client
                if (event.type == _CLIENT_MESSAGE and c.message_type == self.protocols
                        and c.l[0] == self.ping_atom and c.l[1] == self.stamp and c.l[2] == window):
                    return time.monotonic() - sent
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], left)

    def close(self):
        if self.display:
            _x11.XCloseDisplay(self.display)
            self.display = None
