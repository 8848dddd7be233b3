"""The viewer in a GNOME Wayland session: Debian's mutter, headless, with Xwayland.

The session sets WAYLAND_DISPLAY and DISPLAY both and no GDK_BACKEND, as GNOME
does; the window must still be on top, centred on the monitor, iconed and
draggable, which only an X11 window can ask for there.
"""

import signal
import unittest

from harness import E2ETestCase, WebServer, stays, wait_for
from mutter import MutterSession
from test_icon import SIZES, icon_images
from test_lifecycle import unused_display

MONITOR = (1600, 1000)
SIZE = (1024, 700)  # the settings file's default
FRAMED = """<!DOCTYPE html>
<html><body style="margin: 0; background: #fff">
<script>fetch('/report/loaded', {method: 'POST', body: '{}'});</script>
</body></html>"""


class GnomeWaylandSession(E2ETestCase):

    @classmethod
    def setUpClass(cls):
        cls.display = MutterSession(*MONITOR)
        cls.server = WebServer()
        cls.server.add_page("/framed.html", FRAMED)

    def start_in_session(self, **env):
        self.server.reports.pop("loaded", None)
        return self.start(None, self.server.base + "/framed.html", env=self.display.program_env() | env)

    def wait_loaded(self, program):
        def loaded():
            if not program.running:
                raise AssertionError(f"program ended with {program.proc.returncode}; stderr: {program.stderr()!r}")
            return self.server.reports.get("loaded")
        wait_for(loaded, timeout=60, what="the framed page to load")

    def quit(self, program):
        program.signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.stderr(), "")

    def test_window_is_on_top_centred_and_iconed(self):
        program = self.start_in_session()
        wid = program.window()
        program.wait_topmost()
        width, height = SIZE
        program.wait_geometry(((MONITOR[0] - width) // 2, (MONITOR[1] - height) // 2, width, height))
        self.wait_loaded(program)
        self.assertEqual(sorted(icon_images(self.display, wid)), sorted((s, s) for s in SIZES))
        self.quit(program)

    def test_dragging_the_bar_moves_the_window(self):
        program = self.start_in_session()
        program.wait_topmost()
        self.wait_loaded(program)  # the page, and so its drag handling, is up
        x, y, w, h = program.geometry()
        pointer = self.display.remote_pointer()
        self.addCleanup(pointer.close)
        point = program.bar_point()

        def pointer_on_bar():
            # mutter's virtual pointer may not take motion yet just after its session starts;
            # Xwayland's pointer tells where mutter's is once it is over the window.
            pointer.move_to(*point)
            return self.display.pointer() == point
        wait_for(pointer_on_bar, timeout=10, interval=0.2, what=f"mutter's pointer at {point}")
        pointer.button(True)
        try:
            pointer.glide(150, 80)
            program.wait_geometry((x + 150, y + 80, w, h), what="the window to follow the pointer")
        finally:
            pointer.button(False)
        self.assertTrue(stays(lambda: program.geometry() == (x + 150, y + 80, w, h)))
        self.quit(program)

    def test_on_wayland_without_an_x_display_or_when_told_to(self):
        cases = (("DISPLAY unset", {"DISPLAY": None}),
                 ("DISPLAY unreachable", {"DISPLAY": unused_display()}),
                 ("GDK_BACKEND=wayland", {"GDK_BACKEND": "wayland"}))
        for name, env in cases:
            with self.subTest(name):
                program = self.start_in_session(**env)
                self.wait_loaded(program)
                self.assertEqual(self.display.find_windows(program.pid, "."), [], "no X11 window")
                self.quit(program)


if __name__ == "__main__":
    unittest.main()
