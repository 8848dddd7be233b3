#!/usr/bin/env python3
"""Builds the benchmarks in Release and prints one table of figures.

    bench/run.py [--runs N] [--build DIR] [--no-build] [--only start,bridge,size]

Start and memory: this viewer, a bare WebKitGTK window (bench/bare_webkit.c)
and Debian's `chromium --app`, each showing the same built page (frontend/dist)
on its own Xvfb + openbox, in turns, N runs each. The bridge: bench/bridge
(the viewer's App and bound methods behind a bench page) against the raw
message channel (bench/channel_floor.c). Every figure is the median of N runs.
See bench/README.md for what is measured and how.
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402  (the e2e suite's display and process helpers)

DIST = os.path.join(ROOT, "frontend", "dist")
WIDTH, HEIGHT = 1024, 700  # the viewer's default window size
SCREEN = (1280, 1024)
NOTICE = "7f8c8d"  # the notice's text colour
TOLERANCE = 2
MIN_NOTICE_PIXELS = 200  # far fewer than the notice's two lines have
WATCH_INTERVAL_MS = 4
SETTLED = 1.0  # seconds the notice's pixels must stay unchanged
START_TIMEOUT = 30.0
CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"]


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# --- build ---------------------------------------------------------------------------


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "brimsel-viewer", "bare_webkit", "screen_watch",
                    "bridge_bench", "channel_floor"], check=True, stdout=subprocess.DEVNULL)


def executables(build_dir):
    names = {"viewer": "brimsel-viewer", "bare": "bench/bare_webkit", "watch": "bench/screen_watch",
             "bridge": "bench/bridge_bench", "floor": "bench/channel_floor"}
    return {key: os.path.join(build_dir, path) for key, path in names.items()}


# --- processes -----------------------------------------------------------------------


def process_table():
    """{pid: (parent pid, session id)} of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        table[int(entry)] = (int(fields[1]), int(fields[3]))
    return table


def process_tree(leader):
    """The leader, its descendants and whatever else runs in its session."""
    table = process_table()
    found = {leader} | {pid for pid, (_, sid) in table.items() if sid == leader}
    frontier = list(found)
    while frontier:
        parent = frontier.pop()
        for pid, (ppid, _) in table.items():
            if ppid == parent and pid not in found:
                found.add(pid)
                frontier.append(pid)
    return sorted(found)


def memory_kib(pids):
    """(PSS, RSS, number of processes) summed over the pids, from smaps_rollup."""
    pss = rss = counted = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                text = f.read()
        except OSError:
            continue
        values = {}
        for line in text.splitlines():
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                values[parts[0][:-1]] = int(parts[1])
        if "Pss" in values:
            pss += values["Pss"]
            rss += values["Rss"]
            counted += 1
    return pss, rss, counted


class Run:
    """One program started in a session of its own, with a fresh home."""

    def __init__(self, display):
        self.folder = tempfile.mkdtemp(prefix="bench-run-")
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        for sub in (".local/share", ".cache", ".config"):
            os.makedirs(os.path.join(home, sub))
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "DISPLAY": display.name, "LANG": "C.UTF-8",
            "XDG_DATA_HOME": os.path.join(home, ".local/share"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_RUNTIME_DIR": runtime, "NO_AT_BRIDGE": "1",
        }
        self.proc = None

    def copy_in(self, executable):
        """Runs a copy in the run's folder, so that files it writes beside itself land there."""
        target = os.path.join(self.folder, os.path.basename(executable))
        shutil.copy2(executable, target)
        return target

    def start(self, argv):
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, cwd=self.folder, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def close(self):
        """Ends the whole tree, also what left the leader's group."""
        tree = process_tree(self.proc.pid) if self.proc else []
        harness.kill_group(self.proc)
        for pid in tree:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        shutil.rmtree(self.folder, ignore_errors=True)


# --- start to interactive and memory -------------------------------------------------


class Watch:
    """screen_watch, reading its lines in a thread."""

    def __init__(self, executable, display):
        self.proc = subprocess.Popen([executable, NOTICE, str(TOLERANCE), str(WATCH_INTERVAL_MS)],
                                     env=display.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, start_new_session=True)
        self.states = []  # (time, count, hash)
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        harness.wait_for(lambda: self.latest(), timeout=10, what="the first screen grab")

    def _read(self):
        for line in self.proc.stdout:
            taken, count, digest = line.split()
            with self.lock:
                self.states.append((float(taken), int(count), digest))

    def latest(self):
        with self.lock:
            return self.states[-1] if self.states else None

    def settled_since(self, after):
        """When the current state began, once it has held SETTLED seconds with
        the notice on screen; None before that. A state from before `after`
        does not count."""
        with self.lock:
            if not self.states:
                return None
            taken, count, digest = self.states[-1]
        if count < MIN_NOTICE_PIXELS or taken < after or time.monotonic() - taken < SETTLED:
            return None
        return taken

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


class PageServer:
    """frontend/dist on 127.0.0.1, for chromium."""

    def __init__(self):
        handler = lambda *a, **k: QuietFiles(*a, directory=DIST, **k)  # noqa: E731
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietFiles(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


# What the viewer gets as its address: not an address, so the page shows the
# notice with GetUrl's answer in it ("bench" where the first render, before
# the answer, says "none"): the settled picture is there only once GetUrl has
# been answered. Without a bridge the other two show the first render's notice.
VIEWER_ARGUMENT = "bench"
KINDS = ("viewer", "bare", "bare-nogl", "chromium")


def start_argv(kind, exe, run, page_url):
    if kind == "viewer":
        return [run.copy_in(exe["viewer"]), VIEWER_ARGUMENT]
    if kind == "bare":
        return [exe["bare"], DIST, str(WIDTH), str(HEIGHT)]
    if kind == "bare-nogl":
        return [exe["bare"], "--no-gl", DIST, str(WIDTH), str(HEIGHT)]
    return ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={run.folder}/chromium",
            f"--window-size={WIDTH},{HEIGHT}", f"--app={page_url}"]


def measure_start(kind, exe, display, page_url):
    """Seconds from exec to the notice shown, and the tree's memory then."""
    watch = Watch(exe["watch"], display)
    run = Run(display)
    try:
        argv = start_argv(kind, exe, run, page_url)
        if watch.latest()[1] >= MIN_NOTICE_PIXELS:
            raise RuntimeError("the notice colour is on screen before the program starts")
        run.start(argv)
        deadline = run.started + START_TIMEOUT
        while True:
            if run.proc.poll() is not None:
                raise RuntimeError(f"{kind} ended with {run.proc.returncode} before showing the page")
            settled = watch.settled_since(run.started)
            if settled:
                break
            if time.monotonic() > deadline:
                raise RuntimeError(f"{kind} did not show the page within {START_TIMEOUT:g} s")
            time.sleep(0.05)
        with watch.lock:  # shown: the first grab that equals the settled one
            final = watch.states[-1]
            shown = next(t for t, c, h in watch.states if t >= run.started and (c, h) == final[1:])
        pss, rss, count = memory_kib(process_tree(run.proc.pid))
        return {"start": shown - run.started, "pss": pss, "rss": rss, "processes": count,
                "pixels": final[1]}
    finally:
        run.close()
        watch.close()
        # Let the display repaint its empty root before the next run.
        harness.wait_for(lambda: watch_clear(exe, display), timeout=10, what="a clear screen")


def watch_clear(exe, display):
    out = subprocess.run([exe["watch"], NOTICE, str(TOLERANCE), "1"], env=display.env, input="",
                         capture_output=True, text=True, timeout=10).stdout.split()
    return len(out) >= 2 and int(out[1]) < MIN_NOTICE_PIXELS


def start_and_memory(exe, runs):
    display = harness.Display(*SCREEN)
    server = PageServer()
    results = {kind: [] for kind in KINDS}
    try:
        for i in range(runs):
            for kind in results:  # in turns, so that a change of load hits all three alike
                figures = measure_start(kind, exe, display, server.url)
                log(f"run {i + 1} {kind}: start {figures['start'] * 1000:.0f} ms, "
                    f"PSS {figures['pss'] / 1024:.1f} MiB, RSS {figures['rss'] / 1024:.1f} MiB, "
                    f"{figures['processes']} processes, {figures['pixels']} notice pixels")
                results[kind].append(figures)
    finally:
        server.close()
        display.close()
    return results


# --- the bridge ----------------------------------------------------------------------


def bridge_runs(exe, runs, calls):
    """Figures of bridge_bench and channel_floor, in turns, one process each."""
    display = harness.Display(*SCREEN)
    results = {"bridge": [], "floor": []}
    try:
        for i in range(runs):
            for kind in results:
                run = Run(display)
                try:
                    program = run.copy_in(exe[kind]) if kind == "bridge" else exe[kind]
                    out = subprocess.run([program, str(calls)], cwd=run.folder, env=run.env, capture_output=True,
                                         text=True, timeout=120, start_new_session=True)
                finally:
                    run.close()
                lines = [line for line in out.stdout.splitlines() if line.startswith("{")]
                if out.returncode != 0 or not lines:
                    raise RuntimeError(f"{kind} failed ({out.returncode}): {out.stderr[-2000:]}")
                figures = json.loads(lines[-1])
                if figures["answered"] != calls or figures["refused"]:
                    raise RuntimeError(f"{kind}: not every call was answered: {figures}")
                figures["per_s"] = calls / (figures["burst_us"] / 1e6)
                log(f"run {i + 1} {kind}: burst {figures['per_s']:.0f} calls/s, round trip median "
                    f"{figures['median_us']:.0f} us, p99 {figures['p99_us']:.0f} us")
                results[kind].append(figures)
    finally:
        display.close()
    return results


# --- size -------------------------------------------------------------------------------


def sizes(exe):
    with tempfile.TemporaryDirectory() as folder:
        stripped = os.path.join(folder, "stripped")
        subprocess.run(["strip", "-o", stripped, exe["viewer"]], check=True)
        stripped_size = os.path.getsize(stripped)
    page = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(DIST) for f in files)
    return {"unstripped": os.path.getsize(exe["viewer"]), "stripped": stripped_size, "page": page}


# --- the table ----------------------------------------------------------------------------


COLUMNS = ["figure", "this viewer", "bare WebKitGTK", "bare, no GL (as viewer)", "chromium --app", "raw channel",
           "goal", "met"]


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def cell(value, fmt, ours=None):
    if value is None:
        return ""
    text = fmt.format(value)
    return f"{text} ({ours / value:.2f}x)" if ours is not None else text


def table_rows(start, bridge, size):
    rows = []
    if start:
        m = {kind: {key: median(runs, key) for key in ("start", "pss", "rss", "processes")}
             for kind, runs in start.items()}
        like = m["bare-nogl"]  # drawing as the viewer does here: no GPU, so no GL
        for key, label, scale, fmt in (("start", "start to shown (ms)", 1000, "{:.0f}"),
                                       ("pss", "memory, PSS of the tree (MiB)", 1 / 1024, "{:.1f}"),
                                       ("rss", "memory, RSS summed (MiB)", 1 / 1024, "{:.1f}"),
                                       ("processes", "processes in the tree", 1, "{:.0f}")):
            ours = m["viewer"][key] * scale
            refs = [m[kind][key] * scale for kind in ("bare", "bare-nogl", "chromium")]
            if key in ("start", "pss"):
                met = ours <= 1.10 * like[key] * scale and ours < m["chromium"][key] * scale
                goal = "<= 1.10x bare no GL, < chromium"
                met = "yes" if met else "NO"
            else:
                goal = met = ""
            rows.append([label, fmt.format(ours), *[cell(r, fmt, ours) for r in refs], "", goal, met])
    if bridge:
        b, f = bridge["bridge"], bridge["floor"]
        calls = b[0]["burst"]
        per_s = median(b, "per_s")
        rows.append([f"bridge, burst of {calls} calls (calls/s)", f"{per_s:.0f}", "", "", "",
                     cell(median(f, "per_s"), "{:.0f}", per_s), ">= 20000", "yes" if per_s >= 20000 else "NO"])
        for key, label, goal in (("median_us", "bridge, round trip median (us)", 1000),
                                 ("p99_us", "bridge, round trip p99 (us)", None)):
            ours = median(b, key)
            rows.append([label, f"{ours:.0f}", "", "", "", cell(median(f, key), "{:.0f}", ours),
                         f"< {goal}" if goal else "", ("yes" if ours < goal else "NO") if goal else ""])
    if size:
        rows.append(["executable, unstripped (KiB)", f"{size['unstripped'] / 1024:.0f}", "", "", "", "", "", ""])
        rows.append(["executable, stripped (KiB)", f"{size['stripped'] / 1024:.0f}", "", "", "", "", "", ""])
        rows.append(["  of which the page's files (KiB)", f"{size['page'] / 1024:.0f}", "", "", "", "", "", ""])
    return rows


def print_table(rows, runs):
    widths = [max(len(str(r[i])) for r in rows + [COLUMNS]) for i in range(len(COLUMNS))]
    line = lambda r: "| " + " | ".join(str(v).ljust(w) for v, w in zip(r, widths)) + " |"  # noqa: E731
    print(f"Medians of {runs} runs; (N.NNx) is this viewer's figure over that reference's.")
    print(line(COLUMNS))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for text in f:
            if text.startswith("model name"):
                model = text.split(":", 1)[1].strip()
                break
    load = os.getloadavg()
    return f"{os.cpu_count()} CPUs, {model}; load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}"


# --- main -----------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--calls", type=int, default=20000, help="calls in a burst (a quarter of it sequential)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--only", default="start,bridge,size", help="comma-separated: start, bridge, size")
    args = parser.parse_args()
    parts = set(args.only.split(","))
    if not args.no_build:
        build(args.build)
    exe = executables(args.build)
    log(f"machine: {machine()}")
    start = start_and_memory(exe, args.runs) if "start" in parts else None
    bridge = bridge_runs(exe, args.runs, args.calls) if "bridge" in parts else None
    size = sizes(exe) if "size" in parts else None
    print_table(table_rows(start, bridge, size), args.runs)
    print(f"Machine: {machine()}")


if __name__ == "__main__":
    main()
