"""The bridge under load and abuse, through the viewer's real App.

The probe page (probe/abuse) makes calls with random valid and invalid
arguments from a fixed seed, saves among them, and posts malformed, huge and
deeply nested messages on the channel with the run's key, and a few without
it. It checks every outcome itself and reports the tally; meanwhile the test
reads the settings file over and over, and takes the host's memory after a
warm-up run and after each round of the same mix: a leak shows as memory that
rises round after round, where the first rounds may still grow caches and
thread pools once.
"""

import os
import re
import threading
import time
import unittest

from harness import E2ETestCase, template

PROBE_ABUSE = os.environ.get("E2E_PROBE_ABUSE", "")
SEED = 6
WARMUP_CALLS = 20000
CALLS = 100000
CHUNK = 10000  # calls in flight at once
ROUNDS = 5
# A rise smaller than this between two rounds is taken as the allocator's noise.
NOISE_KIB = 512
READ_LIMIT = 1 << 20
INI = re.compile(rb"\[PARAM\]\nWidth    = (\d+)\nHeight   = (\d+)\n\n# ipad mini 1024 x 768\n"
                 rb"# ipad air 1180 x 820\n# ipad pro 1366 x 1024\n")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1))


def read_still(path):
    """The file's content in one read, or None when it changed meanwhile.

    One pread sees the file as it was at one moment: a save's truncation and
    its single write each happen whole for it. A read made in several calls
    could join one save's beginning to a later one's tail. The file's size
    and change time are compared around it, so that a read that met a save
    is not judged.
    """
    fd = os.open(path, os.O_RDONLY)
    try:
        before = os.fstat(fd)
        data = os.pread(fd, READ_LIMIT, 0)
        after = os.fstat(fd)
    finally:
        os.close(fd)
    still = (before.st_size == after.st_size == len(data) and before.st_mtime_ns == after.st_mtime_ns
             and before.st_ctime_ns == after.st_ctime_ns)
    return data if still else None


class FileWatch:
    """Reads the settings file as often as it can until stopped.

    A save truncates the file and then writes it in one write (it is not
    replaced atomically), so a read between the two finds it empty; any
    other content must be one whole template.
    """

    def __init__(self, path):
        self.path = path
        self.reads = 0
        self.moving = 0
        self.empty = 0
        self.sizes = set()
        self.broken = []
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        while not self.stopped.is_set():
            data = read_still(self.path)
            if data is None:
                self.moving += 1
                time.sleep(0.001)
                continue
            self.reads += 1
            match = INI.fullmatch(data)
            if match and data == template(int(match.group(1)), int(match.group(2))):
                self.sizes.add((int(match.group(1)), int(match.group(2))))
            elif not data:
                self.empty += 1
            elif len(self.broken) < 10:
                self.broken.append(data)
            time.sleep(0.001)

    def stop(self):
        self.stopped.set()
        self.thread.join(timeout=10)


class BridgeAbuse(E2ETestCase):

    def test_every_call_answered_or_refused_file_whole_memory_flat(self):
        if not PROBE_ABUSE:
            raise unittest.SkipTest("run from CTest, which names the executables")
        server = self.server
        program = self.start(PROBE_ABUSE, server.base + "/probe")
        program.window()
        watch = FileWatch(program.ini_path)
        self.addCleanup(watch.stop)
        server.steps.put({"seed": SEED, "warmup": WARMUP_CALLS, "calls": CALLS, "chunk": CHUNK, "rounds": ROUNDS})

        started = time.monotonic()
        # Generous: a loaded machine or a sanitizer build runs the mix several times slower.
        warm = server.wait_report("warm", timeout=240)
        print(f"warm-up after {time.monotonic() - started:.1f} s: {warm}", flush=True)
        self.assertTrue(INI.fullmatch(program.ini_bytes()), program.ini_bytes())
        self.assertEqual(warm["settled"], warm["made"])
        self.assertEqual(warm["mismatched"], 0, warm)
        memory = [rss_kib(program.pid)]
        server.steps.put({"go": True})
        for round in range(1, ROUNDS):
            server.wait_report(f"round-{round}", timeout=120)
            memory.append(rss_kib(program.pid))
            server.steps.put({"go": True})

        done = server.wait_report("done", timeout=600)
        watch.stop()
        memory.append(rss_kib(program.pid))
        print(f"run after {time.monotonic() - started:.1f} s: { {k: v for k, v in done.items() if k != 'saved'} }",
              flush=True)
        print(f"settings file read {watch.reads} times whole ({watch.empty} between a truncation and its write, "
              f"{watch.moving} more while a save was under way), {len(watch.sizes)} sizes seen; host RSS in kB "
              f"after the warm-up and after each round: {memory}", flush=True)

        self.assertTrue(program.running, program.stderr())
        self.assertEqual(done["made"], CALLS)
        self.assertEqual(done["settled"], done["made"])
        self.assertEqual(done["resolved"] + done["rejected"], done["made"])
        self.assertEqual(done["mismatched"], 0, done["mismatches"])
        self.assertGreater(done["raw"], 0)
        self.assertGreater(done["unkeyed"], 0)
        self.assertGreater(done["hugeBytes"], 16 << 20)

        # The file was one whole template at every read that found it written,
        # only ever of a size that a valid save asked for (never the 321 x 241
        # of dropped messages), and ends on the size the host reports.
        self.assertEqual(watch.broken, [])
        self.assertGreater(watch.reads, 100)
        saved = {tuple(int(v) for v in size.split("x")) for size in done["saved"]}  # warm-up's too
        self.assertLessEqual(watch.sizes - {(1024, 700)}, saved)  # 1024 x 700: written at start
        final = (done["final"]["width"], done["final"]["height"])
        self.assertIn(final, saved)
        self.assertEqual(program.ini_bytes(), template(*final))
        program.wait_size(*final)

        # Not a budget: only memory that rose after every round fails.
        rises = [later - earlier for earlier, later in zip(memory, memory[1:])]
        self.assertFalse(all(rise > NOISE_KIB for rise in rises), f"host RSS rose in every round: {memory} kB")


if __name__ == "__main__":
    unittest.main()
