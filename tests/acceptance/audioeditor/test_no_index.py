"""Projects without an index item, as the installation's "default.zqp" makes
them: a recording whose index items were taken away, and one whose project
is the shipped template itself, each open as one slide over the whole
recording instead of ending the editor by a failure."""
import os
import subprocess
import tempfile
import xml.etree.ElementTree as ET

from harness import AcceptanceTest
from harness.media import probe
from harness.session import Session

from audioeditor.test_segment_edits import EditorRoad


def replace_project(test, path, project):
    """Embeds the bytes of project as path's project file."""
    blocks = probe(path)["blocks"]
    with tempfile.TemporaryDirectory() as d:
        files = []
        for label in ("project", "cursor", "photo", "points"):
            f = os.path.join(d, label)
            with open(f, "wb") as out:
                out.write(project if label == "project" else blocks.get(label, b""))
            files.append(f)
        r = subprocess.run([os.environ["BRV_ZQ_PROBE"], "--embed", path] + files, capture_output=True, text=True,
                           timeout=60)
        test.assertEqual(r.returncode, 0, r.stderr)


def without_index_items(test, path):
    """Rewrites the project embedded in path with an empty index, as the
    installation's template has it."""
    root = ET.fromstring(probe(path)["blocks"]["project"].decode("utf-8"))
    index = root.find("./project/index")
    test.assertIsNotNone(index)
    test.assertTrue(index.findall("item"), "the recording has no index item to take away")
    for item in index.findall("item"):
        index.remove(item)
    replace_project(test, path, ET.tostring(root, encoding="utf-8"))


class ProjectsWithoutIndex(EditorRoad, AcceptanceTest):
    """A recording whose index items were taken away."""
    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"))
        self.addCleanup(self._finish)

    def test_a_recording_without_index_items_is_one_slide(self):
        s = self.session
        path = self.record(5)
        without_index_items(self, path)
        before, folder, first = self.open_editor(path)
        self.assertEqual(first[0][:2], (0, first[0][1]))
        self.assertGreater(first[0][1], 4000)
        grid = s.a11y.find(self.w, role_="table")
        rows = [c for c in s.a11y.find_all(grid, role_="table cell") if s.a11y.name(c).strip()]
        self.assertTrue(rows, "the slide grid is empty")
        self.assertEqual(s.error_boxes(self.editor), [])
        s.screenshot("one-slide")
        s.close_by_keys(self.w)
        self.assertEqual(self.editor.wait_exit(), 0)



class TheShippedTemplateAsTheProject(ProjectsWithoutIndex):
    test_a_recording_without_index_items_is_one_slide = None

    def test_the_shipped_template_as_the_project_is_one_slide(self):
        s = self.session
        path = self.record(5)
        with open(os.path.join(os.environ["BRV_BIN_DIR"], "default.zqp"), "rb") as f:
            template = f.read()
        replace_project(self, path, template)
        before, folder, first = self.open_editor(path)
        self.assertGreater(first[0][1], 4000)
        self.assertEqual(s.error_boxes(self.editor), [])
        s.screenshot("template-one-slide")
        s.close_by_keys(self.w)
        self.assertEqual(self.editor.wait_exit(), 0)
