#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what a user gets there:
the program folder with every program, library and data file, launchers
that start the installed programs, the desktop entry and the MIME types."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

ARGS = None
PREFIX = None


def data_files(root):
    """Relative paths of the files under root, as the build ships them."""
    found = set()
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        if rel_folder.split(os.sep)[0] in ("tools", "tests"):
            continue
        for name in files:
            rel = os.path.normpath(os.path.join(rel_folder, name))
            if rel != "CMakeLists.txt":
                found.add(rel)
    return found


def fresh_account(base):
    env = dict(os.environ)
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"):
        path = os.path.join(base, name.lower())
        os.makedirs(path, mode=0o700)
        env[name] = path
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


class InstalledLayout(unittest.TestCase):
    def program_folder(self, *parts):
        return os.path.join(PREFIX, "lib", "brivanta", *parts)

    def test_programs_and_libraries_are_in_the_program_folder(self):
        for name in ARGS.programs:
            path = self.program_folder(name)
            self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), name)
        for name in ARGS.libraries:
            self.assertTrue(os.path.isfile(self.program_folder(name)), name)
        # Nothing but the suite's own programs: no tests, benchmarks or build tools.
        executables = {
            n for n in os.listdir(self.program_folder())
            if os.path.isfile(self.program_folder(n)) and os.access(self.program_folder(n), os.X_OK)
            and not n.endswith(".so")
        }
        self.assertEqual(executables, set(ARGS.programs))

    def test_programs_load_the_installed_libraries(self):
        for name in ARGS.programs + ARGS.libraries:
            out = subprocess.run(["ldd", self.program_folder(name)], capture_output=True, text=True).stdout
            self.assertNotIn("not found", out, name)
            for line in out.splitlines():
                # Our own libraries come from the program folder, never from the build.
                if any(line.strip().startswith(lib + " ") for lib in ARGS.libraries):
                    self.assertIn(self.program_folder(), line, name + ": " + line)

    def test_every_data_file_is_installed_unchanged(self):
        shipped = data_files(os.path.join(ARGS.source, "data"))
        drawn = data_files(os.path.join(ARGS.build, "data", "pictures"))
        self.assertIn(os.path.join("encfiles", "photo.gif"), drawn)
        for rel in sorted(shipped | drawn):
            with self.subTest(rel=rel):
                installed = self.program_folder(rel)
                self.assertTrue(os.path.isfile(installed))
                source = os.path.join(ARGS.source, "data", rel) if rel in shipped else \
                    os.path.join(ARGS.build, "data", "pictures", rel)
                with open(source, "rb") as a, open(installed, "rb") as b:
                    self.assertEqual(a.read(), b.read())
        for rel in ("default.zqp", "res.xml", "encfiles/zqc.js", "template/default/index.html",
                    "template/default/icons/cursor.gif", "template/default/index.jpg", "template/default/pic.jpg",
                    "help/index.html", "inteIndex_type.xml", "zq_customize.ini"):
            self.assertTrue(os.path.isfile(self.program_folder(rel)), rel)

    def test_launcher_runs_the_program_of_the_program_folder(self):
        launcher = os.path.join(PREFIX, "bin", "Quorvel")
        with tempfile.TemporaryDirectory() as base:
            env = fresh_account(base)
            child = subprocess.Popen([launcher], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                exe = ""
                deadline = time.monotonic() + 20
                while time.monotonic() < deadline and child.poll() is None:
                    try:
                        exe = os.readlink("/proc/%d/exe" % child.pid)
                    except OSError:
                        break
                    if exe == self.program_folder("Quorvel"):
                        break
                    time.sleep(0.05)
                # The launcher's shell is replaced, so no process is left behind it.
                self.assertEqual(exe, self.program_folder("Quorvel"))
            finally:
                child.kill()
                child.wait()

    def test_launcher_starts_the_installed_program_with_its_arguments(self):
        launcher = os.path.join(PREFIX, "bin", "Quorvel")
        self.assertTrue(os.access(launcher, os.X_OK))
        with tempfile.TemporaryDirectory() as base:
            env = fresh_account(base)
            project = os.path.join(base, "my lessons", "week 1.qvm")
            # From a link as well, the way a user's own bin folder may hold it.
            link = os.path.join(base, "Quorvel")
            os.symlink(launcher, link)
            try:
                run = subprocess.run([link, "-regpath", project], env=env, timeout=30,
                                     capture_output=True, text=True)
            except subprocess.TimeoutExpired:
                self.fail("Quorvel -regpath did not end: the program did not take its command line")
            self.assertEqual(run.returncode, 0, run.stderr)
            xbel = os.path.join(env["XDG_DATA_HOME"], "recently-used.xbel")
            self.assertTrue(os.path.isfile(xbel), "no recent-documents entry written")
            hrefs = [b.get("href") for b in ET.parse(xbel).getroot().iter("bookmark")]
            self.assertIn("file://" + project.replace(" ", "%20"), hrefs)

    def test_desktop_entry_starts_the_launcher(self):
        entry = os.path.join(PREFIX, "share", "applications", "brivanta-quorvel.desktop")
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn('Exec="%s" %%f' % os.path.join(PREFIX, "bin", "Quorvel"), lines)
        self.assertIn("MimeType=application/x-brivanta-project;", lines)
        self.assertTrue(os.path.isfile(os.path.join(PREFIX, "share", "icons", "hicolor", "48x48", "apps",
                                                    "brivanta-quorvel.png")))
        validate = shutil.which("desktop-file-validate")
        if validate:
            run = subprocess.run([validate, entry], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(run.stdout.strip(), "", "warnings: " + run.stdout)

    def test_each_editor_has_an_entry_among_the_editors(self):
        """The recorder is a recorder in the menu; both editors are editors,
        each starting its own launcher on the project."""
        expected = {"brivanta-quorvel.desktop": ("Quorvel", "AudioVideo;Recorder;"),
                    "brivanta-zqeditor.desktop": ("zqeditor", "AudioVideo;AudioVideoEditing;"),
                    "brivanta-zqadveditor.desktop": ("zqAdvEditor", "AudioVideo;AudioVideoEditing;")}
        validate = shutil.which("desktop-file-validate")
        for name, (program, categories) in expected.items():
            entry = os.path.join(PREFIX, "share", "applications", name)
            self.assertTrue(os.path.isfile(entry), f"no desktop entry {name}")
            with open(entry, encoding="utf-8") as f:
                lines = f.read().splitlines()
            self.assertIn("Categories=" + categories, lines, name)
            self.assertIn('Exec="%s" %%f' % os.path.join(PREFIX, "bin", program), lines, name)
            self.assertIn("MimeType=application/x-brivanta-project;", lines, name)
            icon = next(line.split("=", 1)[1] for line in lines if line.startswith("Icon="))
            self.assertTrue(os.path.isfile(os.path.join(PREFIX, "share", "icons", "hicolor", "48x48", "apps",
                                                        icon + ".png")), f"{name}: no icon {icon}")
            if validate:
                run = subprocess.run([validate, entry], capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, name + ": " + run.stdout + run.stderr)
                self.assertEqual(run.stdout.strip(), "", f"{name} warnings: {run.stdout}")

    def test_mime_types_of_the_suites_files(self):
        ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
        path = os.path.join(PREFIX, "share", "mime", "packages", "brivanta.xml")
        types = {t.get("type"): [g.get("pattern") for g in t.iter(ns + "glob")]
                 for t in ET.parse(path).getroot().iter(ns + "mime-type")}
        self.assertEqual(types, {"application/x-brivanta-project": ["*.qvm"],
                                 "application/x-brivanta-zq": ["*.zq"]})
        if shutil.which("update-mime-database"):
            with open(os.path.join(PREFIX, "share", "mime", "globs2"), encoding="utf-8") as f:
                globs = f.read()
            self.assertIn("application/x-brivanta-project:*.qvm", globs)
            self.assertIn("application/x-brivanta-zq:*.zq", globs)


def main():
    global ARGS, PREFIX
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--programs", nargs="+", required=True)
    parser.add_argument("--launchers", nargs="+", required=True)
    parser.add_argument("--libraries", nargs="+", required=True)
    ARGS, rest = parser.parse_known_args()
    with tempfile.TemporaryDirectory(prefix="brivanta-install-") as prefix:
        PREFIX = os.path.join(prefix, "a prefix")  # a blank in the path on purpose
        run = subprocess.run([ARGS.cmake, "--install", ARGS.build, "--prefix", PREFIX],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr, file=sys.stderr)
            return 1
        for name in ARGS.launchers:
            if not os.access(os.path.join(PREFIX, "bin", name), os.X_OK):
                print("no launcher for " + name, file=sys.stderr)
                return 1
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
        return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
