"""A toggle of maximise sent while the document is still parsing is dropped.

The probe page (probe/early-toggle) calls window.shell.toggleMaximise() from an
inline script in its body; the window must not end up maximised after the load.
A click on the page, once loaded, sends the same command, which then works.
"""

import os
import unittest

from harness import WHITE, E2ETestCase, stays, wait_for

PROBE_EARLY_TOGGLE = os.environ.get("E2E_PROBE_EARLY_TOGGLE", "")
MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


class EarlyToggle(E2ETestCase):

    def test_toggle_before_the_first_load_is_dropped(self):
        if not PROBE_EARLY_TOGGLE:
            raise unittest.SkipTest("run from CTest, which names the executables")
        program = self.start(PROBE_EARLY_TOGGLE)
        program.wait_topmost()
        program.wait_content(WHITE, name=self.shot_name("-loaded"))
        geometry = program.geometry()
        self.assertTrue(stays(lambda: not program.wm_state() & MAXIMISED and program.geometry() == geometry,
                              duration=2), f"{program.wm_state()} {program.geometry()}, was {geometry}")

        x, y, w, h = geometry
        program.click((x + w // 2, y + h // 2))
        wait_for(lambda: MAXIMISED <= program.wm_state(), what="the window maximised by the page after the load")
        self.assertTrue(program.running)
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    unittest.main()
