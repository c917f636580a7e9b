"""A teacher publishes and compresses the recording of a presentation from
Impress's Quorvel menu, clicked as a user clicks it: MPEG4, Flash, Windows
Media, MP3, Quorvel 7 and Advanced Compress each open their dialog in the
add-in, work on the presentation's project and leave no working copy behind;
the files they write are checked by independent readers.  Web Preview
starts the previewer on the project's player page."""
import json
import os
import re
import shutil
import subprocess
import urllib.request

from harness import WAIT, AcceptanceTest, wait_for

from addin.impress import choose, open_impress, write_presentation
from export.recording import decoded_picture, ffprobe, record_three_items
from export.test_mp4_export import stand_in_opener
from export.test_q7_export import read_edition7
from export.test_swf_export import HERE as EXPORT_DIR, swf_header
from harness.media import probe
from harness.web import WebServer
from web.test_web_page import previewers


def working_copies(session):
    """The add-in's working folders of the project (not what an export put
    beside one)."""
    return [n for n in os.listdir(session.env["TMPDIR"]) if re.fullmatch(r"_zqproj_\.\w{6}", n)]


def talk_beside(media, titles=("Intro",)):
    talk = media[:-len("qvm")] + "odp"
    write_presentation(talk, list(titles))
    return talk


class PublishFromImpress(AcceptanceTest):
    def test_every_entry_of_the_publish_menu(self):
        s = self.session
        opened = stand_in_opener(s)
        media, facts, items = record_three_items(self)
        addin, client, frame = open_impress(s, talk_beside(media))

        def publish(entry):
            choose(s, frame, "Quorvel", "Publish", entry)

        def done():
            wait_for(lambda: not working_copies(s), WAIT, "the working copy to go")

        # MPEG4: the movie is as long as the recording, its timestamps rise.
        publish("MPEG4")
        dialog = addin.window(containing="Publish", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("mp4-dialog")
        s.click(addin.control("Publish", "push button", window=dialog))
        s.answer_box(addin, "Yes", text_re="published", timeout=WAIT * 6)
        addin.gone(dialog)
        done()
        movie = os.path.join(media + ".mp4", "media.mp4")
        streams = json.loads(ffprobe("-show_entries", "stream=codec_type,codec_name,duration", "-of", "json",
                                     movie))["streams"]
        video = next(st for st in streams if st["codec_type"] == "video")
        self.assertEqual(video["codec_name"], "h264")
        self.assertLess(abs(float(video["duration"]) * 1000 - facts["duration_ms"]), 200)
        stamps = [float(t) for t in ffprobe("-select_streams", "v:0", "-show_entries", "packet=dts_time", "-of",
                                            "csv=p=0", movie).split() if t not in ("", "N/A")]
        self.assertGreater(len(stamps), 10)
        self.assertTrue(all(b > a for a, b in zip(stamps, stamps[1:])), "the movie's timestamps do not rise")

        # Flash: one movie per index item, and the page plays in Chromium
        # through Ruffle.
        publish("Flash Movie (swf)")
        dialog = addin.window(name="Export Flash Movies", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("swf-dialog")
        s.answer_box(addin, "Yes", text_re=r"open the page", timeout=WAIT * 10)
        addin.gone(dialog)
        done()
        page = wait_for(lambda: next((l for l in open(opened).read().splitlines() if l.endswith(".swf/index.html")),
                                     None) if os.path.exists(opened) else None, WAIT, "the Flash page to be opened")
        out = os.path.dirname(page)
        self.assertEqual(sorted(os.listdir(os.path.join(out, "slides"))), ["1.swf", "2.swf", "3.swf"])
        for name in ("slides/1.swf", "slides/2.swf", "slides/3.swf"):
            self.assertIn(swf_header(os.path.join(out, name))[0], ("FWS", "CWS"), f"{name} is no SWF movie")
        web = WebServer(s, out)
        r = subprocess.run(["node", os.path.join(EXPORT_DIR, "flash_check.js"), web.url("/index.html"),
                            os.path.join(s.out, "flash-first.png"), os.path.join(s.out, "flash-later.png")],
                           capture_output=True, text=True, timeout=240, cwd=EXPORT_DIR)
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = json.loads(r.stdout)
        self.assertEqual(seen["errors"], [])
        self.assertEqual(seen["chapters"], [f"{n}. {t}" for n, (t, _) in enumerate(items, 1)])
        self.assertGreater(seen["pictures"]["colours"], 2, "the movie's picture is blank")

        # Windows Media: a whole ASF movie of the recording's length.
        publish("Windows Media Video (wmv)")
        dialog = addin.window(name="Export Windows Media", timeout=WAIT * 2)
        s.screenshot("wmv-dialog")
        s.answer_box(addin, "Yes", text_re=r"open the page", timeout=WAIT * 8)
        addin.gone(dialog)
        done()
        info = json.loads(ffprobe("-show_entries", "format=format_name,duration", "-of", "json",
                                  os.path.join(media + ".wmv", "media.wmv")))
        self.assertEqual(info["format"]["format_name"], "asf")
        self.assertLess(abs(float(info["format"]["duration"]) * 1000 - facts["duration_ms"]), 500)

        # MP3: one file per index item, each as long as its item.
        publish("MP3 Audio")
        dialog = addin.window(name="Export MP3 Audio", timeout=WAIT * 2)
        s.screenshot("mp3-dialog")
        s.answer_box(addin, "OK", text_re=r"Export MP3 Audio \.\.\. Finished", timeout=WAIT * 6)
        addin.gone(dialog)
        done()
        ends = [ms for _, ms in items[1:]] + [facts["duration_ms"]]
        names = sorted(os.listdir(media + ".mp3"))
        self.assertEqual(len(names), 3, names)
        for n, ((title, start), end) in enumerate(zip(items, ends), 1):
            name = next(x for x in names if x.startswith(f"{n}_"))
            info = json.loads(ffprobe("-show_entries", "format=format_name,duration", "-of", "json",
                                      os.path.join(media + ".mp3", name)))
            self.assertEqual(info["format"]["format_name"], "mp3")
            self.assertLess(abs(float(info["format"]["duration"]) * 1000 - (end - start)), 100, name)

        # Quorvel 7: the previous edition's media file, as long and as large.
        publish("Quorvel 7")
        dialog = addin.window(name="Export for the Previous Edition", timeout=WAIT * 2)
        s.screenshot("q7-dialog")
        s.answer_box(addin, "OK", text_re=r"exported for the previous edition", timeout=WAIT * 6)
        addin.gone(dialog)
        done()
        q7 = read_edition7(os.path.join(media + ".zqp", "media.zq"))
        self.assertEqual((q7["width"], q7["height"], q7["duration_ms"]),
                         (facts["width"], facts["height"], facts["duration_ms"]))
        self.assertEqual(len(q7["index"]), facts["index_count"])


class CompressAndPreviewFromImpress(AcceptanceTest):
    def test_advanced_compress_then_web_preview(self):
        s = self.session
        opened = stand_in_opener(s)
        media, facts, items = record_three_items(self)
        original = os.path.join(s.root, "original.qvm")
        shutil.copyfile(media, original)
        addin, client, frame = open_impress(s, talk_beside(media))

        # Advanced Compress replaces the recording with a smaller one that
        # verifies and decodes to the same pictures.
        choose(s, frame, "Quorvel", "Advanced Compress")
        dialog = addin.window(name="Advanced Compression", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("compress-dialog")
        s.answer_box(addin, "OK", text_re=r"Compression finished", timeout=WAIT * 6)
        addin.gone(dialog)
        wait_for(lambda: not working_copies(s), WAIT, "the working copy to go")
        after = probe(media)
        self.assertLess(after["size"], facts["size"], "the compressed recording is not smaller")
        self.assertEqual(after["core_verify"], 1)
        self.assertEqual(after["duration_ms"], facts["duration_ms"])
        for ms in (50, facts["duration_ms"] // 2, facts["duration_ms"] - 500):
            w0, h0, px0 = decoded_picture(original, ms, os.path.join(s.root, f"before-{ms}.ppm"))
            w1, h1, px1 = decoded_picture(media, ms, os.path.join(s.root, f"after-{ms}.ppm"))
            self.assertEqual((w0, h0), (w1, h1))
            equal = sum(1 for i in range(0, len(px0), 3) if px0[i:i + 3] == px1[i:i + 3])
            self.assertGreater(equal / (w0 * h0), 0.9, f"the picture at {ms} ms changed")

        # Compress again: the recording is compressed already, no dialog.
        choose(s, frame, "Quorvel", "Advanced Compress")
        s.answer_box(addin, "OK", text_re=r"already compressed")
        wait_for(lambda: not working_copies(s), WAIT, "the working copy to go")

        # Web Preview: the previewer serves the player page of the project;
        # its working copy stays for it.
        choose(s, frame, "Quorvel", "Web Preview")
        wait_for(lambda: os.path.exists(opened) and "zqpreview" in open(opened).read(), WAIT * 2,
                 "the previewer to open its page")
        url = next(l for l in open(opened).read().split() if "zqpreview" in l)
        try:
            with urllib.request.urlopen(url, timeout=30) as reply:
                self.assertEqual(reply.status, 200)
                self.assertIn(b"<html", reply.read().lower())
            self.assertEqual(len(working_copies(s)), 1)
        finally:
            for pid in previewers(media):
                os.kill(pid, 15)
