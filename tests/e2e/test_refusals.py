"""What the framed site asks for and the viewer refuses: new windows, downloads,
permissions and the context menu; and the window showing itself after the first
load when nothing else shows it."""

import os
import re
import secrets
import stat
import unittest

from harness import BAR_HEIGHT, HERE, TITLE, E2ETestCase, stays, wait_for

PROBE_NO_SHOW = os.environ.get("E2E_PROBE_NO_SHOW", "")
PROBE_PERMISSIONS = os.environ.get("E2E_PROBE_PERMISSIONS", "")

REPORT = "const report = (topic, value) => fetch('/report/' + topic, { method: 'POST', body: JSON.stringify(value) });"

# Top half: a button that calls window.open; bottom half: a target=_blank link.
# Both are clicked for real, so the popup blocker does not stand in for the shell.
POPUP_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%%; }
#open, #link { display: block; box-sizing: border-box; width: 100%%; height: 50%%; border: 0; margin: 0; }
#open { background: #c33; } #link { background: #33c; }
</style></head><body>
<button id="open">open</button><a id="link" href="/opened.html" target="_blank">link</a>
<script>
%s
document.getElementById('open').addEventListener('click', () => {
  const opened = window.open('/opened.html');
  report('window-open', { opened: opened !== null });
});
document.getElementById('link').addEventListener('click', () => report('link', { clicked: true }));
report('popup-ready', {});
</script></body></html>""" % REPORT

OPENED_PAGE = "<!DOCTYPE html><script>%s report('opened', { href: location.href });</script>" % REPORT

# A file to save, by each road a site has: an attachment of a type the view can
# show and of one it cannot, a type it cannot show, and a link with `download`.
DOWNLOADS_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<script>
%s
for (const path of ['/attachment.html', '/attachment.bin', '/unknown-type']) {
  const frame = document.createElement('iframe');
  frame.src = path;
  document.body.appendChild(frame);
}
const link = document.createElement('a');
link.href = '/plain.txt';
link.download = 'saved.txt';
document.body.appendChild(link);
link.click();
setTimeout(() => report('downloads', { alive: true }), 3000);
</script></body></html>""" % REPORT

with open(os.path.join(HERE, "probe", "permissions", "permissions.js"), encoding="utf-8") as f:
    PERMISSIONS_SCRIPT = f.read()
PERMISSIONS_PAGE = "<!DOCTYPE html><script>%s</script>" % PERMISSIONS_SCRIPT
DENIED = {"geolocation": "error 1", "notification": "denied", "media": "NotAllowedError"}

# A plain page that says when it is left-clicked.
CLICK_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>html, body { margin: 0; height: 100%%; background: #3a7; }</style></head>
<body><script>
%s
document.addEventListener('click', event => report('left-click', { button: event.button }));
report('click-ready', {});
</script></body></html>""" % REPORT


class Refusals(E2ETestCase):
    pages = {"/popup.html": POPUP_PAGE, "/opened.html": OPENED_PAGE, "/downloads.html": DOWNLOADS_PAGE,
             "/permissions.html": PERMISSIONS_PAGE, "/click.html": CLICK_PAGE}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.marker = b"brimsel-download-" + secrets.token_hex(8).encode()
        body = b"<!DOCTYPE html><p>" + cls.marker + b"</p>"
        cls.server.add_response("/attachment.html", "text/html", body,
                                [("Content-Disposition", 'attachment; filename="brimsel-dl.html"')])
        cls.server.add_response("/attachment.bin", "application/octet-stream", cls.marker,
                                [("Content-Disposition", 'attachment; filename="brimsel-dl.bin"')])
        cls.server.add_response("/unknown-type", "application/x-brimsel-unknown", cls.marker, [])
        cls.server.add_response("/plain.txt", "text/plain", cls.marker, [])

    def setUp(self):
        with self.server.reported:
            self.server.reports.clear()

    def start_popup_page(self):
        """The program with the popup page drawn in its frame, and its main window."""
        program = self.start(None, self.server.base + "/popup.html")
        main = program.window()
        program.wait_topmost()
        self.server.wait_report("popup-ready", timeout=30)
        program.wait_bar()
        return program, main

    def windows(self, program):
        """Every visible window of the program, whatever its name."""
        return sorted(self.display.find_windows(program.pid))

    def frame_point(self, program, fraction):
        """A point in the middle of the frame, `fraction` of the way down it."""
        x, y, w, h = program.geometry()
        return x + w // 2, y + BAR_HEIGHT + int((h - BAR_HEIGHT) * fraction)

    def assertAlone(self, program, main):
        self.assertTrue(stays(lambda: program.running and self.windows(program) == [main], duration=2),
                        f"running={program.running} windows={self.windows(program)} (main {main})")

    def test_new_windows_are_refused(self):
        program, main = self.start_popup_page()

        program.click(self.frame_point(program, 0.25))
        self.assertEqual(self.server.wait_report("window-open"), {"opened": False})
        self.assertAlone(program, main)

        program.click(self.frame_point(program, 0.75))
        self.assertEqual(self.server.wait_report("link"), {"clicked": True})
        self.assertAlone(program, main)
        self.assertNotIn("opened", self.server.reports, "the new window's page was loaded")
        program.wait_bar(self.shot_name())

    def test_downloads_are_cancelled(self):
        program = self.start(None, self.server.base + "/downloads.html")
        program.wait_topmost()
        self.assertEqual(self.server.wait_report("downloads", timeout=30), {"alive": True})
        self.assertTrue(stays(lambda: program.running, duration=1.5))
        saved = []
        for root, _, files in os.walk(program.folder):
            for name in files:
                path = os.path.join(root, name)
                if not stat.S_ISREG(os.lstat(path).st_mode):
                    continue  # sockets of the session's buses
                with open(path, "rb") as f:
                    if name.startswith(("brimsel-dl", "saved", "plain", "unknown-type")) or self.marker in f.read():
                        saved.append(path)
        self.assertEqual(saved, [])
        program.wait_bar(self.shot_name())

    def test_permission_requests_are_denied(self):
        # The framed site's requests, which the engine turns down itself for a
        # frame of another origin; and the same script as the shell's own page,
        # whose requests reach the shell. With no camera or microphone here, the
        # engine answers the own page's media request before asking anyone.
        for name, executable, page, denied in (
                ("framed site", None, "/permissions.html", DENIED),
                ("own page", PROBE_PERMISSIONS, "", {"geolocation": "error 1", "notification": "denied"})):
            with self.subTest(name):
                with self.server.reported:
                    self.server.reports.clear()
                program = self.start(executable, self.server.base + page)
                program.wait_topmost()
                seen = self.server.wait_report("permissions", timeout=40)
                print(f"permissions, {name}: {seen}")
                self.assertEqual({key: seen[key] for key in denied}, denied)
                self.assertTrue(program.running)
                program.close()

    def mapped_windows(self):
        """Every mapped child of the root window, override-redirect popups included."""
        tree = self.display.run(["xwininfo", "-root", "-children"])
        mapped = []
        for wid in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
            info = self.display.run(["xwininfo", "-id", wid], check=False)
            if "Map State: IsViewable" in info:
                mapped.append(wid)
        return sorted(mapped)

    def test_context_menu_is_swallowed(self):
        # The context menu is the one road to the inspector; no menu of any kind
        # may open, on the viewer's own bar or on the framed site.
        program = self.start(None, self.server.base + "/click.html")
        program.wait_topmost()
        self.server.wait_report("click-ready", timeout=30)
        program.wait_bar()
        for name, point in (("bar", program.bar_point()), ("framed-site", self.frame_point(program, 0.5))):
            with self.subTest(name):
                self.display.move_pointer(*point)
                windows = self.mapped_windows()
                # A menu opens beside the pointer, on the side the screen leaves room.
                box = (point[0] - 300, point[1] - 300, point[0] + 300, point[1] + 300)
                before = list(self.display.screenshot(self.shot_name(f"-{name}-before")).region(*box))
                self.display.xdotool("click", 3)
                self.assertTrue(stays(lambda: program.running and self.mapped_windows() == windows, duration=2),
                                f"running={program.running} mapped before={windows} after={self.mapped_windows()}")
                after = self.display.screenshot(self.shot_name(f"-{name}-after"))
                changed = [(x, y) for (x, y, was), (_, _, now) in zip(before, after.region(*box)) if was != now]
                if changed:
                    self.fail(f"{len(changed)} pixels changed near the pointer, first at {changed[0]}: {after.path}")
        program.click(self.frame_point(program, 0.5))
        self.assertEqual(self.server.wait_report("left-click"), {"button": 0})
        self.assertTrue(program.running)

    def test_first_load_shows_the_window(self):
        program = self.start(PROBE_NO_SHOW)
        wait_for(lambda: self.display.find_windows(program.pid, f"^{TITLE}$"), timeout=30,
                 what="the window, shown by the first load")
        self.assertTrue(program.running)


if __name__ == "__main__":
    unittest.main()
