"""Runs the real viewer under Xvfb + openbox and observes it from outside.

Everything waits by polling a condition with a deadline; every process that is
started here runs in a session of its own and is killed with its whole group.
Each carries this module run's marker in its environment, so that the end of
a test class can tell whether anything it started outlived it.
"""

import ctypes
import http.server
import json
import os
import queue
import re
import secrets
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
VIEWER = os.environ.get("E2E_VIEWER", "")
PROBE = os.environ.get("E2E_PROBE", "")
PROBE_NO_INDEX = os.environ.get("E2E_PROBE_NO_INDEX", "")
ARTIFACTS = os.environ.get("E2E_ARTIFACTS") or os.path.join(tempfile.gettempdir(), "e2e-artifacts")

TITLE = "Brimsel Viewer"
INI_NAME = "TolvarnSet.ini"
TEMPLATE = ("[PARAM]\nWidth    = %d\nHeight   = %d\n\n"
            "# ipad mini 1024 x 768\n# ipad air 1180 x 820\n# ipad pro 1366 x 1024\n")
BAR_HEIGHT = 40
BAR_RGB = (0x2C, 0x3E, 0x50)
NOTICE_RGB = (0x7F, 0x8C, 0x8D)
WHITE = (255, 255, 255)
BUTTON_WIDTH = 46
NOBODY = 65534
# Names this run in the environment of everything it starts (passed down to
# their children); each CTest entry is a process of its own, so runs side by
# side never see each other's processes.
RUN_MARKER = "BRIMSEL_E2E_RUN"
RUN_ID = f"{os.getpid()}-{secrets.token_hex(8)}"
# Sanitizer settings of the test's environment reach the programs it starts.
PASSED_THROUGH = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "G_SLICE")
# The first line of an AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report.
SANITIZER_REPORT = re.compile(r"^==\d+==ERROR: \w+Sanitizer|^.*: runtime error: ", re.M)


def template(width, height):
    return (TEMPLATE % (width, height)).encode()


class Timeout(AssertionError):
    pass


def wait_for(condition, timeout=15.0, interval=0.05, what="condition"):
    """Polls `condition` until it returns something truthy; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def stays(condition, duration=0.6, interval=0.05):
    """True when `condition` holds at every poll for `duration` seconds."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not condition():
            return False
        time.sleep(interval)
    return bool(condition())


def kill_group(proc):
    """Kills the process's whole session group (it was started as its leader)."""
    if proc is None:
        return
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


def marked(env):
    """`env` with this run's marker added."""
    return {**env, RUN_MARKER: RUN_ID}


def _process_table():
    """{pid: (parent pid, environment bytes)} of every process that can be read."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read()
        except (OSError, IndexError, ValueError):
            continue
        table[int(entry)] = (parent, environ)
    return table


def leftovers():
    """{pid: command line} of every living process this run started, and their descendants."""
    table = _process_table()
    mark = f"{RUN_MARKER}={RUN_ID}".encode()
    found = {pid for pid, (_, environ) in table.items() if mark in environ.split(b"\0")}
    frontier = list(found)
    while frontier:
        parent = frontier.pop()
        children = [pid for pid, (pp, _) in table.items() if pp == parent and pid not in found]
        found.update(children)
        frontier += children
    found.discard(os.getpid())
    result = {}
    for pid in found:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                result[pid] = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
    return result


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1
_RUNNER = os.getpid()


def die_with_runner():
    """preexec_fn: the child is killed when this test process ends, however it
    ends (a runner killed from outside gets no teardown)."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    if os.getppid() != _RUNNER:  # it ended before the call
        os._exit(1)


def _child_setup():
    die_with_runner()
    import resource
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # the crash test kills with SIGSEGV
    os.umask(0o022)


# --- X server and window manager -------------------------------------------------


class Display:
    """An Xvfb screen with openbox managing it."""

    def __init__(self, width=1600, height=1200):
        self.width, self.height = width, height
        self.home = tempfile.mkdtemp(prefix="e2e-display-")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-ac", "-noreset"],
            env=marked(os.environ), pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=die_with_runner)
        os.close(write_end)
        number = self._read_display_number(read_end)
        self.name = f":{number}"
        self.env = marked({"DISPLAY": self.name, "HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")})
        self.openbox = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=die_with_runner)
        wait_for(self._wm_ready, timeout=20, what="openbox to own the screen")

    def _read_display_number(self, fd):
        out = b""
        deadline = time.monotonic() + 20
        os.set_blocking(fd, False)
        while not out.endswith(b"\n"):
            if time.monotonic() > deadline or self.xvfb.poll() is not None:
                os.close(fd)
                kill_group(self.xvfb)
                raise RuntimeError("Xvfb did not start")
            try:
                chunk = os.read(fd, 64)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            if not chunk:
                time.sleep(0.02)
            out += chunk
        os.close(fd)
        return int(out.strip())

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id #" in out

    def run(self, argv, check=True, timeout=20):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv} failed: {result.stderr.strip()}")
        return result.stdout

    def close(self):
        kill_group(self.openbox)
        kill_group(self.xvfb)
        shutil.rmtree(self.home, ignore_errors=True)

    # --- observing windows ---

    def find_windows(self, pid, name_regex=None):
        """The program's visible windows; with `name_regex`, only those whose name matches."""
        by_name = ["--name", name_regex] if name_regex is not None else []
        out = self.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), *by_name], check=False)
        return [int(w) for w in out.split()]

    def geometry(self, wid):
        """(x, y, width, height) of the window's client area on the screen."""
        out = self.run(["xwininfo", "-id", str(wid)])
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            match = re.search(r"^\s*" + re.escape(key) + r":\s*(-?\d+)", out, re.M)
            values[key] = int(match.group(1))
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def prop(self, wid, name):
        """The value text of one property ('' when it is not set)."""
        argv = ["xprop", "-root", name] if wid is None else ["xprop", "-id", str(wid), name]
        out = self.run(argv, check=False).strip()
        # "NAME(TYPE) = value", or "NAME(WINDOW): window id # 0x..." for window values.
        match = re.match(r"[^(:]+\([^)]*\)(?: =|:)\s*(.*)", out, re.S)
        return match.group(1).strip() if match else ""

    def wm_state(self, wid):
        return {s.strip() for s in self.prop(wid, "_NET_WM_STATE").split(",") if s.strip()}

    def cardinals(self, wid, name):
        text = self.prop(wid, name)
        return [int(v, 0) for v in text.split(",") if v.strip()] if text else []

    def work_area(self):
        return tuple(self.cardinals(None, "_NET_WORKAREA")[:4])

    # --- input ---

    def xdotool(self, *args):
        self.run(["xdotool", *[str(a) for a in args]])

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y):
        # Not "mousemove --sync": that waits for a motion that never comes when
        # the pointer is already there.
        self.xdotool("mousemove", x, y)
        wait_for(lambda: self.pointer() == (x, y), timeout=5, what=f"the pointer at {x},{y}")

    def glide(self, x, y, dx, dy, steps=10, pause=0.03):
        """Moves the pointer from (x, y) by (dx, dy) in small steps."""
        for i in range(1, steps + 1):
            self.xdotool("mousemove", x + dx * i // steps, y + dy * i // steps)
            time.sleep(pause)

    # --- pictures ---

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".png")
        self.run(["import", "-window", "root", path])
        print(f"screenshot: {path}", flush=True)
        return Image(path)


class Image:
    """A screenshot's pixels, read once through ImageMagick as PPM."""

    def __init__(self, path):
        self.path = path
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                              check=True, timeout=30).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x0, y0, x1, y1):
        """Yields (x, y, rgb) for every pixel of the half-open box."""
        for y in range(max(0, y0), min(self.height, y1)):
            row = (y * self.width) * 3
            for x in range(max(0, x0), min(self.width, x1)):
                i = row + x * 3
                yield x, y, tuple(self.pixels[i:i + 3])


def near(rgb, want, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


# --- the local web server ---------------------------------------------------------


class WebServer:
    """Serves fixture pages on 127.0.0.1 and collects what pages report.

    Pages POST JSON to /report/<topic>; the bridge probe fetches its next step
    from /probe/next and posts each outcome to /probe/result.
    """

    def __init__(self, pages=None):
        self.pages = dict(pages or {})
        self.redirects = {}
        self.reports = {}
        self.reported = threading.Condition()
        self.steps = queue.Queue()
        self.outcomes = queue.Queue()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _send(self, status, body=b"", content_type="text/plain", headers=()):
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_OPTIONS(self):
                self._send(204)

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                if path == "/probe/next":
                    try:
                        step = server.steps.get(timeout=60)
                    except queue.Empty:
                        step = {"done": True}
                    self._send(200, json.dumps(step).encode(), "application/json")
                elif path in server.redirects:
                    self.send_response(302)
                    self.send_header("Location", server.redirects[path])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif path in server.pages:
                    content_type, body, *headers = server.pages[path]
                    self._send(200, body, content_type, *headers)
                else:
                    self._send(404)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                path = self.path.split("?", 1)[0]
                try:
                    value = json.loads(body.decode())
                except ValueError:
                    value = {"unreadable": body.decode(errors="replace")}
                if path == "/probe/result":
                    server.outcomes.put(value)
                elif path.startswith("/report/"):
                    with server.reported:
                        server.reports.setdefault(path[len("/report/"):], []).append(value)
                        server.reported.notify_all()
                else:
                    self._send(404)
                    return
                self._send(204)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            block_on_close = False  # the probe's long polls may still be waiting

            def handle_error(self, request, client_address):
                # A killed program drops its connections; anything else is a fault here.
                if not isinstance(sys.exc_info()[1], ConnectionError):
                    super().handle_error(request, client_address)

        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.base = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def add_page(self, path, html):
        self.pages[path] = ("text/html; charset=utf-8", html.encode())

    def add_redirect(self, path, location):
        """Answers GET `path` with 302 and this Location."""
        self.redirects[path] = location

    def add_response(self, path, content_type, body, headers):
        """Serves `body` at `path` with extra (name, value) headers."""
        self.pages[path] = (content_type, body, tuple(headers))

    def wait_report(self, topic, timeout=20):
        with self.reported:
            ok = self.reported.wait_for(lambda: self.reports.get(topic), timeout=timeout)
            if not ok:
                raise Timeout(f"no report on {topic!r} within {timeout} s")
            return self.reports[topic][-1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- the program -------------------------------------------------------------------


class SessionBus:
    """A D-Bus session bus of one program's own, as a desktop session gives it.

    Without one, GLib starts a session bus (and the accessibility bus after it)
    for the program, and nothing ends them when the program ends.
    """

    def __init__(self, folder, env, user=None):
        socket = os.path.join(folder, "session-bus")
        argv = ["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1",
                f"--address=unix:path={socket}"]
        if user is not None:
            argv = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *argv]
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=die_with_runner)
        # The address is printed once the bus listens; end of output means it failed.
        self.address = self.proc.stdout.readline().decode().strip()
        self.proc.stdout.close()
        if not self.address:
            kill_group(self.proc)
            raise RuntimeError(f"dbus-daemon did not start: {argv}")

    def close(self):
        kill_group(self.proc)


class Program:
    """One run of an executable, copied into a fresh folder of its own.

    The folder holds the copy (so the settings file lands beside it), a separate
    working directory, and the HOME / XDG folders the program gets. It is made
    in `folder_parent` when given; `prepare(program)` runs once it is laid
    out, just before the program starts.
    """

    def __init__(self, executable, args=(), display=None, ini=None, env=None, user=None,
                 ini_mode=None, exe_name="brimsel-viewer", folder_parent=None, prepare=None):
        if not executable:
            raise unittest.SkipTest("run from CTest, which names the executables")
        if not os.path.exists(executable):
            raise AssertionError(f"executable not built: {executable}")
        self.folder = tempfile.mkdtemp(prefix="e2e-run-", dir=folder_parent)
        os.chmod(self.folder, 0o755)
        self.exe = os.path.join(self.folder, exe_name)
        shutil.copy2(executable, self.exe)
        self.ini_path = os.path.join(self.folder, INI_NAME)
        if ini is not None:
            with open(self.ini_path, "wb") as f:
                f.write(ini if isinstance(ini, bytes) else ini.encode())
            if ini_mode is not None:
                os.chmod(self.ini_path, ini_mode)
        self.display = display
        home = os.path.join(self.folder, "home")
        cwd = os.path.join(self.folder, "cwd")
        runtime = os.path.join(self.folder, "runtime")
        for d in (home, cwd, runtime):
            os.makedirs(d, mode=0o700)
        for sub in (".local/share", ".cache", ".config"):
            os.makedirs(os.path.join(home, sub))
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            # No accessibility bus runs here; without this GTK warns about it.
            "NO_AT_BRIDGE": "1",
        }
        self.env.update({k: os.environ[k] for k in PASSED_THROUGH if k in os.environ})
        if display is not None:
            self.env["DISPLAY"] = display.name
        self.env.update(env or {})
        self.env = marked(self.env)
        for key in [k for k, v in self.env.items() if v is None]:
            del self.env[key]
        argv = [self.exe, *args]
        if user is not None:
            for root, dirs, files in os.walk(home):
                for name in [root, *[os.path.join(root, d) for d in dirs]]:
                    os.chown(name, user, user)
            for d in (cwd, runtime):
                os.chown(d, user, user)
            argv = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *argv]
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        self.bus = None
        if "DBUS_SESSION_BUS_ADDRESS" not in (env or {}):  # a caller's own choice (or None) wins
            self.bus = SessionBus(self.env.get("XDG_RUNTIME_DIR", runtime), self.env, user)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        if prepare is not None:
            prepare(self)
        self.proc = subprocess.Popen(argv, cwd=cwd, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr,
                                     start_new_session=True, preexec_fn=_child_setup)
        self.pid = self.proc.pid
        self._window = None

    # --- process ---

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"program still running after {timeout} s") from None

    @property
    def running(self):
        return self.proc.poll() is None

    def signal(self, signum):
        os.kill(self.pid, signum)

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def ini_bytes(self):
        with open(self.ini_path, "rb") as f:
            return f.read()

    def descendants(self):
        """Pids of every living descendant of the program."""
        parents = {pid: parent for pid, (parent, _) in _process_table().items()}
        found, frontier = [], [self.pid]
        while frontier:
            parent = frontier.pop()
            children = [p for p, pp in parents.items() if pp == parent]
            found += children
            frontier += children
        return found

    def close(self):
        kill_group(self.proc)
        if self._stderr.closed:
            return
        stderr = self.stderr()
        if self.bus is not None:
            self.bus.close()
        self._stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        report = SANITIZER_REPORT.search(stderr)
        if report:
            raise AssertionError(f"sanitizer report from the program:\n{stderr[report.start():]}")

    # --- window ---

    def window(self, timeout=20):
        """The program's main window, once it is mapped."""
        if self._window is None:
            def found():
                if not self.running:
                    raise AssertionError(f"program ended with {self.proc.returncode} before its window "
                                         f"appeared; stderr: {self.stderr()!r}")
                wins = self.display.find_windows(self.pid, f"^{TITLE}$")
                return wins[0] if len(wins) == 1 else None
            self._window = wait_for(found, timeout=timeout, what="the program's window")
        return self._window

    def geometry(self):
        return self.display.geometry(self.window())

    def wm_state(self):
        return self.display.wm_state(self.window())

    def wait_geometry(self, want, timeout=10, what=None):
        return wait_for(lambda: self.geometry() == tuple(want), timeout=timeout,
                        what=what or f"window geometry {tuple(want)} (now {self.geometry()})")

    def wait_size(self, width, height, timeout=10):
        return wait_for(lambda: self.geometry()[2:] == (width, height), timeout=timeout,
                        what=f"window size {width}x{height} (now {self.geometry()[2:]})")

    def wait_topmost(self, timeout=10):
        return wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.wm_state(), timeout=timeout,
                        what="_NET_WM_STATE_ABOVE")

    def bar_point(self, dx=None):
        """A point on the title bar away from the buttons and the resize band."""
        x, y, w, _ = self.geometry()
        return x + (dx if dx is not None else w // 3), y + BAR_HEIGHT // 2

    def maximise_button(self):
        x, y, w, _ = self.geometry()
        return x + w - BUTTON_WIDTH - BUTTON_WIDTH // 2, y + BAR_HEIGHT // 2

    def close_button(self):
        x, y, w, _ = self.geometry()
        return x + w - BUTTON_WIDTH // 2, y + BAR_HEIGHT // 2

    def click(self, point, button=1):
        self.display.move_pointer(*point)
        self.display.xdotool("click", button)

    def wait_bar(self, name=None, timeout=20):
        """Waits until the page has drawn its title bar; returns the shot."""
        def drawn():
            shot = self.display.screenshot(name or "bar")
            x, y, w, _ = self.geometry()
            return shot if near(shot.pixel(x + 5, y + 5), BAR_RGB) and near(shot.pixel(x + w - 100, y + 35), BAR_RGB) else None
        return wait_for(drawn, timeout=timeout, interval=0.2, what="the title bar")

    def wait_content(self, rgb, name=None, timeout=20):
        """Waits until the content area below the bar shows `rgb`; returns the shot."""
        def shows():
            shot = self.display.screenshot(name or "content")
            x, y, w, h = self.geometry()
            points = [(x + w // 2, y + BAR_HEIGHT + 20), (x + 20, y + h - 20), (x + w - 20, y + h // 2)]
            return shot if all(near(shot.pixel(px, py), rgb) for px, py in points) else None
        return wait_for(shows, timeout=timeout, interval=0.2, what=f"the content area to show {rgb}")


class E2ETestCase(unittest.TestCase):
    """One display and one web server per test class; one program per test."""

    screen = (1600, 1200)
    pages = {}

    @classmethod
    def setUpClass(cls):
        cls.display = Display(*cls.screen)
        cls.server = WebServer()
        for path, html in cls.pages.items():
            cls.server.add_page(path, html)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.display.close()
        cls.assertNothingLeft()

    @classmethod
    def assertNothingLeft(cls, timeout=15):
        """Fails when a process this run started outlives the class; ends any such process."""
        try:
            wait_for(lambda: not leftovers(), timeout=timeout, interval=0.2, what="the run's processes to end")
        except Timeout:
            left = leftovers()
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            if left:
                raise AssertionError(f"{cls.__name__} left processes running: {left}") from None

    def start(self, executable=None, *args, **kwargs):
        program = Program(executable or VIEWER, args, display=kwargs.pop("display", self.display), **kwargs)
        self.addCleanup(program.close)
        return program

    def shot_name(self, suffix=""):
        return f"{self.id().split('.', 1)[1]}{suffix}"
