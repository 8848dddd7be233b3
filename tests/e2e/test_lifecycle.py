"""How the program ends: failed starts, quits from outside, a crashed web process."""

import os
import re
import signal
import subprocess
import time
import unittest

from harness import PROBE_NO_INDEX, TITLE, E2ETestCase, kill_group, template, wait_for

ERROR_LINE = re.compile(r"\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .+\n")


def unused_display():
    number = 90
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


class Lifecycle(E2ETestCase):

    def test_without_a_display_the_start_fails(self):
        for display in (None, unused_display()):
            with self.subTest(DISPLAY=display):
                program = self.start(display=None, env={"DISPLAY": display, "WAYLAND_DISPLAY": None})
                self.assertEqual(program.wait_exit(), 1)
                stderr = program.stderr()
                self.assertRegex(stderr, ERROR_LINE)
                self.assertEqual(len(ERROR_LINE.fullmatch(stderr).group(0)), len(stderr), stderr)
                self.assertEqual(stderr[len("YYYY/MM/DD HH:MM:SS "):], "cannot open display\n")
                self.assertEqual(program.ini_bytes(), template(1024, 700))

    def test_quits_from_outside_end_with_status_0(self):
        def alt_f4(program):
            self.display.xdotool("windowactivate", "--sync", program.window())
            self.display.xdotool("key", "--clearmodifiers", "alt+F4")

        for name, quit in (("SIGINT", lambda p: p.signal(signal.SIGINT)),
                           ("SIGTERM", lambda p: p.signal(signal.SIGTERM)),
                           ("Alt+F4", alt_f4)):
            with self.subTest(name):
                program = self.start()
                program.wait_topmost()
                quit(program)
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(program.stderr(), "")

    def test_crashed_web_process(self):
        program = self.start()
        main_window = program.window()
        program.wait_bar()
        web = wait_for(lambda: [pid for pid in program.descendants() if comm(pid).startswith("WebKitWebProces")],
                       what="the web process")
        # SIGABRT: a SIGSEGV sent with kill() is taken by the web process's own
        # fault handler and does not end it.
        for pid in web:
            os.kill(pid, signal.SIGABRT)
        dialog = wait_for(lambda: program.display.find_windows(program.pid, "^Error$"), what="the error box")[0]
        self.assertEqual(self.display.prop(dialog, "WM_TRANSIENT_FOR"), f"window id # {hex(main_window)}")
        self.assertIn("_NET_WM_STATE_MODAL", self.display.wm_state(dialog))
        self.display.screenshot(self.shot_name())
        self.assertTrue(program.running, "the program must wait for the box to be dismissed")
        box = self.active_picture(dialog, "-box")
        self.display.xdotool("windowactivate", "--sync", dialog)
        self.display.xdotool("key", "Return")
        self.assertEqual(program.wait_exit(), 255)
        # Its text, compared with a box of the same kind that says what it must.
        reference = subprocess.Popen(["/usr/bin/python3", "-c", REFERENCE_BOX, CRASH_TEXT], env=program.env,
                                     stdout=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(kill_group, reference)
        shown = wait_for(lambda: self.display.find_windows(reference.pid, "^Error$"), what="the reference box")[0]
        # Not assertEqual: its diff of two pictures takes minutes.
        self.assertTrue(self.active_picture(shown, "-reference") == box, "the crash box differs from one saying "
                         f"{CRASH_TEXT!r}; see {self.shot_name('-box')}.png and {self.shot_name('-reference')}.png")

    def active_picture(self, wid, name):
        """The window's client area as drawn while it is the active window."""
        self.display.xdotool("windowactivate", "--sync", wid)
        x, y, w, h = self.display.geometry(wid)

        def settled():
            time.sleep(0.3)
            shot = self.display.screenshot(self.shot_name(name))
            pixels = bytes(b for _, _, rgb in shot.region(x, y, x + w, y + h) for b in rgb)
            return (w, h, pixels) if pixels == getattr(settled, "last", None) else setattr(settled, "last", pixels)
        return wait_for(settled, what="the box to stop changing")

    def test_tree_without_index_html(self):
        program = self.start(PROBE_NO_INDEX)
        windows = []

        def ended():
            windows.extend(self.display.find_windows(program.pid, ".*"))
            return not program.running
        wait_for(ended, timeout=20, interval=0.02, what="the program to end")
        self.assertEqual(program.wait_exit(), 1)
        self.assertEqual(windows, [], f"windows appeared: {windows}")
        self.assertIn("index.html", program.stderr())
        self.assertFalse(self.display.find_windows(program.pid, TITLE))


CRASH_TEXT = "The web view process crashed and the application needs to be restarted."
# A GTK error box titled "Error" with an OK button and the error icon, saying argv[1].
REFERENCE_BOX = """
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
box = Gtk.MessageDialog(message_type=Gtk.MessageType.ERROR, buttons=Gtk.ButtonsType.OK, text=sys.argv[1])
box.set_title("Error")
icon = Gtk.Image.new_from_icon_name("dialog-error", Gtk.IconSize.DIALOG)
icon.show()
box.set_image(icon)
box.run()
"""


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


if __name__ == "__main__":
    unittest.main()
