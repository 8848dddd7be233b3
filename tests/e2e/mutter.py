"""A GNOME Wayland session without a screen: headless mutter with Xwayland.

mutter runs as the Wayland compositor of a D-Bus session of its own and starts
Xwayland, whose display it manages as the X window manager. Programs started in
the session get what a GNOME session gives them: WAYLAND_DISPLAY and DISPLAY
both, Xwayland's XAUTHORITY, the session bus. The observing methods of
harness.Display, and its clicks, work on Xwayland's screen. A window manager's
move follows mutter's own pointer, which XTEST (xdotool) does not move: drags go
through mutter's remote-desktop input instead, as a real mouse's would.
"""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time
import warnings

from harness import Display, die_with_runner, kill_group, marked, wait_for


def read_text(path):
    """The file's text, or '' while it does not exist."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class MutterSession(Display):
    """mutter --headless --wayland on one virtual monitor, in its own D-Bus session."""

    def __init__(self, width=1600, height=1000):
        # Not Display.__init__: that starts Xvfb; here the X server is mutter's Xwayland.
        self.width, self.height = width, height
        self.runtime = tempfile.mkdtemp(prefix="e2e-mutter-")
        self.home = os.path.join(self.runtime, "home")
        os.makedirs(self.home)
        self.log_path = os.path.join(self.runtime, "mutter.log")
        bus_file = os.path.join(self.runtime, "bus-address")
        # Marked as the run's: what the session starts is in the run's leftover check.
        base_env = marked({
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "C.UTF-8",
        })
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(
                ["dbus-run-session", "--", "sh", "-c",
                 'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$0" && exec mutter --headless '
                 f'--virtual-monitor {width}x{height} --wayland', bus_file],
                env=base_env, cwd=self.runtime, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=die_with_runner)
        try:
            self.name = wait_for(self._x_display, timeout=60, what="mutter to name its X display")
            authority = wait_for(lambda: glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")),
                                 timeout=30, what="Xwayland's authority file")[0]
            bus = wait_for(lambda: read_text(bus_file), timeout=30, what="the session bus address")
            self.env = dict(base_env, DISPLAY=self.name, XAUTHORITY=authority,
                            WAYLAND_DISPLAY="wayland-0", DBUS_SESSION_BUS_ADDRESS=bus)
            wait_for(self._wm_ready, timeout=60, what="mutter to manage Xwayland's screen")
        except BaseException:
            self.close()
            raise

    def _x_display(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"mutter ended with {self.proc.returncode}: {self.log()}")
        match = re.search(r"Using public X11 display (:\d+)", self.log())
        return match and match.group(1)

    def log(self):
        return read_text(self.log_path)

    def program_env(self):
        """What a program started in the session gets on top of its own folders."""
        return {key: self.env[key] for key in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
                                               "DBUS_SESSION_BUS_ADDRESS")} | {
            "XDG_RUNTIME_DIR": self.runtime, "GDK_BACKEND": None}

    def remote_pointer(self):
        """A pointer driven through mutter's own input, for as long as it is held."""
        return RemotePointer(self.env["DBUS_SESSION_BUS_ADDRESS"])

    def close(self):
        """Ends the session: its whole process group (dbus-run-session,
        dbus-daemon, mutter, Xwayland). What escaped the group is left to the
        run's leftover check."""
        kill_group(self.proc)
        shutil.rmtree(self.runtime, ignore_errors=True)


class RemotePointer:
    """mutter's pointer, moved and pressed through its remote-desktop D-Bus API.

    The session lives as long as this connection to the session bus does.
    """

    BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
    SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
    BUTTON_LEFT = 0x110  # evdev's BTN_LEFT

    def __init__(self, bus_address):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ImportWarning)  # gi's importer predates exec_module
            import gi
            gi.require_version("Gio", "2.0")
            from gi.repository import Gio, GLib
        self._gio, self._glib = Gio, GLib
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self._bus = Gio.DBusConnection.new_for_address_sync(bus_address, flags, None, None)
        self._session = self._call("/org/gnome/Mutter/RemoteDesktop", self.BUS_NAME, "CreateSession").unpack()[0]
        self._call(self._session, self.SESSION, "Start")

    def _call(self, path, interface, method, signature=None, *args):
        parameters = self._glib.Variant(signature, args) if signature else None
        return self._bus.call_sync(self.BUS_NAME, path, interface, method, parameters, None,
                                   self._gio.DBusCallFlags.NONE, 10000, None)

    def _move_by(self, dx, dy):
        self._call(self._session, self.SESSION, "NotifyPointerMotionRelative", "(dd)", float(dx), float(dy))

    def move_to(self, x, y):
        # Relative motion only (absolute needs a screen-cast stream): into the
        # top-left corner first, where the pointer stops, then on to the point.
        self._move_by(-100000, -100000)
        self._move_by(x, y)

    def glide(self, dx, dy, steps=10, pause=0.03):
        done_x = done_y = 0
        for i in range(1, steps + 1):
            step_x, step_y = dx * i // steps - done_x, dy * i // steps - done_y
            self._move_by(step_x, step_y)
            done_x, done_y = done_x + step_x, done_y + step_y
            time.sleep(pause)

    def button(self, pressed):
        self._call(self._session, self.SESSION, "NotifyPointerButton", "(ib)", self.BUTTON_LEFT, pressed)

    def close(self):
        try:
            self._call(self._session, self.SESSION, "Stop")
        finally:
            self._bus.close_sync(None)
