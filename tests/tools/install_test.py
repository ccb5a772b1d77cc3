#!/usr/bin/python3
"""`cmake --install` into a fresh prefix: the program folder, the links in
bin, the launcher entry and icon; then the installed Brasko, started
through its link, burns a folder onto an emulated drive."""
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1)


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="korvane-install-")
        cls.prefix = os.path.join(cls.dir.name, "usr")
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                              capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, done.stdout + done.stderr

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_program_folder_links_entry_and_icon(self):
        for name in ["Brasko", "Quentil", "Pellova", "Draviko", "Fennicor", "Tarnix", "libKestrom.so", "libKestromDialogs.so",
                     "themes/Dark.qss", "themes/check-dark.svg"]:
            self.assertTrue(os.path.isfile(self.path("lib", "korvane", name)), name)
        for program in ["Brasko", "Quentil", "Pellova", "Draviko", "Fennicor", "Tarnix"]:
            self.assertEqual(os.path.realpath(self.path("bin", program)),
                             os.path.realpath(self.path("lib", "korvane", program)))
        for program in ["Brasko", "Quentil", "Pellova", "Draviko", "Fennicor"]:
            with open(self.path("share", "applications", program + ".desktop")) as entry:
                lines = entry.read().splitlines()
            self.assertIn("[Desktop Entry]", lines)
            self.assertIn("Exec=" + program, lines)
            self.assertIn("Icon=korvane-" + program.lower(), lines)
            self.assertTrue(os.path.isfile(self.path("share", "icons", "hicolor", "scalable", "apps",
                                                     "korvane-" + program.lower() + ".svg")))

    def test_installed_brasko_burns_from_its_link(self):
        work = os.path.join(self.dir.name, "work")
        source = os.path.join(work, "src")
        os.makedirs(source)
        with open(os.path.join(source, "note.txt"), "w") as note:
            note.write("installed\n")
        drives = os.path.join(work, "drives.txt")
        with open(drives, "w") as out:
            out.write("[E:]\nproduct = DVD WRITER\nwrites = DVD+R\nmedium = DVD+R\nstate = blank\n"
                      "backing = disc.img\n")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", KORVANE_DRIVES=drives, KORVANE_NO_SHUTDOWN="1",
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        done = subprocess.run([self.path("bin", "Brasko"), "UDF", source + "/*", "E", "-B", "Installed", "-X"],
                              env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(os.path.join(work, "config", "Korvane", "Korvane", "log.txt")) as log:
            self.assertIn("Burn process completed successfully", log.read())
        self.assertGreater(os.path.getsize(os.path.join(work, "disc.img")), 0)


if __name__ == "__main__":
    unittest.main()
