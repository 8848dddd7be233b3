"""What the real program does with a settings file it cannot use as it is.

Permission cases run the program as an unprivileged user: root would read and
write through the missing permission bits. The full disk is a small tmpfs
that the test mounts itself.
"""

import errno
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from stat import S_ISFIFO

from harness import INI_NAME, NOBODY, E2ETestCase, template
from test_bridge import Probe

DEFAULTS = template(1024, 700)
MISSING = object()    # the file must not exist afterwards
DIRECTORY = object()  # a directory must still stand in its place
EMPTY = b""


def crlf(text):
    return text.replace(b"\n", b"\r\n")


def cr_only(text):
    return text.replace(b"\n", b"\r")


def utf16(text):
    return "\ufeff".encode("utf-16-le") + text.decode().encode("utf-16-le")


def directory_in_place(program):
    os.mkdir(program.ini_path)


def unreadable_but_writable(program):
    os.chown(program.ini_path, NOBODY, NOBODY)
    os.chmod(program.ini_path, 0o200)


def fill_up(path):
    """Writes a file at `path` until the file system has no byte left."""
    with open(path, "wb", buffering=0) as f:
        for chunk in (1 << 20, 1 << 12, 1):
            try:
                while True:
                    f.write(b"\0" * chunk)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
    stat = os.statvfs(path)
    if stat.f_bavail != 0:
        raise AssertionError(f"{stat.f_bavail} blocks still free after filling {path}")


def cannot_run(reason):
    """Skips the test on a developer's machine; under CI the test must run, so it fails."""
    if os.environ.get("CI"):
        return AssertionError(f"{reason} (under CI this test must run)")
    return unittest.SkipTest(reason)


class SmallDisk:
    """A tmpfs mounted for one test, with room for the program and little more."""

    def __init__(self, test, room):
        if os.geteuid() != 0:
            raise cannot_run("mounting a tmpfs needs root")
        self.path = tempfile.mkdtemp(prefix="e2e-small-disk-")
        size_kib = room // 1024 + 4096
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k,mode=0755", "tmpfs", self.path],
                                capture_output=True, text=True, timeout=20)
        if result.returncode != 0:
            os.rmdir(self.path)
            raise cannot_run(f"cannot mount a tmpfs here: {result.stderr.strip()}")
        test.addCleanup(self.unmount)

    def unmount(self):
        # The web view's processes may take a moment to let go of the folder.
        for _ in range(50):
            if subprocess.run(["umount", self.path], capture_output=True, timeout=20).returncode == 0:
                break
            time.sleep(0.1)
        else:
            subprocess.run(["umount", "-l", self.path], capture_output=True, timeout=20)
        os.rmdir(self.path)


class SettingsFaults(E2ETestCase):

    def assertFileIs(self, program, want):
        if want is MISSING:
            self.assertFalse(os.path.lexists(program.ini_path), "a settings file was created")
        elif want is DIRECTORY:
            self.assertTrue(os.path.isdir(program.ini_path), "the directory is gone")
            self.assertEqual(os.listdir(program.ini_path), [])
        else:
            self.assertEqual(program.ini_bytes(), want)

    def test_faults_at_start(self):
        usable = template(800, 600)
        too_small = b"[PARAM]\nWidth    = 100\nHeight   = 600\n"
        # name, start arguments, window size, file afterwards
        cases = [
            ("read-only, usable", dict(ini=usable, ini_mode=0o444, user=NOBODY), (800, 600), usable),
            ("read-only, too small", dict(ini=too_small, ini_mode=0o444, user=NOBODY), (1024, 700), too_small),
            ("cannot be read, can be written",
             dict(ini=usable, user=NOBODY, prepare=unreadable_but_writable), (1024, 700), DEFAULTS),
            ("a directory in its place", dict(prepare=directory_in_place), (1024, 700), DIRECTORY),
            ("folder the user may not write", dict(user=NOBODY), (1024, 700), MISSING),
            ("cut short", dict(ini=b"[PARAM]\nWidth    = 80"), (1024, 700), DEFAULTS),
            ("cut short in the height", dict(ini=usable[:usable.index(b"600") + 1]), (1024, 700), DEFAULTS),
            ("CR and LF", dict(ini=crlf(usable)), (800, 600), crlf(usable)),
            ("CR only", dict(ini=cr_only(usable)), (1024, 700), DEFAULTS),
            ("UTF-16", dict(ini=utf16(usable)), (1024, 700), DEFAULTS),
        ]
        for name, kwargs, size, after in cases:
            with self.subTest(name):
                program = self.start(**kwargs)
                program.wait_topmost()
                self.assertEqual(program.geometry()[2:], size)
                self.assertFileIs(program, after)
                if kwargs.get("user") == NOBODY and after is MISSING:
                    # Every start alike: the first left nothing behind.
                    program.close()
                    program = self.start(**kwargs)
                    program.wait_topmost()
                    self.assertEqual(program.geometry()[2:], size)
                    self.assertFileIs(program, after)
                program.close()

    def test_fifo_at_start(self):
        # A FIFO with no one at the other end: opening it plainly would block forever.
        program = self.start(prepare=lambda program: os.mkfifo(program.ini_path))
        program.wait_topmost()
        self.assertEqual(program.geometry()[2:], (1024, 700))
        self.assertTrue(S_ISFIFO(os.lstat(program.ini_path).st_mode), "the FIFO is gone")

    def test_full_disk(self):
        disk = SmallDisk(self, room=os.path.getsize(os.environ.get("E2E_PROBE") or __file__))
        # The web view's own files go elsewhere: only the settings file meets the full disk.
        elsewhere = tempfile.mkdtemp(prefix="e2e-home-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        for sub in ("home/.local/share", "home/.cache", "home/.config", "runtime"):
            os.makedirs(os.path.join(elsewhere, sub), mode=0o700)
        home = os.path.join(elsewhere, "home")
        env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_RUNTIME_DIR": os.path.join(elsewhere, "runtime")}

        probe = Probe(self, folder_parent=disk.path, env=env,
                      prepare=lambda program: fill_up(os.path.join(disk.path, "filler")))
        program = probe.program
        program.wait_topmost()
        # The defaults could not be written: the file was created, and is empty.
        self.assertEqual(program.geometry()[2:], (1024, 700))
        self.assertEqual(os.path.basename(program.ini_path), INI_NAME)
        self.assertEqual(program.ini_bytes(), EMPTY)

        outcome = probe.call("SaveWindowSettings", 800, 600)
        self.assertFalse(outcome["resolved"], outcome)
        self.assertEqual(outcome["error"], f"write {os.path.realpath(program.ini_path)}: no space left on device")
        program.wait_size(800, 600)
        outcome = probe.call("GetWindowSettings")
        self.assertTrue(outcome["resolved"], outcome)
        self.assertEqual(outcome["json"], '{"height":600,"width":800}')
        self.assertEqual(program.ini_bytes(), EMPTY)


if __name__ == "__main__":
    unittest.main()
