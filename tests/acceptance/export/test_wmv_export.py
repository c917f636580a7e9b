"""A teacher exports a recording as Windows Media: zqTool zq2wmv compresses
the recording, converts it and builds its web folder by itself, then asks to
open the page.  media.wmv is a valid Windows Media file as long as the
recording; the page names the lecture and its chapters, says browsers do
not play the files and offers them for download."""
import json
import math
import os
import subprocess

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.web import WebServer

from export.recording import decoded_picture, ffprobe, record_three_items, working_folder
from export.test_mp4_export import stand_in_opener

PROGRAM = "zqTool"
HERE = os.path.dirname(os.path.abspath(__file__))
FRAME_MS = 50  # the movie's picture time line


def psnr(a, b):
    # Every 7th byte: enough to tell pictures apart, quick in Python.
    se = sum((x - y) ** 2 for x, y in zip(a[::7], b[::7]))
    return math.inf if se == 0 else 10 * math.log10(255 * 255 * len(a[::7]) / se)


def movie_pictures(movie):
    """The movie's pictures in order, RGB, top row first, with their size."""
    info = json.loads(ffprobe("-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "json", movie))
    w, h = info["streams"][0]["width"], info["streams"][0]["height"]
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", movie, "-fps_mode", "passthrough", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True, timeout=300).stdout
    n = w * h * 3
    return w, h, [raw[i:i + n] for i in range(0, len(raw) - n + 1, n)]


class WmvExport(AcceptanceTest):
    def test_export_and_open_the_page(self):
        s = self.session
        media, facts, items = record_three_items(self)
        folder = working_folder(s, media)
        opened = stand_in_opener(s)
        out = media + ".wmv"
        os.makedirs(os.path.join(out, "stale"))  # an old export is replaced whole

        tool = s.start(PROGRAM, "zq2wmv", folder, media)
        dialog = tool.window(name="Export Windows Media", timeout=WAIT * 2)
        self.assertTrue(any(t.endswith(out) for t in s.texts(dialog)), "the destination is not shown")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("wmv-dialog")
        texts = s.answer_box(tool, "Yes", text_re=r"open the page", timeout=WAIT * 8)
        self.assertTrue(any(t.startswith("Export Windows Media ... Finished") for t in texts), texts)
        self.assertEqual(tool.wait_exit(), 0)
        page = os.path.join(out, "index.html")
        wait_for(lambda: os.path.exists(opened), WAIT, "the opener to be started")
        self.assertEqual(open(opened).read().splitlines(), [page])
        self.assertFalse(os.path.exists(os.path.join(folder, "wmv")), "the work folder is left")
        self.assertFalse(os.path.exists(os.path.join(out, "stale")), "the old export was not replaced")
        for name in ("index.html", "media.wmv", "prj/project.xml", "prj/project.js", "photo.gif"):
            self.assertTrue(os.path.isfile(os.path.join(out, name)), f"{name} missing")
        self.assertFalse(os.path.exists(os.path.join(out, "video")), "a camera video without a camera")
        # Step 1 compressed the recording in place; it still verifies.
        after = probe(media)
        self.assertEqual(after["core_verify"], 1)

        info = json.loads(ffprobe("-show_entries", "stream=codec_type,codec_name,duration:format=format_name,duration",
                                  "-of", "json", os.path.join(out, "media.wmv")))
        print(f"media.wmv: {info}")
        self.assertEqual(info["format"]["format_name"], "asf")
        kinds = {st["codec_type"]: st for st in info["streams"]}
        self.assertEqual(kinds["video"]["codec_name"], "wmv2")
        self.assertEqual(kinds["audio"]["codec_name"], "wmav2")
        self.assertLess(abs(float(info["format"]["duration"]) * 1000 - facts["duration_ms"]), 500)

        # Picture k of the movie is the recording's picture at k x 50 ms,
        # not the one a picture earlier.
        w, h, pictures = movie_pictures(os.path.join(out, "media.wmv"))
        self.assertEqual((w, h), (facts["width"], facts["height"]))
        checked = 0
        for k in range(5, len(pictures) - 1, 9):
            t = k * FRAME_MS
            _, _, now = decoded_picture(media, t, os.path.join(s.root, f"at-{t}.ppm"))
            _, _, before = decoded_picture(media, t - FRAME_MS, os.path.join(s.root, f"at-{t - FRAME_MS}.ppm"))
            if now == before:
                continue  # nothing changed between the two: nothing to tell
            got = pictures[k]
            self.assertGreater(psnr(got, now), 30, f"the picture at {t} ms")
            self.assertGreaterEqual(psnr(got, now), psnr(got, before), f"the picture at {t} ms is a picture late")
            checked += 1
        self.assertGreater(checked, 5, "too few pictures changed to tell")

        web = WebServer(s, out)
        shot = os.path.join(s.out, "wmv-page.png")
        r = subprocess.run(["node", os.path.join(HERE, "links_check.js"), web.url("/index.html"), shot],
                           capture_output=True, text=True, timeout=180, cwd=HERE)
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = json.loads(r.stdout)
        print(f"page: {json.dumps({k: v for k, v in seen.items() if k != 'text'})}")
        self.assertEqual(seen["errors"], [])
        self.assertEqual(seen["chapters"], [t for t, _ in items])
        self.assertIn("browsers do not play", seen["text"])
        self.assertTrue(seen["photoLoaded"])
        links = {os.path.basename(l["href"]): l for l in seen["links"]}
        self.assertEqual(sorted(links), ["media.wmv"], "the page offers other files than the recording's")
        self.assertEqual(links["media.wmv"]["status"], 200)
        self.assertEqual(links["media.wmv"]["bytes"], os.path.getsize(os.path.join(out, "media.wmv")))
