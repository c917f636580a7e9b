"""A teacher sends a recording with three index items to a content server
that takes only projects of the previous edition: `zqTool upload` logs in,
uploads, and the server receives a zip of the version-7 copy: its media
file read by the edition-7 layout, a project file of version 7, one slide
picture per index row at the size the server asked for and the cover, and
a profile that names the media without the teacher's folders.  Nothing is
left in the temporary folder."""
import io
import os
import shutil
import subprocess
import xml.etree.ElementTree as ET
import zipfile

from harness import WAIT, AcceptanceTest

from export.recording import ffprobe, record_three_items, working_folder
from export.test_q7_export import read_edition7
from upload.test_upload import PASSWORD, PROGRAM, Dialog, content_site, files_under, server_ids

SLIDE = (320, 240)


def picture_facts(path):
    """(codec, width, height) of a picture file, as ffprobe reads it."""
    codec, w, h = ffprobe("-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                          "-of", "csv=p=0", path).strip().split(",")
    return codec, int(w), int(h)


def grey_range(path):
    """The spread of the picture's grey levels (0 for a blank picture)."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                       capture_output=True, timeout=120, check=True)
    return max(r.stdout) - min(r.stdout)


class Q7ServerUpload(AcceptanceTest):
    def test_zip_holds_version7_copy_slides_and_cover(self):
        s = self.session
        media, facts, items = record_three_items(self)
        folder = working_folder(s, media)
        tmp = s.env["TMPDIR"]
        temp_before = files_under(tmp)
        site = content_site(s)
        self.assertEqual(site.ask(f"q7 {SLIDE[0]}x{SLIDE[1]}"), "ok")

        tool = s.start(PROGRAM, "upload", folder, media)
        d = Dialog(s, tool)
        d.log_in(site.host, "teacher", PASSWORD, remember=False)
        d.logged_in()
        s.screenshot("q7-logged-in")
        d.compress(False)
        s.click(d.control("Start Upload"))
        texts = s.answer_box(tool, "OK", text_re="Finished", timeout=WAIT * 8)
        print(f"finished: {texts}")
        self.assertEqual(tool.wait_exit(), 0)
        self.assertEqual(server_ids(folder), (site.host, "13", "100"), "the project does not keep the server's ids")

        counts = site.dump()
        self.assertEqual(counts["uploads"], 1)
        version = [r for r in site.requests() if r["path"] == "/norv/getVersion/"]
        self.assertTrue(version and all(r["form"].get("tool", "").startswith("b.7") for r in version),
                        f"the version request does not carry the copy's version: {version}")
        sent = site.upload(1)
        path = os.path.join(s.root, "sent.zip")
        with open(path, "wb") as f:
            f.write(sent)
        test = subprocess.run(["unzip", "-t", "-q", path], capture_output=True, text=True, timeout=120)
        self.assertEqual(test.returncode, 0, test.stdout + test.stderr)
        z = zipfile.ZipFile(io.BytesIO(sent))
        names = set(z.namelist())
        print(f"package: {sorted(names)}")
        for name in ("media.zq", "project.zqp", "norv_profile.xml", "index.html", "zqpage7.js", "slides/cover.jpg"):
            self.assertIn(name, names)

        # The version-7 copy of the recording, read by its own layout.
        unpacked = os.path.join(s.root, "unpacked")
        z.extractall(unpacked)
        q7 = read_edition7(os.path.join(unpacked, "media.zq"))
        self.assertEqual((q7["width"], q7["height"], q7["duration_ms"]),
                         (facts["width"], facts["height"], facts["duration_ms"]))
        self.assertEqual(len(q7["index"]), facts["index_count"])
        project = ET.parse(os.path.join(unpacked, "project.zqp")).getroot()
        self.assertTrue(project.get("ver").startswith("7"), project.get("ver"))
        self.assertEqual(project.findtext("./project/configure/profile/audio/codec"), "OGG")

        # One slide per index row at the server's size, and the cover.
        slides = sorted(n for n in names if n.startswith("slides/") and n.endswith(".jpg") and n != "slides/cover.jpg")
        self.assertEqual(slides, [f"slides/{n}.jpg" for n in range(1, len(items) + 1)])
        for n in slides + ["slides/cover.jpg"]:
            size = (160, 120) if n.endswith("cover.jpg") else SLIDE
            self.assertEqual(picture_facts(os.path.join(unpacked, n)), ("mjpeg", *size), n)
        # Kept beside the screenshots, to be looked at.
        for n in ("slides/1.jpg", "slides/cover.jpg"):
            shutil.copy(os.path.join(unpacked, n), os.path.join(s.out, "sent-" + n.replace("/", "-")))
        for n in slides:
            self.assertGreater(grey_range(os.path.join(unpacked, n)), 30, f"{n} is blank, not the recording's picture")
        thumbs = [n for n in names if n.startswith("thumbnails/") and n.endswith(".jpg")]
        self.assertEqual(len(thumbs), len(items), f"not one thumbnail per index item: {thumbs}")

        profile = ET.parse(os.path.join(unpacked, "norv_profile.xml")).getroot()
        self.assertEqual(profile.findtext("./metadata/project"), os.path.basename(media))
        for n in names:
            with z.open(n) as f:
                data = f.read()
            self.assertNotIn(s.home.encode(), data, f"{n} holds the teacher's folders")
        self.assertEqual(files_under(tmp) - temp_before, set(), "left in the temporary folder")
