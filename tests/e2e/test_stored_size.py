"""The size stored in TolvarnSet.ini decides the window's first size."""

import unittest

from harness import BAR_HEIGHT, BAR_RGB, WHITE, E2ETestCase, near, template


class StoredSize(E2ETestCase):
    # Room for a 1600 x 1200 window at scale 2.
    screen = (3200, 2400)

    def test_stored_size_is_used_and_the_file_left_alone(self):
        ini = b"; written by hand\n[Window]\nwidth=800\r\n  HEIGHT =  600\nother = x\n"
        program = self.start(ini=ini)
        program.wait_topmost()
        self.assertEqual(program.geometry()[2:], (800, 600))
        self.assertEqual(program.ini_bytes(), ini)

    def test_scale_factor_multiplies_the_stored_size(self):
        program = self.start(ini=template(800, 600), env={"GDK_SCALE": "2"})
        program.wait_topmost()
        self.assertEqual(program.geometry()[2:], (1600, 1200))
        # The page is drawn at scale 2 too: an 80-row bar.
        shot = program.wait_bar(self.shot_name())
        x, y, w, _ = program.geometry()
        self.assertTrue(near(shot.pixel(x + w // 3, y + 2 * BAR_HEIGHT - 1), BAR_RGB))
        self.assertEqual(shot.pixel(x + w // 3, y + 2 * BAR_HEIGHT), WHITE)
        self.assertEqual(program.ini_bytes(), template(800, 600))

    def test_unusable_file_is_replaced_with_the_defaults(self):
        for ini in (b"[PARAM]\nWidth = 100\nHeight = 600\n", b"", b"Width = 800\nHeight = 600.0\n"):
            with self.subTest(ini=ini):
                program = self.start(ini=ini)
                program.wait_topmost()
                self.assertEqual(program.geometry()[2:], (1024, 700))
                self.assertEqual(program.ini_bytes(), template(1024, 700))
                program.close()


if __name__ == "__main__":
    unittest.main()
