#!/usr/bin/env python3
"""The console burner against software recorders: its texts without a
terminal, and in a tmux terminal a burned folder read back by udfinfo,
udfclient and 7z, and Esc during a slow burn.

Usage: tarnix_test.py <Tarnix program>. Exit 0 when every check held; a
check whose outside program is missing is skipped (it fails under CI)."""
import datetime
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TARNIX = None
BANNER = "Korvane v19.4 (Tarnix)"
USAGE = "Usage: Tarnix <file_or_folder_path> <disc_label>"
HINT = "Add * to copy folder contents to root directory (e.g. C:\\Temp\\*)"
CLOSE = "Press Enter to close the program."
ENDED = "[tarnix ended with "
# The top of the source tree, four folders above this script.
SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), *[".."] * 4))


def need(program):
    """Fails under CI when an outside program is missing, skips elsewhere."""
    if shutil.which(program):
        return
    if os.environ.get("CI"):
        raise AssertionError(program + " is missing (scripts/setup.sh)")
    raise unittest.SkipTest(program + " is not installed")


class Drives:
    """A drive-set file with one DVD recorder in a temporary folder."""

    def __init__(self, folder, medium="DVD+R", extra=""):
        self.folder = folder
        self.image = os.path.join(folder, "e.img")
        self.path = os.path.join(folder, "drives.txt")
        lines = ["[E:]", "product = TEST RECORDER", "writes = CD-R CD-RW DVD-R DVD+R",
                 "backing = e.img"]
        if medium:
            lines.append("medium = " + medium)
        with open(self.path, "w") as f:
            f.write("\n".join(lines) + "\n" + extra)

    def env(self):
        env = dict(os.environ)
        env["KORVANE_DRIVES"] = self.path
        return env


def run_plain(drives, args, stdin_text=""):
    done = subprocess.run([TARNIX] + args, input=stdin_text, capture_output=True, text=True,
                          env=drives.env(), timeout=120)
    return done.returncode, done.stdout


class Terminal:
    """Tarnix in a detached tmux session; the raw output goes to a file."""

    def __init__(self, drives, args, folder):
        need("tmux")
        self.name = "tarnix%d" % os.getpid()
        self.raw = os.path.join(folder, "raw.txt")
        self.socket = os.path.join(folder, "tmux.sock")
        # The keys come from the terminal; the output also goes, byte for
        # byte, to a file.
        command = " ".join(["KORVANE_DRIVES=" + sh(drives.path), sh(TARNIX)] + [sh(a) for a in args])
        # The exit code (a sanitizer's report ends in another) follows.
        command = "(" + command + "; echo '" + ENDED + "'$?']') 2>&1 | tee " + sh(self.raw) + "; sleep 30"
        self.tmux("new-session", "-d", "-s", self.name, "-x", "200", "-y", "50", command)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), capture_output=True, text=True)

    def output(self):
        try:
            with open(self.raw, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", self.name).stdout

    def wait_for(self, text, seconds=120, or_text=None):
        """True when text shows; False on time-out or when or_text shows first."""
        end = time.time() + seconds
        while time.time() < end:
            screen = self.screen()
            if text in screen:
                return True
            if or_text and or_text in screen:
                return False
            time.sleep(0.2)
        return False

    def keys(self, *keys):
        self.tmux("send-keys", "-t", self.name, *keys)

    def close(self):
        self.tmux("kill-server")


def sh(text):
    return "'" + text.replace("'", "'\\''") + "'"


def make_source(folder):
    source = os.path.join(folder, "Data")
    os.makedirs(os.path.join(source, "sub"))
    with open(os.path.join(source, "a.txt"), "w") as f:
        f.write("alpha\n")
    with open(os.path.join(source, "sub", "b.bin"), "wb") as f:
        f.write(bytes(range(256)) * 700)
    return source


def read_file(*parts):
    try:
        with open(os.path.join(*parts), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def ejected(drives):
    """What the recorder's state file says of the disc's last eject."""
    state = read_file(drives.image + ".state") or b""
    return b"\nejected 1\n" in state


def same_tree(a, b):
    compare = filecmp.dircmp(a, b)
    if compare.left_only or compare.right_only or compare.diff_files or compare.funny_files:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compare.common_dirs)


class TarnixTexts(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarnix")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_no_arguments_prints_usage_and_an_empty_answer_closes(self):
        code, out = run_plain(Drives(self.dir), [])
        self.assertEqual(code, 1, "nothing was burned")
        expected = "\n".join([BANNER, "", "Scanning drives, please wait...", "E:"])
        self.assertTrue(out.startswith(expected), out)
        self.assertIn("\n".join(["", USAGE, HINT, "", "Please enter a file or directory path: "]), out)
        self.assertTrue(out.endswith("Please enter a file or directory path: \n" + CLOSE + "\n"), out)

    def test_no_disc(self):
        code, out = run_plain(Drives(self.dir, medium=None), [self.dir])
        self.assertEqual(code, 1)
        self.assertIn("Gathering information, please wait...\nThere is no disc in the drive.\n\n" + CLOSE, out)

    def test_no_recorder(self):
        drives = Drives(self.dir)
        os.remove(drives.path)
        code, out = run_plain(drives, [self.dir])
        self.assertEqual(code, 1)
        self.assertIn("Unable to detect recorders (error 452).\n\n" + CLOSE, out)
        self.assertNotIn("There is no disc in the drive.", out)

    def test_expanded_pattern_is_refused(self):
        """An unquoted folder/* reaches the script as many words."""
        done = subprocess.run([os.path.join(SOURCE_ROOT, "scripts", "burn-example.sh"), "one", "two", "three"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertIn("quote the pattern", done.stderr)
        self.assertEqual(done.stdout, "")

    def test_missing_path(self):
        code, out = run_plain(Drives(self.dir), [os.path.join(self.dir, "missing")])
        self.assertEqual(code, 1)
        self.assertIn("Gathering information, please wait...\nThe path does not exist.\n\n" + CLOSE, out)


class TarnixBurns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarnix")
        self.terminal = None

    def tearDown(self):
        if self.terminal:
            self.terminal.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def read_back(self, image, label, source, contents_at_root):
        need("udfinfo")
        need("udfclient")
        need("7z")
        info = subprocess.run(["udfinfo", image], capture_output=True, text=True).stdout
        self.assertIn("udfrev=2.01", info)
        self.assertIn("label=" + label, info)
        self.assertEqual(self.udfclient_copy(image, contents_at_root), read_file(source, "sub", "b.bin"))
        out = os.path.join(self.dir, "x")
        subprocess.run(["7z", "x", "-y", "-o" + out, image], capture_output=True, check=True)
        self.assertTrue(same_tree(source, out if contents_at_root else os.path.join(out, "Data")))

    def udfclient_copy(self, image, contents_at_root):
        """sub/b.bin as udfclient copies it out of the disc's volume."""
        listing = subprocess.run(["udfclient", "-b", "2048", image], input="quit\n",
                                 capture_output=True, text=True).stdout
        # udfclient shows each volume as a folder of the root.
        volume = re.search(r"^d\S+\s+-?\d+\s+-?\d+\s+\d+\s+(\S+)$", listing, re.M)
        self.assertTrue(volume, listing)
        folder = volume.group(1) + ("" if contents_at_root else "/Data") + "/sub"
        local = os.path.join(self.dir, "udfclient")
        os.makedirs(local, exist_ok=True)
        commands = "cd %s\nlcd %s\nget b.bin\nquit\n" % (folder, local)
        subprocess.run(["udfclient", "-b", "2048", image], input=commands, capture_output=True, text=True)
        return read_file(local, "b.bin")

    def test_folder_burned_in_a_terminal(self):
        # At 1x the burn takes a few seconds, long enough for progress lines.
        drives = Drives(self.dir, extra="write-speed = 1385\n")
        source = make_source(self.dir)
        with open(os.path.join(source, "big.bin"), "wb") as f:
            f.write(os.urandom(4 * 1024 * 1024))
        self.terminal = Terminal(drives, [source], self.dir)
        t = self.terminal
        self.assertTrue(t.wait_for(CLOSE), t.screen())
        out = t.output().replace("\r\n", "\n")
        self.assertIn(BANNER, out)
        self.assertIn("E:", out)
        self.assertIn("Adding folder: " + source, out)
        self.assertIn("Preparing compilation...\nBurning disc...", out)
        self.assertRegex(out, r"\rProgress: \d+[.,]\d\d%")
        self.assertIn("\rProgress: 100%    \nClosing track, please wait...\n", out)
        self.assertIn("\nProcess completed successfully!\n\n" + CLOSE, out)
        t.keys("Enter")
        self.assertTrue(t.wait_for(ENDED, 30), t.screen())
        self.assertIn(ENDED + "0]", t.output())
        self.assertTrue(ejected(drives))
        label = datetime.date.today().strftime("%d%m%Y")
        self.read_back(drives.image, label, source, contents_at_root=False)

    def test_contents_to_root_with_a_label(self):
        drives = Drives(self.dir)
        source = make_source(self.dir)
        code, out = run_plain(drives, [source + "/*", "Backup"])
        self.assertEqual(code, 0)
        self.assertIn("Process completed successfully!", out)
        self.read_back(drives.image, "Backup", source, contents_at_root=True)

    def test_one_file_goes_to_the_root(self):
        need("7z")
        drives = Drives(self.dir)
        source = make_source(self.dir)
        path = os.path.join(source, "sub", "b.bin")
        code, out = run_plain(drives, [path, "OneFile"])
        self.assertEqual(code, 0)
        self.assertIn("Adding file: b.bin\nPreparing compilation...", out)
        self.assertIn("Process completed successfully!", out)
        extracted = os.path.join(self.dir, "x")
        subprocess.run(["7z", "x", "-y", "-o" + extracted, drives.image], capture_output=True, check=True)
        self.assertEqual(os.listdir(extracted), ["b.bin"])
        self.assertEqual(read_file(extracted, "b.bin"), read_file(path))

    def test_esc_during_a_slow_burn(self):
        drives = Drives(self.dir, extra="write-speed = 1385\n")
        source = make_source(self.dir)
        with open(os.path.join(source, "big.bin"), "wb") as f:
            f.write(os.urandom(16 * 1024 * 1024))
        self.terminal = Terminal(drives, [source], self.dir)
        t = self.terminal
        self.assertTrue(t.wait_for("Progress: ", 120, or_text=CLOSE), t.screen())
        # Enter typed right behind Esc is kept for the closing prompt.
        t.keys("Escape")
        time.sleep(0.05)
        t.keys("Enter")
        self.assertTrue(t.wait_for(ENDED, 60), t.screen())
        self.assertIn(ENDED + "1]", t.output())
        self.assertIn("\nProcess interrupted by user.\n\n" + CLOSE, t.output().replace("\r\n", "\n"))
        self.assertFalse(ejected(drives), "an interrupted burn leaves the disc in the drive")

    def test_readme_main_job(self):
        """scripts/burn-example.sh as the README gives it, on a small folder."""
        source = make_source(self.dir)
        env = dict(os.environ)
        env.pop("KORVANE_DRIVES", None)
        # The program under test: a build inside a test would take minutes
        # in a sanitizer build and race the build that runs the tests.
        env["KORVANE_TARNIX"] = TARNIX
        done = subprocess.run([os.path.join(SOURCE_ROOT, "scripts", "burn-example.sh"), source + "/*", "README"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout[-2000:] + done.stderr)
        image = os.path.join(SOURCE_ROOT, "build", "example-disc", "dvd+r.img")
        self.assertIn("The disc's image: " + image, done.stdout)
        self.read_back(image, "README", source, contents_at_root=True)


if __name__ == "__main__":
    TARNIX = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
