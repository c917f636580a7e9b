"""A teacher exports a recording as an MP4 web package: zqTool zq2mp4 on the
working folder of a 10 s recording with three index items, Publish, Yes to
open the page; the page plays in Chromium with its chapters, and the movie
is H.264 and AAC of the recording's length.  The tool's two start-up
errors."""
import json
import os
import re
import subprocess
import xml.etree.ElementTree as ET

from harness import WAIT, AcceptanceTest, wait_for
from harness.web import WebServer

from export.recording import ffprobe, record_three_items, working_folder

PROGRAM = "zqTool"
HERE = os.path.dirname(os.path.abspath(__file__))
FRAME_SECONDS = 0.05  # the export writes 20 pictures a second


def stand_in_opener(session):
    """xdg-open on PATH that records its argument instead of opening it."""
    bin_dir = os.path.join(session.root, "opener-bin")
    os.makedirs(bin_dir)
    log = os.path.join(session.root, "opened.txt")
    script = os.path.join(bin_dir, "xdg-open")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{log}"\n')
    os.chmod(script, 0o755)
    session.env["PATH"] = bin_dir + os.pathsep + session.env["PATH"]
    return log


class Mp4Export(AcceptanceTest):
    def test_export_publish_and_play(self):
        s = self.session
        media, facts, items = record_three_items(self)
        before = open(media, "rb").read()

        folder = working_folder(s, media)
        opened = stand_in_opener(s)
        tool = s.start(PROGRAM, "zq2mp4", folder, media)
        dialog = tool.window(containing="Publish", timeout=WAIT * 2)
        texts = s.texts(dialog)
        self.assertTrue(any(t.endswith(media + ".mp4") for t in texts), f"the output folder is not shown: {texts}")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("mp4-dialog")
        s.click(tool.control("Publish", "push button", window=dialog))
        # While it converts, the button reads Cancel.
        tool.control("Cancel", "push button", window=dialog)
        s.answer_box(tool, "Yes", text_re="published", timeout=WAIT * 6)
        self.assertEqual(tool.wait_exit(), 0)

        package = media + ".mp4"
        page = os.path.join(package, "index.html")
        wait_for(lambda: os.path.exists(opened), WAIT, "the opener to be started")
        self.assertEqual(open(opened).read().splitlines(), [page])
        for name in ("index.html", "media.mp4", "cover.jpg", "author.png", "config.js", "ques_config.js",
                     "player.js"):
            self.assertTrue(os.path.isfile(os.path.join(package, name)), f"{name} missing from the package")
        for name in ("project.xml", "keyframe.txt", "author_120.png", "media.wav", "media.x264"):
            self.assertFalse(os.path.exists(os.path.join(package, name)), f"{name} left in the package")
        self.assertRegex(open(page).read(), r"\n<!-- Quorvel \S+ --!>$")
        self.assertEqual(open(media, "rb").read(), before, "the export changed the recording")

        # The movie: H.264 and AAC, presentation times rising, both as long
        # as each other.
        movie = os.path.join(package, "media.mp4")
        streams = json.loads(ffprobe("-show_entries", "stream=codec_type,codec_name,duration", "-of", "json",
                                     movie))["streams"]
        kinds = {st["codec_type"]: st for st in streams}
        self.assertEqual(kinds["video"]["codec_name"], "h264")
        self.assertEqual(kinds["audio"]["codec_name"], "aac")
        self.assertLess(abs(float(kinds["video"]["duration"]) - float(kinds["audio"]["duration"])), 0.1)
        self.assertLess(abs(float(kinds["video"]["duration"]) * 1000 - facts["duration_ms"]), 500)
        times = [float(t) for t in ffprobe("-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of",
                                           "csv=p=0", movie).split() if t.strip()]
        self.assertGreater(len(times), 100)
        self.assertTrue(all(a < b for a, b in zip(times, times[1:])), "presentation times do not rise strictly")

        # The page, served over HTTP, in Chromium.
        reference = os.path.join(s.root, "first.ppm")
        subprocess.run([os.environ["BRV_FIRST_FRAME"], media, reference], check=True, timeout=120,
                       env={**os.environ, "BRV_BIN_DIR": os.environ["BRV_BIN_DIR"]})
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", reference, os.path.join(s.out, "decoder-first-frame.png")],
                       timeout=60)
        web = WebServer(s, package)
        shot = os.path.join(s.out, "page.png")
        r = subprocess.run(["node", os.path.join(HERE, "page_check.js"), web.url("/index.html"), reference, shot],
                           capture_output=True, text=True, timeout=180, cwd=HERE)
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = json.loads(r.stdout)
        print(f"page: {json.dumps({k: v for k, v in seen.items()})}")
        self.assertEqual(seen["errors"], [])
        self.assertGreater(seen["playedTo"], 0.5)
        self.assertIsNotNone(seen["firstFramePsnr"], f"the movie's size {seen['size']} is not the recording's")
        self.assertGreater(seen["firstFramePsnr"], 30)
        self.assertEqual(seen["chapters"], [t for t, _ in items])
        self.assertLess(abs(seen["seeks"][2] - seen["configTimes"][2] / 1000), FRAME_SECONDS + 0.001)
        self.assertGreaterEqual(seen["configTimes"][2], seen["configTimes"][1])
        self.assertEqual(seen["title"], ET.fromstring(facts["blocks"]["project"].decode()).findtext("./project/abstract/title"))


class ToolStartErrors(AcceptanceTest):
    def project_folder(self):
        folder = os.path.join(self.session.root, "work with blanks")
        os.makedirs(folder)
        with open(os.path.join(os.environ["BRV_BIN_DIR"], "default.zqp"), "rb") as src, \
                open(os.path.join(folder, "project.zqp"), "wb") as dst:
            dst.write(src.read())
        return folder

    def test_unknown_command_and_missing_project(self):
        s = self.session
        folder = self.project_folder()
        media = os.path.join(folder, "lesson.qvm")
        tool = s.start(PROGRAM, "Upload", folder, media)
        texts = s.answer_box(tool, "OK", text_re=r"^Incorrect parameters!")
        self.assertIn(f'Incorrect parameters! (Upload "{folder}" "{media}")', texts)
        self.assertEqual(tool.wait_exit(), 0)

        missing = os.path.join(s.root, "nowhere")
        tool = s.start(PROGRAM, "zq2mp4", missing, media)
        texts = s.answer_box(tool, "OK", text_re=r"^File not found!")
        self.assertIn(f'File not found! ("{missing}/project.zqp")', texts)
        self.assertEqual(tool.wait_exit(), 0)
