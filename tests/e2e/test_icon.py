"""The window's icon: the six sizes of the application icon, pixel for pixel."""

import os
import subprocess
import tempfile
import unittest

from harness import E2ETestCase, HERE, wait_for

ICON_SOURCE = os.path.join(HERE, "..", "..", "icon", "app-icon.svg")
SIZES = (256, 128, 64, 48, 32, 16)


def rendered_argb(size):
    """The icon drawn at `size` px by the tool the build uses, as ARGB words."""
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "icon.png")
        subprocess.run(["rsvg-convert", f"--width={size}", f"--height={size}", "--format=png",
                        f"--output={png}", ICON_SOURCE], check=True, timeout=30)
        rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True, capture_output=True,
                              timeout=30).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2] for i in range(0, len(rgba), 4)]


def icon_images(display, wid):
    """_NET_WM_ICON split into {size: ARGB words}: width, height, then the pixels, per image."""
    # -len: xprop reads only the first 250,000 bytes of a property unless told otherwise.
    out = display.run(["xprop", "-len", "100000000", "-id", str(wid), "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                      check=False)
    if " = " not in out:
        return {}
    words = [int(v) for v in out.split(" = ", 1)[1].split(",")]
    images, i = {}, 0
    while i + 2 <= len(words):
        width, height = words[i], words[i + 1]
        pixels = words[i + 2:i + 2 + width * height]
        images.setdefault((width, height), []).append(pixels)
        i += 2 + width * height
    return images


class WindowIcon(E2ETestCase):
    def test_window_carries_the_six_icon_images(self):
        program = self.start()
        wid = program.window()
        images = wait_for(lambda: icon_images(self.display, wid), what="_NET_WM_ICON on the window")

        self.assertEqual(sorted(images), sorted((s, s) for s in SIZES))
        for size in SIZES:
            with self.subTest(size=size):
                self.assertEqual(len(images[(size, size)]), 1, "one image of each size")
                self.assertTrue(images[(size, size)][0] == rendered_argb(size), "pixels differ from the icon")


if __name__ == "__main__":
    unittest.main()
