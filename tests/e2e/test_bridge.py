"""The bound window-size methods, called from a page of the internal origin.

The probe is the viewer built with a test page whose script calls whatever
method the test hands it and reports how the promise settled.
"""

import os
import queue
import unittest

from harness import NOBODY, PROBE, E2ETestCase, stays, template, wait_for

TOO_SMALL = "width/height too small (min 320x240)"
MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


class Probe:
    def __init__(self, test, **kwargs):
        self.server = test.server
        for pending in (self.server.steps, self.server.outcomes):
            while not pending.empty():
                pending.get_nowait()
        self.program = test.start(PROBE, self.server.base + "/probe", **kwargs)
        test.addCleanup(self.server.steps.put, {"done": True})

    def call(self, method, *args, timeout=20):
        self.server.steps.put({"method": method, "args": list(args)})
        try:
            outcome = self.server.outcomes.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no outcome of {method}{args} within {timeout} s; "
                                 f"stderr: {self.program.stderr()!r}") from None
        print(f"{method}{tuple(args)} -> {outcome}", flush=True)
        return outcome

    def window_command(self, command):
        """Has the page send a window command such as toggleMaximise."""
        self.server.steps.put({"window": command})
        self.server.outcomes.get(timeout=20)


class WindowSizeMethods(E2ETestCase):

    def assertResolved(self, outcome, json_text):
        self.assertTrue(outcome["resolved"], outcome)
        self.assertIn("value", outcome, "resolved with undefined")
        self.assertEqual(outcome["json"], json_text)

    def assertRejected(self, outcome, text=None, naming=None):
        self.assertFalse(outcome["resolved"], outcome)
        self.assertEqual(outcome["type"], "string", outcome)
        if text is not None:
            self.assertEqual(outcome["error"], text)
        if naming is not None:
            self.assertIn(naming, outcome["error"])
            self.assertNotEqual(outcome["error"], TOO_SMALL)

    def test_get_and_save(self):
        probe = Probe(self)
        program = probe.program
        program.wait_topmost()
        self.assertResolved(probe.call("GetWindowSettings"), '{"height":700,"width":1024}')

        x, y, _, _ = program.geometry()
        self.assertResolved(probe.call("SaveWindowSettings", 320, 240), "null")
        program.wait_geometry((x, y, 320, 240), what="320x240 at the same top-left corner")
        self.display.screenshot(self.shot_name("-320x240"))
        self.assertEqual(program.ini_bytes(), template(320, 240))
        self.assertEqual(len(program.ini_bytes()), 107)
        self.assertResolved(probe.call("GetWindowSettings"), '{"height":240,"width":320}')

        refusals = [
            ("SaveWindowSettings", [319, 240], TOO_SMALL, None),
            ("SaveWindowSettings", [320, 239], TOO_SMALL, None),
            ("SaveWindowSettings", [-800, 600], TOO_SMALL, None),
            ("SaveWindowSettings", [None, 240], TOO_SMALL, None),
            ("SaveWindowSettings", [800], None, "SaveWindowSettings"),
            ("SaveWindowSettings", [800, 600, 1], None, "SaveWindowSettings"),
            ("SaveWindowSettings", [800.5, 600], None, "SaveWindowSettings"),
            ("SaveWindowSettings", ["800", 600], None, "SaveWindowSettings"),
            ("GetWindowSettings", [1], None, "GetWindowSettings"),
        ]
        for method, args, text, naming in refusals:
            with self.subTest(method=method, args=args):
                self.assertRejected(probe.call(method, *args), text, naming)
        # Nothing of the refused calls reached App, the window or the file.
        self.assertResolved(probe.call("GetWindowSettings"), '{"height":240,"width":320}')
        self.assertEqual(program.geometry()[2:], (320, 240))
        self.assertEqual(program.ini_bytes(), template(320, 240))

    def test_save_into_a_read_only_file(self):
        # Run as another user: root would write through the missing permission.
        probe = Probe(self, ini=template(1024, 700), ini_mode=0o444, user=NOBODY)
        program = probe.program
        program.wait_topmost()
        outcome = probe.call("SaveWindowSettings", 800, 600)
        self.assertRejected(outcome, f"open {os.path.realpath(program.ini_path)}: permission denied")
        program.wait_size(800, 600)
        self.assertResolved(probe.call("GetWindowSettings"), '{"height":600,"width":800}')
        self.assertEqual(program.ini_bytes(), template(1024, 700))

    def test_save_while_maximised(self):
        probe = Probe(self)
        program = probe.program
        program.wait_topmost()
        work_area = self.display.work_area()

        def maximised():
            return program.geometry() == work_area and MAXIMISED <= program.wm_state()

        def restored_to(width, height):
            return program.geometry()[2:] == (width, height) and not program.wm_state() & MAXIMISED

        probe.window_command("toggleMaximise")
        wait_for(maximised, what="the window maximised")

        self.assertResolved(probe.call("SaveWindowSettings", 800, 600), "null")
        wait_for(lambda: restored_to(800, 600), what="800x600, not maximised")
        self.assertTrue(stays(lambda: restored_to(800, 600)), f"{program.geometry()} {program.wm_state()}")
        self.assertEqual(program.ini_bytes(), template(800, 600))

        probe.window_command("toggleMaximise")
        wait_for(maximised, what="the window maximised again")
        self.assertTrue(stays(maximised))
        probe.window_command("toggleMaximise")
        wait_for(lambda: restored_to(800, 600), what="the window restored to 800x600")
        self.assertTrue(stays(lambda: restored_to(800, 600)))


if __name__ == "__main__":
    unittest.main()
