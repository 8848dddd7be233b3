"""A framed site flooding the message handler must not freeze the window.

The bound is about what a user sees as a freeze: while 1 MiB texts without the
key pour in (200 at once, then one every 50 ms), every _NET_WM_PING is answered
within 1 s, and Alt+F4 ends the program within 3 s.
"""

import unittest

import flood
from harness import E2ETestCase

FLOOD_SECONDS = 4
PING_BOUND = 1.0
CLOSE_BOUND = 3.0


class Flood(E2ETestCase):
    pages = {"/flood.html": flood.FLOOD_PAGE}

    def test_window_answers_and_closes_while_the_frame_floods_it(self):
        program = self.start(None, self.server.base + "/flood.html")
        program.wait_topmost()
        figures = flood.run(program, self.server, FLOOD_SECONDS, ping_wait=PING_BOUND, close_wait=CLOSE_BOUND)
        print(f"pings answered in {['-' if p is None else f'{p * 1000:.0f} ms' for p in figures.pings]}; "
              f"posted {figures.posted_at_start} at once, {figures.posted_at_end} by the end; "
              f"closed {figures.close_seconds} s after Alt+F4", flush=True)

        self.assertEqual(figures.posted_at_start, flood.BURST)
        self.assertGreater(figures.posted_at_end, figures.posted_at_start + FLOOD_SECONDS * 1000 // flood.EVERY_MS // 2,
                           "the flood did not go on while the window was pinged")
        self.assertGreater(len(figures.pings), 3)
        self.assertLessEqual(figures.slowest_ping, PING_BOUND, figures.pings)
        self.assertIsNotNone(figures.close_seconds, f"still running {CLOSE_BOUND} s after Alt+F4")
        self.assertEqual(figures.exit_status, 0)
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    unittest.main()
