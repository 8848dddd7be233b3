"""A local address in the frame, and the window's title bar, buttons and edges."""

import time
import unittest

from harness import BAR_HEIGHT, BAR_RGB, E2ETestCase, near, stays

PAGE_RGB = (214, 42, 168)
PAGE = """<!DOCTYPE html>
<html><head><style>html, body { margin: 0; height: 100%%; background: rgb%s; }</style></head>
<body></body></html>""" % (PAGE_RGB,)

MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


class LocalAddress(E2ETestCase):
    pages = {"/page.html": PAGE}

    def setUp(self):
        self.program = self.start(None, self.server.base + "/page.html")
        self.program.wait_topmost()
        # The framed page is drawn once the first navigation has completed.
        self.shot = self.program.wait_content(PAGE_RGB, name=self.shot_name("-loaded"))
        self.start_geometry = self.program.geometry()

    def unchanged(self):
        return self.program.geometry() == self.start_geometry and not (self.program.wm_state() & MAXIMISED)

    def test_frame_fills_the_content_area(self):
        x, y, w, h = self.start_geometry
        shot = self.shot
        self.assertTrue(near(shot.pixel(x + w // 3, y + BAR_HEIGHT - 1), BAR_RGB))
        for px, py in ((x, y + BAR_HEIGHT), (x + w - 1, y + BAR_HEIGHT), (x, y + h - 1), (x + w - 1, y + h - 1)):
            self.assertTrue(near(shot.pixel(px, py), PAGE_RGB), f"framed page at {px},{py}: {shot.pixel(px, py)}")

    def test_dragging_the_bar_moves_the_window(self):
        d, program = self.display, self.program
        x, y, w, h = self.start_geometry
        px, py = program.bar_point()
        d.move_pointer(px, py)
        d.xdotool("mousedown", 1)
        try:
            d.glide(px, py, 150, 80)
            program.wait_geometry((x + 150, y + 80, w, h), what="the window to follow the pointer")
        finally:
            d.xdotool("mouseup", 1)
        self.assertTrue(stays(lambda: program.geometry() == (x + 150, y + 80, w, h)))
        self.assertFalse(program.wm_state() & MAXIMISED)

    def test_presses_that_do_not_move_the_window(self):
        d, program = self.display, self.program

        def press_release_then_move(px, py):
            d.xdotool("mousedown", 1)
            time.sleep(0.1)
            d.xdotool("mouseup", 1)
            d.glide(px, py, 150, 80)

        def right_button_drag(px, py):
            d.xdotool("mousedown", 3)
            try:
                d.glide(px, py, 150, 80)
            finally:
                d.xdotool("mouseup", 3)

        def double_click(px, py):
            d.xdotool("click", "--repeat", 2, "--delay", 80, 1)

        def second_press_of_double_click_held_and_moved(px, py):
            # One invocation, so the second press falls well within the double-click time.
            d.xdotool("click", 1, "sleep", 0.08, "mousedown", 1,
                      *[a for i in range(1, 11) for a in ("mousemove", px + 15 * i, py + 8 * i, "sleep", 0.03)])
            d.xdotool("mouseup", 1)

        def primary_press_while_secondary_held(px, py):
            d.xdotool("mousedown", 3, "mousedown", 1)
            try:
                d.glide(px, py, 150, 80)
            finally:
                d.xdotool("mouseup", 1, "mouseup", 3)

        def press_on_a_button_then_move(px, py):
            bx, by = program.maximise_button()
            d.move_pointer(bx, by)
            d.xdotool("mousedown", 1)
            try:
                d.glide(bx, by, -150, 80)  # released away from the button: no click either
            finally:
                d.xdotool("mouseup", 1)

        for case in (press_release_then_move, right_button_drag, double_click,
                     second_press_of_double_click_held_and_moved, primary_press_while_secondary_held,
                     press_on_a_button_then_move):
            with self.subTest(case.__name__):
                px, py = program.bar_point()
                d.move_pointer(px, py)
                case(px, py)
                self.assertTrue(stays(self.unchanged), f"window after {case.__name__}: "
                                f"{program.geometry()} {sorted(program.wm_state())}, was {self.start_geometry}")
                d.move_pointer(*program.bar_point())
                time.sleep(0.5)  # longer than the double-click time, so cases stay apart

    def test_maximise_button_maximises_and_restores(self):
        program = self.program
        program.click(program.maximise_button())
        self.program.wait_geometry(self.display.work_area(), what="the window to fill the work area")
        self.assertTrue(MAXIMISED <= program.wm_state(), program.wm_state())
        self.assertIn("_NET_WM_STATE_ABOVE", program.wm_state())
        program.wait_content(PAGE_RGB, name=self.shot_name("-maximised"))

        program.click(program.maximise_button())
        program.wait_geometry(self.start_geometry, what="the former geometry")
        self.assertFalse(program.wm_state() & MAXIMISED)
        self.assertIn("_NET_WM_STATE_ABOVE", program.wm_state())

    def test_edges_resize_the_window(self):
        d, program = self.display, self.program
        x, y, w, h = self.start_geometry

        def drag(px, py, dx, dy, want):
            d.move_pointer(px, py)
            d.xdotool("mousedown", 1)
            try:
                d.glide(px, py, dx, dy)
                program.wait_geometry(want)
            finally:
                d.xdotool("mouseup", 1)
            self.assertTrue(stays(lambda: program.geometry() == want))

        with self.subTest("bottom-right corner outwards"):
            drag(x + w - 2, y + h - 2, 100, 100, (x, y, w + 100, h + 100))
        with self.subTest("bottom-right corner inwards"):
            drag(x + w + 100 - 2, y + h + 100 - 2, -100, -100, (x, y, w, h))
        with self.subTest("the bar's top rows resize instead of moving"):
            drag(x + w // 3, y + 2, 0, -50, (x, y - 50, w, h + 50))
        program.wait_content(PAGE_RGB, name=self.shot_name("-resized"))


if __name__ == "__main__":
    unittest.main()
