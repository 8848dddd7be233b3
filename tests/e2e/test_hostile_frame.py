"""A framed site, or a frame inside it, tries to end the viewer or replace its page."""

import socket
import time
import unittest

from harness import E2ETestCase

# Reports that it loaded; `attempt` is the route's script, run once loaded.
# Some time later it loads a new child frame, which reports in turn: the
# frame still runs and can still load.
ROUTE_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body style="margin:0; background:#fff">
<a id="go" target="_top" href="{href}"
   style="display:block; width:100vw; height:100vh; background:#2ecc71">go</a>
<form id="form" target="_top" action="{href}"></form>
<script>
const report = (topic) => fetch('/report/' + topic, {{ method: 'POST', body: JSON.stringify(location.href) }});
report('loaded');
document.getElementById('go').addEventListener('click', () => report('clicked'));
{attempt}
setTimeout(() => {{
  const frame = document.createElement('iframe');
  frame.src = '/alive.html';
  document.body.appendChild(frame);
}}, 3000);
</script>
</body></html>
"""

ALIVE_PAGE = """<!DOCTYPE html>
<script>fetch('/report/alive', { method: 'POST', body: '1' });</script>
"""

# The route's page inside a frame of the framed site, filling it.
OUTER_PAGE = """<!DOCTYPE html>
<html><body style="margin:0">
<iframe src="{inner}" style="border:0; width:100vw; height:100vh; display:block"></iframe>
</body></html>
"""

NO_CLICK = ""
ON_CLICK_LINK = ""  # the link fills the frame: the click follows it
ON_CLICK_FORM = "document.getElementById('go').onclick = (e) => { e.preventDefault(); form.submit(); };"
ON_CLICK_LATER = ("document.getElementById('go').onclick = (e) => { e.preventDefault(); "
                  "setTimeout(() => { top.location.href = document.getElementById('go').href; }, 500); };")


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class HostileFrame(E2ETestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_redirect("/to-file", "file:///etc/passwd")
        cls.server.add_page("/alive.html", ALIVE_PAGE)

    def add_route(self, name, href="#", attempt=NO_CLICK, child=False):
        inner = f"/{name}-inner.html"
        self.server.add_page(inner, ROUTE_PAGE.format(href=href, attempt=attempt))
        if not child:
            return inner
        outer = f"/{name}.html"
        self.server.add_page(outer, OUTER_PAGE.format(inner=inner))
        return outer

    def survive(self, path, click=False):
        """Runs the viewer on the route and checks that it and its page outlive it."""
        self.server.reports.clear()
        program = self.start(None, self.server.base + path)
        try:
            self.check_survives(program, click)
        finally:
            program.close()  # before the next route's window takes its place on screen

    def check_survives(self, program, click):
        program.wait_bar(self.shot_name("-before"))
        self.server.wait_report("loaded", timeout=30)
        if click:
            x, y, w, h = program.geometry()
            program.click((x + w // 2, y + h // 2))
            self.server.wait_report("clicked")
        self.server.wait_report("alive", timeout=30)
        time.sleep(1)  # an error page or a blank document takes a moment to be drawn
        self.assertTrue(program.running, f"ended with {program.proc.returncode}; stderr: {program.stderr()!r}")
        self.assertEqual(self.display.find_windows(program.pid, "^Error$"), [])
        program.wait_bar(self.shot_name("-after"), timeout=5)
        self.assertEqual(program.stderr(), "")

    def test_redirects_to_a_local_file_end_nothing(self):
        routes = {
            "frame goes to a redirecting address": ("file-self", "location.href = '/to-file';", False),
            "child frame goes to a redirecting address": ("file-child-self", "location.href = '/to-file';", True),
            "child frame made on a redirecting address": (
                "file-child-src", "const f = document.createElement('iframe'); f.src = '/to-file'; "
                "document.body.appendChild(f);", False),
        }
        for label, (name, attempt, child) in routes.items():
            with self.subTest(label):
                self.survive(self.add_route(name, attempt=attempt, child=child))

    def test_a_click_cannot_replace_the_top_document(self):
        https_to_plain = self.server.base.replace("http://", "https://") + "/"
        routes = [
            ("srcdoc-link", "about:srcdoc", ON_CLICK_LINK, False),
            ("srcdoc-query-link", "about:srcdoc?x", ON_CLICK_LINK, False),
            ("srcdoc-form", "about:srcdoc", ON_CLICK_FORM, False),
            ("blank-later", "about:blank", ON_CLICK_LATER, False),
            ("srcdoc-child-link", "about:srcdoc", ON_CLICK_LINK, True),
            ("srcdoc-child-later", "about:srcdoc", ON_CLICK_LATER, True),
            ("closed-port-link", f"http://127.0.0.1:{closed_port()}/", ON_CLICK_LINK, False),
            ("https-link", https_to_plain, ON_CLICK_LINK, False),
            ("ftp-link", "ftp://127.0.0.1/", ON_CLICK_LINK, False),
            ("unknown-scheme-link", "foo:bar", ON_CLICK_LINK, False),
            ("closed-port-child-later", f"http://127.0.0.1:{closed_port()}/", ON_CLICK_LATER, True),
            ("https-child-form", https_to_plain, ON_CLICK_FORM, True),
        ]
        for name, href, attempt, child in routes:
            with self.subTest(name, href=href, child=child):
                self.survive(self.add_route(name, href=href, attempt=attempt, child=child), click=True)


if __name__ == "__main__":
    unittest.main()
