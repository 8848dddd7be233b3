#!/usr/bin/env python3
"""Prints how the viewer's window fares while its frame floods the message handler.

    bench/flood.py [--viewer PATH] [--runs N] [--seconds S]

The framed page (tests/e2e/flood.py) posts 1 MiB JSON texts without the key: 200
at once, then one every 50 ms. For S seconds the window is pinged (_NET_WM_PING)
one ping after another from outside; then Alt+F4 is pressed. Printed per run and
as medians over the runs: the median and the slowest ping's answer (burst and
sustained flood together), and Alt+F4 to the end of the process. A ping that
went unanswered for 30 s counts as 30 s. Needs Xvfb, openbox and xdotool.
"""

import argparse
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import flood  # noqa: E402  (the e2e suite's flood scenario)
import harness  # noqa: E402

PING_WAIT = 30.0
CLOSE_WAIT = 60.0


def one_run(viewer, display, server):
    program = harness.Program(viewer, [server.base + "/flood.html"], display=display)
    try:
        program.wait_topmost()
        figures = flood.run(program, server, ARGS.seconds, ping_wait=PING_WAIT, close_wait=CLOSE_WAIT)
    finally:
        program.close()
    pings = [PING_WAIT if p is None else p for p in figures.pings]
    close = CLOSE_WAIT if figures.close_seconds is None else figures.close_seconds
    return statistics.median(pings), max(pings), close


def main():
    display = harness.Display(1280, 1024)
    server = harness.WebServer()
    server.add_page("/flood.html", flood.FLOOD_PAGE)
    rows = []
    try:
        for i in range(ARGS.runs):
            typical, slowest, close = one_run(ARGS.viewer, display, server)
            print(f"run {i + 1}: median ping {typical * 1000:.0f} ms, slowest ping {slowest * 1000:.0f} ms, "
                  f"Alt+F4 to exit {close * 1000:.0f} ms", file=sys.stderr, flush=True)
            rows.append((typical, slowest, close))
    finally:
        server.close()
        display.close()
    median = [statistics.median(column) for column in zip(*rows)]
    print(f"viewer: {ARGS.viewer}")
    print(f"flood: {flood.BURST} posts of 1 MiB at once, then one every {flood.EVERY_MS} ms, "
          f"{ARGS.seconds:g} s of pings; median of {ARGS.runs} runs")
    print(f"median ping answered (ms)  {median[0] * 1000:8.0f}")
    print(f"slowest ping answered (ms) {median[1] * 1000:8.0f}")
    print(f"Alt+F4 to exit (ms)        {median[2] * 1000:8.0f}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--viewer", default=os.path.join(ROOT, "build", "brimsel-viewer"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=6.0)
    ARGS = parser.parse_args()
    main()
