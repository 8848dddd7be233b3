"""A first start without a settings file and without an address."""

import os
import subprocess
import unittest

from harness import (BAR_HEIGHT, BAR_RGB, BUTTON_WIDTH, NOTICE_RGB, TITLE, WHITE, E2ETestCase,
                     near, template, wait_for)

NOTICE_FIRST_LINE = "未傳入有效的網址參數"   # 10 full-width characters
NOTICE_SECOND_LINE = "當前收到參數：無"       # 8 full-width characters
FONT_SIZE = 20


def ink(rgb):
    """How much of the notice's grey covers a pixel on white, 0 to 1."""
    return max(0.0, min(1.0, (255 - rgb[0]) / (255 - NOTICE_RGB[0])))


def ink_bands(shot, box, threshold=0.3):
    """Groups the inked rows of `box` into bands (lines of text).

    Returns one dict per band: top, bottom, left, right and the ink per column.
    """
    x0, y0, x1, y1 = box
    rows = {}
    for x, y, rgb in shot.region(x0, y0, x1, y1):
        amount = ink(rgb)
        if amount > threshold:
            rows.setdefault(y, {})[x] = amount
    bands = []
    for y in sorted(rows):
        if bands and y - bands[-1]["bottom"] <= 3:
            band = bands[-1]
        else:
            band = {"top": y, "columns": {}}
            bands.append(band)
        band["bottom"] = y
        for x, amount in rows[y].items():
            band["columns"][x] = band["columns"].get(x, 0.0) + amount
    for band in bands:
        band["left"], band["right"] = min(band["columns"]), max(band["columns"])
    return bands


class FreshStart(E2ETestCase):

    def setUp(self):
        self.program = self.start()
        self.window = self.program.window()

    def test_window_and_settings_file(self):
        program, display = self.program, self.display
        program.wait_topmost()
        self.assertEqual(display.prop(self.window, "WM_NAME"), f'"{TITLE}"')
        self.assertEqual(display.prop(self.window, "_NET_WM_NAME"), f'"{TITLE}"')
        hints = display.cardinals(self.window, "_MOTIF_WM_HINTS")
        self.assertTrue(hints and hints[0] & 0x2 and hints[2] == 0,
                        f"no decorations asked for in _MOTIF_WM_HINTS: {hints}")
        self.assertEqual(display.cardinals(self.window, "_NET_FRAME_EXTENTS"), [0, 0, 0, 0])
        # Centred on the work area, at the default size.
        ax, ay, aw, ah = display.work_area()
        self.assertEqual(program.geometry(), (ax + (aw - 1024) // 2, ay + (ah - 700) // 2, 1024, 700))
        self.assertEqual(program.ini_bytes(), template(1024, 700))
        self.assertEqual(len(program.ini_bytes()), 108)
        self.assertEqual(os.stat(program.ini_path).st_mode & 0o777, 0o644)

    def test_title_bar_and_notice_are_drawn(self):
        program = self.program
        x, y, w, h = program.geometry()
        content = (x, y + BAR_HEIGHT, x + w, y + h)

        def notice_drawn():
            shot = self.display.screenshot(self.shot_name())
            bands = ink_bands(shot, content)
            return (shot, bands) if near(shot.pixel(x + 5, y + 5), BAR_RGB) and len(bands) == 2 else None

        shot, (first, second) = wait_for(notice_drawn, timeout=20, interval=0.2, what="the notice")

        # The bar: 40 rows of #2c3e50 across the whole width, white below it.
        bar_width = w - 2 * BUTTON_WIDTH
        for px in (x, x + bar_width // 2, x + bar_width - 1):
            for py in (y, y + BAR_HEIGHT - 1):
                self.assertTrue(near(shot.pixel(px, py), BAR_RGB), f"bar colour at {px},{py}: {shot.pixel(px, py)}")
            self.assertEqual(shot.pixel(px, y + BAR_HEIGHT), WHITE, f"white below the bar at {px}")
        for px, py in ((x, y + h - 1), (x + w - 1, y + h - 1), (x + w - 1, y + BAR_HEIGHT)):
            self.assertEqual(shot.pixel(px, py), WHITE, f"white content at {px},{py}")

        # Both buttons carry a white glyph on the bar.
        for left in (x + w - 2 * BUTTON_WIDTH, x + w - BUTTON_WIDTH):
            glyph = [p for _, _, p in shot.region(left, y, left + BUTTON_WIDTH, y + BAR_HEIGHT) if min(p) > 200]
            self.assertGreater(len(glyph), 8, f"glyph of the button at x={left}")

        # The notice is grey text...
        grey = [p for _, _, p in shot.region(*content) if near(p, NOTICE_RGB, 10)]
        self.assertGreater(len(grey), 200, "pixels in the notice's grey")
        # ...in two centred lines...
        for band in (first, second):
            self.assertAlmostEqual((band["left"] + band["right"]) / 2, x + w / 2, delta=4)
        middle = (first["top"] + second["bottom"]) / 2
        self.assertAlmostEqual(middle, y + BAR_HEIGHT + (h - BAR_HEIGHT) / 2, delta=12)
        # ...set in a CJK font: every character takes one full em, so the lines are
        # as wide as their character counts say (a missing-glyph box is narrower)...
        for band, text in ((first, NOTICE_FIRST_LINE), (second, NOTICE_SECOND_LINE)):
            width = band["right"] - band["left"] + 1
            self.assertAlmostEqual(width, len(text) * FONT_SIZE, delta=len(text) * FONT_SIZE * 0.08,
                                   msg=f"width of the line {text!r}")
        # ...and the characters are real glyphs: their ink differs from character to
        # character (入 has two strokes, 數 fifteen), while missing-glyph boxes all look alike.
        cell = (first["right"] - first["left"] + 1) / len(NOTICE_FIRST_LINE)
        cells = [0.0] * len(NOTICE_FIRST_LINE)
        for column, amount in first["columns"].items():
            cells[min(len(cells) - 1, int((column - first["left"]) / cell))] += amount
        self.assertGreater(max(cells), 2 * min(cells), f"ink per character: {cells}")
        self.assertEqual(cells.index(min(cells)), NOTICE_FIRST_LINE.index("入"), f"ink per character: {cells}")

    def test_close_button_quits(self):
        program = self.program
        program.wait_bar(self.shot_name())
        before = program.ini_bytes()
        program.click(program.close_button())
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.stderr(), "")
        self.assertEqual(program.ini_bytes(), before)


class FontsPresent(unittest.TestCase):
    def test_a_traditional_chinese_font_is_installed(self):
        fonts = subprocess.run(["fc-list", ":lang=zh-tw", "family"], capture_output=True, text=True).stdout
        self.assertTrue(fonts.strip(), "no font for Traditional Chinese (fonts-noto-cjk) is installed")


if __name__ == "__main__":
    unittest.main()
