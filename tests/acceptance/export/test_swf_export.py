"""A teacher publishes a recording with three index items as Flash movies
from the recorder's publish menu (its host here): the window compresses,
splits and converts by itself and asks to open the page.  The folder beside
the project folder holds one movie per item; the page, served over HTTP,
plays the first one by itself and any chapter clicked through Ruffle in
Chromium: two seconds into the longest one, its picture is not blank and has
changed."""
import json
import os
import subprocess

from harness import WAIT, AcceptanceTest, wait_for
from harness.web import WebServer

from export.recording import record_three_items, working_folder
from export.test_mp4_export import stand_in_opener

HERE = os.path.dirname(os.path.abspath(__file__))


def swf_header(path):
    with open(path, "rb") as f:
        head = f.read(8)
    return head[:3].decode("latin1"), head[3], int.from_bytes(head[4:8], "little")


class SwfExport(AcceptanceTest):
    def test_publish_and_play_through_ruffle(self):
        s = self.session
        media, facts, items = record_three_items(self)
        folder = working_folder(s, media)
        opened = stand_in_opener(s)
        out = folder + ".swf"

        host = s.start("dialog_host", "swf", folder, media)
        dialog = host.window(name="Export Flash Movies", timeout=WAIT * 2)
        self.assertTrue(any(t.endswith(out) for t in s.texts(dialog)), "the destination is not shown")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("swf-dialog")
        texts = s.answer_box(host, "Yes", text_re=r"open the page", timeout=WAIT * 10)
        self.assertTrue(any(t.startswith("Export Flash Movies ... Finished") for t in texts), texts)
        self.assertEqual(host.wait_exit(), 0)
        page = os.path.join(out, "index.html")
        wait_for(lambda: os.path.exists(opened), WAIT, "the opener to be started")
        self.assertEqual(open(opened).read().splitlines(), [page])
        self.assertFalse(os.path.exists(os.path.join(folder, "swf")), "the work folder is left")

        self.assertEqual(sorted(os.listdir(os.path.join(out, "slides"))), ["1.swf", "2.swf", "3.swf"])
        for name in ("slides/1.swf", "slides/2.swf", "slides/3.swf", "avm1movie.swf", "slideshow2.swf"):
            sig, version, length = swf_header(os.path.join(out, name))
            self.assertIn(sig, ("FWS", "CWS"), f"{name} is no SWF movie")
            self.assertEqual(length, os.path.getsize(os.path.join(out, name)) if sig == "FWS" else length,
                             f"{name}'s header gives another length")
        for name in ("prj/project.xml", "prj/project.js", "ruffle/ruffle.js"):
            self.assertTrue(os.path.isfile(os.path.join(out, name)), f"{name} missing")
        leftovers = [n for n in os.listdir(out) if n.endswith(".qvm") or n == "split.txt"]
        self.assertEqual(leftovers, [], "pieces or the cut list left in the result")

        web = WebServer(s, out)
        first, later = os.path.join(s.out, "flash-first.png"), os.path.join(s.out, "flash-later.png")
        r = subprocess.run(["node", os.path.join(HERE, "flash_check.js"), web.url("/index.html"), first, later],
                           capture_output=True, text=True, timeout=240, cwd=HERE)
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = json.loads(r.stdout)
        print(f"page: {json.dumps(seen)}")
        self.assertEqual(seen["errors"], [])
        self.assertEqual(seen["chapters"], [f"{n}. {t}" for n, (t, _) in enumerate(items, 1)])
        self.assertEqual((seen["metadata"]["width"], seen["metadata"]["height"]),
                         (min(facts["width"], 1024), facts["height"] if facts["width"] <= 1024
                          else (round(facts["height"] * 1024 / facts["width"]) // 4) * 4))
        pictures = seen["pictures"]
        self.assertGreater(pictures["colours"], 2, "the movie's picture is blank")
        self.assertGreater(pictures["differing"], 100, "the movie's picture did not change in two seconds")
