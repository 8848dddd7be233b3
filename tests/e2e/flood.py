"""A framed site that floods the shell's message handler, observed from outside.

The page, served on 127.0.0.1 into the viewer's frame, posts 1 MiB JSON texts
without the key straight to the handler: a burst of 200 at once, then one every
50 ms. Meanwhile the window is pinged (_NET_WM_PING) over and over, and then
closed with Alt+F4. Shared by the e2e test and the benchmark.
"""

import time

from harness import wait_for
from wm_ping import Pinger

BURST = 200
EVERY_MS = 50
# {"data":[7,7,...,7]} of exactly 1 MiB: the largest text the handler reads in full.
FLOOD_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body style="background: #123">
<script>
const handler = window.webkit.messageHandlers.shell;
const text = JSON.stringify({ data: new Array(((1 << 20) - 10) / 2).fill(7) });
let posted = 0;
const post = () => { handler.postMessage(text); posted++; };
const report = (topic) => fetch('/report/' + topic, { method: 'POST', body: JSON.stringify({ posted, size: text.length }) });
for (let i = 0; i < %d; i++) post();
report('burst');
setInterval(() => { post(); if (posted %% 10 === 0) report('posted'); }, %d);
</script>
</body></html>
""" % (BURST, EVERY_MS)


class Figures:
    def __init__(self):
        self.pings = []  # seconds each ping took to be answered (None: not within the wait)
        self.posted_at_start = 0
        self.posted_at_end = 0
        self.close_seconds = None  # Alt+F4 to the end of the process (None: not within the wait)
        self.exit_status = None

    @property
    def slowest_ping(self):
        return float("inf") if None in self.pings else max(self.pings)


def run(program, server, seconds, ping_wait, close_wait):
    """Floods `program` (showing FLOOD_PAGE) for `seconds` while pinging it, then closes it."""
    display = program.display
    figures = Figures()
    window = program.window()
    pinger = Pinger(display.name)
    try:
        if pinger.ping(window, timeout=20) is None:
            raise AssertionError("the window does not answer pings even before the flood")
        figures.posted_at_start = server.wait_report("burst", timeout=30)["posted"]
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            figures.pings.append(pinger.ping(window, timeout=ping_wait))
            time.sleep(0.05)
        figures.posted_at_end = server.wait_report("posted", timeout=10)["posted"]
    finally:
        pinger.close()
    display.xdotool("windowactivate", "--sync", window)
    display.xdotool("key", "--clearmodifiers", "alt+F4")
    pressed = time.monotonic()
    try:
        wait_for(lambda: not program.running, timeout=close_wait, interval=0.02, what="the window to close")
        figures.close_seconds = time.monotonic() - pressed
        figures.exit_status = program.proc.returncode
    except AssertionError:
        pass
    return figures
