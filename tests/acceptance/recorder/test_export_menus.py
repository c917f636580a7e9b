"""The bar's Publish > MPEG4 on the project just recorded: the save question
declined, the export dialog in the recorder's own process, Publish, the
package plays in Chromium; the bar comes back on the screen with its hot
keys on (F12 records again and F9 marks an index item)."""
import json
import os
import subprocess

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.web import WebServer

from export.test_mp4_export import HERE as EXPORT_DIR, ffprobe, stand_in_opener

from . import bar as rec

ANIMATION = (700, 120, 320, 240)


class ExportFromTheBar(AcceptanceTest):
    def test_mp4_from_the_publish_menu(self):
        s = self.session
        opened = stand_in_opener(s)
        s.start_animation(*ANIMATION)
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        media = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, 4, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, recorder, b, 8, rec.wiggle_pointer(s, ANIMATION))
        rec.stop_recording(s, recorder, b)
        home = s.a11y.extents(b)

        menu = rec.open_menu(s, recorder, b)
        rec.choose(s, recorder, menu, "Publish", "MPEG4")
        # The new project is not saved under a name of its own yet: No keeps it.
        s.answer_box(recorder, "No")
        dialog = recorder.window(containing="Publish", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        # While the dialog runs the bar waits above the screen (the window
        # manager may keep a few pixels of it in sight).
        x, y, w, h = s.a11y.extents(b)
        self.assertLessEqual(y + h, 8, f"the bar stays on the screen at {(x, y, w, h)}")
        s.screenshot("bar-mp4-dialog")
        s.click(recorder.control("Publish", "push button", window=dialog))
        s.answer_box(recorder, "Yes", text_re="published", timeout=WAIT * 6)
        recorder.gone(dialog, timeout=WAIT)

        package = media + ".mp4"
        page = os.path.join(package, "index.html")
        wait_for(lambda: os.path.exists(opened), WAIT, "the opener to be started")
        self.assertEqual(open(opened).read().splitlines(), [page])
        facts = probe(media)
        streams = json.loads(ffprobe("-show_entries", "stream=codec_type,codec_name,duration", "-of", "json",
                                     os.path.join(package, "media.mp4")))["streams"]
        kinds = {st["codec_type"]: st for st in streams}
        self.assertEqual((kinds["video"]["codec_name"], kinds["audio"]["codec_name"]), ("h264", "aac"))
        self.assertLess(abs(float(kinds["video"]["duration"]) * 1000 - facts["duration_ms"]), 500)

        reference = os.path.join(s.root, "first.ppm")
        subprocess.run([os.environ["BRV_FIRST_FRAME"], media, reference], check=True, timeout=120)
        web = WebServer(s, package)
        r = subprocess.run(["node", os.path.join(EXPORT_DIR, "page_check.js"), web.url("/index.html"), reference,
                            os.path.join(s.out, "page.png")], capture_output=True, text=True, timeout=180,
                           cwd=EXPORT_DIR)
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = json.loads(r.stdout)
        self.assertEqual(seen["errors"], [])
        self.assertGreater(seen["playedTo"], 0.5)
        self.assertEqual(seen["chapters"], [t for t, _ in rec.project_items(facts["blocks"]["project"])])

        # The bar is back where it was, and its hot keys work.
        wait_for(lambda: s.a11y.extents(b)[1] == home[1], WAIT, "the bar back at its place")
        items = len(rec.project_items(facts["blocks"]["project"]))
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, 2)
        s.press("F9")
        rec.record_for(s, recorder, b, 4)
        rec.stop_recording(s, recorder, b)
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
        after = rec.project_items(probe(media)["blocks"]["project"])
        self.assertEqual(len(after), items + 2, f"F12 and F9 after the export: {after}")
