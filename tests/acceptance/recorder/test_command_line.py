"""The recorder's command line from a shell: a project path (or the name of
a project in the shell's folder) opens that project's bar at once; -regpath enters a path in the desktop's recent
documents and ends."""
import os
import urllib.parse
import xml.etree.ElementTree as ET

from harness import AcceptanceTest, wait_for
from harness.media import probe

from . import bar as rec


class OpenProjectFromCommandLine(AcceptanceTest):
    def test_project_path_opens_its_bar(self):
        s = self.session
        first = rec.start(s)
        b, path = rec.record_short_project(s, first)
        length = probe(path, extract=False)["duration_ms"]
        self.assertGreater(length, 1000)
        self.assertEqual(rec.exit_program(s, first, b), 0)

        second = rec.start(s, path)
        a11y = s.a11y

        def bar_of(program):
            for w in program.windows():
                if a11y.find(w, "New Project", "label"):
                    raise AssertionError("the start screen shows instead of the project's bar")
            return rec.bar(program, timeout=0.5)

        b2 = wait_for(lambda: bar_of(second), 60, "the bar of the project on the command line",
                      fail_fast=AssertionError)
        self.assertEqual(rec.project_path(second, b2), path)
        # The bar shows the project's length: "<marks> / 0:00:0N".
        shown = rec.status(second, b2)
        self.assertTrue(any(f"0:00:{n:02d}" in shown for n in {length // 1000, round(length / 1000)}),
                        f"the bar shows {shown!r} for a project of {length} ms")
        self.assertTrue(second.running())
        self.assertEqual(rec.exit_program(s, second, b2), 0)

        # From a shell in the project's folder, by its name alone.
        third = rec.start(s, os.path.basename(path), cwd=os.path.dirname(path))
        b3 = wait_for(lambda: bar_of(third), 60, "the bar of the project named in the current folder",
                      fail_fast=AssertionError)
        self.assertEqual(rec.project_path(third, b3), path)


class RegisterRecentDocument(AcceptanceTest):
    def test_regpath_writes_the_recent_entry_and_ends(self):
        s = self.session
        path = os.path.join(s.home, "Documents", "lesson one.qvm")
        with open(path, "wb") as f:
            f.write(b"\0" * 16)
        program = rec.start(s, "-regpath", path)

        def ended_without_a_window():
            if not program.running():
                return True
            apps = s.a11y.applications(program.pid)
            if apps and s.a11y.top_windows(apps[0]):
                raise AssertionError("-regpath showed a window: "
                                     + str([s.a11y.name(w) for w in s.a11y.top_windows(apps[0])]))
            return False

        wait_for(ended_without_a_window, 60, "the recorder to end", fail_fast=AssertionError)
        self.assertEqual(program.exit_code(), 0)
        xbel = os.path.join(s.env["XDG_DATA_HOME"], "recently-used.xbel")
        self.assertTrue(os.path.isfile(xbel), "no recently-used.xbel")
        root = ET.parse(xbel).getroot()
        hrefs = [urllib.parse.unquote(urllib.parse.urlparse(b.get("href")).path)
                 for b in root.iter("bookmark")]
        self.assertIn(path, hrefs)
        self.assertEqual(os.path.getsize(path), 16, "-regpath changed the project file")
