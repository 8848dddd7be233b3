"""How the program ends: failed starts, quits from outside, a crashed web process."""

import os
import re
import signal
import unittest

from harness import PROBE_NO_INDEX, TITLE, E2ETestCase, template, wait_for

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
        self.display.screenshot(self.shot_name())
        self.assertTrue(program.running, "the program must wait for the box to be dismissed")
        self.display.xdotool("windowactivate", "--sync", dialog)
        self.display.xdotool("key", "Return")
        self.assertEqual(program.wait_exit(), 255)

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


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


if __name__ == "__main__":
    unittest.main()
