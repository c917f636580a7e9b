"""The editor's tools as a user meets them: the volume of the whole
recording lowered to 50 % and saved (the saved sound is about 6 dB quieter
as libopus decodes it, the picture records are the same bytes); an
attachment page given a title and two files through its dialog, saved and
opened again (the page lists both files, its folder beside the project
holds exactly them); and a page row's thumbnail made again from the page
as it shows."""
import math
import os
import re
import shutil
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ET

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from recorder import bar as rec

from . import zq_sound
from .test_main_window import enabled
from .test_save import open_editor, record_three_items, saved, whole


def picture_records(path):
    return [p for _, p in zq_sound.records(path, 0xFF)]


def close_editor(test, e, editor):
    test.session.click(e.table)
    test.session.press("F4", ("Alt_L",))
    test.assertEqual(editor.wait_exit(), 0)


def jpeg_size(path):
    """Width and height of a picture as ffprobe reads it."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height,codec_name", "-of", "csv=p=0", path],
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise AssertionError(f"ffprobe cannot read {path}: {r.stderr}")
    codec, w, h = r.stdout.strip().split(",")
    return codec, int(w), int(h)


def add_attachment_row(test, path, title):
    """Puts an empty attachment page (the installation's template) into the
    project as a page row after its media rows: a page folder beside the
    ".qvm" and the row in the embedded project file."""
    facts = probe(path)
    blocks = facts["blocks"]
    root = ET.fromstring(blocks["project"].decode("utf-8"))
    index = root.find("./project/index")
    test.assertIsNotNone(index, "the recording's project has no index")
    item = ET.SubElement(index, "item")
    for tag, text in (("title", title), ("recdate", "2026/12/17 10:00:00"), ("pos", "-1"),
                      ("url", "html1/zq_attach.html")):
        ET.SubElement(item, tag).text = text
    page = os.path.join(path + ".pages", "html1")
    os.makedirs(page)
    template = os.path.join(os.environ["BRV_BIN_DIR"], "insert_file")
    shutil.copyfile(os.path.join(template, "zq_attach.html"), os.path.join(page, "zq_attach.html"))
    listed = ET.parse(os.path.join(template, "file.xml"))
    listed.getroot().find("title").text = title
    listed.write(os.path.join(page, "file.xml"), encoding="utf-8", xml_declaration=True)
    with tempfile.TemporaryDirectory() as d:
        files = []
        for n, label in enumerate(("project", "cursor", "photo", "points"), 1):
            f = os.path.join(d, label)
            with open(f, "wb") as out:
                out.write(ET.tostring(root, encoding="utf-8") if label == "project" else blocks.get(label, b""))
            files.append(f)
        r = subprocess.run([os.environ["BRV_ZQ_PROBE"], "--embed", path] + files, capture_output=True, text=True,
                           timeout=60)
        test.assertEqual(r.returncode, 0, r.stderr)
    return page


def gray_range(path):
    """The darkest and the lightest pixel of a picture, as ffmpeg decodes it."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                       capture_output=True, timeout=60)
    if r.returncode != 0 or not r.stdout:
        raise AssertionError(f"ffmpeg cannot decode {path}: {r.stderr}")
    return min(r.stdout), max(r.stdout)


def dark_share(s, box):
    """The share of dark pixels in a box of the screen (text on a page)."""
    x, y, w, h = box
    raw = s.screen.pixels(x, y, w, h)
    dark = total = 0
    for o in range(0, len(raw), 4 * 7):
        total += 1
        if raw[o] + raw[o + 1] + raw[o + 2] < 200:
            dark += 1
    return dark / max(total, 1)


def browser_dom(page):
    """The page's DOM after its scripts ran, as Debian's Chromium builds it."""
    with tempfile.TemporaryDirectory() as profile:
        r = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                            f"--user-data-dir={profile}", "--virtual-time-budget=5000", "--dump-dom",
                            "file://" + page], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise AssertionError(f"chromium cannot read {page}: {r.stderr[-2000:]}")
    return r.stdout


class LowerTheVolume(AcceptanceTest):
    def test_half_the_volume_saved_is_six_db_quieter_with_the_same_pictures(self):
        s = self.session
        path, items, facts = record_three_items(self, (3, 6))
        before_pictures = picture_records(path)
        before = zq_sound.samples(path)
        self.assertGreater(zq_sound.rms(before, 500), 300, "the recording has no sound to lower")
        editor, e = open_editor(self, path, 2)
        self.assertFalse(e.enabled("Save"), "nothing to save yet")

        e.click("Volume...")
        dialog = editor.window(name="Set Volume")
        field = editor.control("Volume", "text", window=dialog)
        wait_for(lambda: s.a11y.name(field) is not None or None, WAIT, "the volume field")
        time.sleep(0.5)  # the field takes the focus with its text selected
        s.screenshot("set-volume")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screen.type_text("50")
        s.press("Return")
        editor.gone(dialog)
        e.idle()
        wait_for(lambda: e.enabled("Save") or None, WAIT, "Save to be enabled by the new volume")
        e.click("Save")
        saved(e)
        s.screenshot("volume-saved")
        close_editor(self, e, editor)

        after = probe(path)
        whole(self, after, "the saved project")
        self.assertAlmostEqual(after["duration_ms"], facts["duration_ms"], delta=130)
        self.assertTrue(picture_records(path) == before_pictures, "the picture records changed in the save")
        quieter = zq_sound.samples(path)
        self.assertAlmostEqual(len(quieter), len(before), delta=2, msg="the sound is not as long as before")
        # Past the first half second, where the codec settles.
        db = 20 * math.log10(zq_sound.rms(quieter, 500) / zq_sound.rms(before, 500))
        self.assertAlmostEqual(db, -6.02, delta=1.0, msg=f"the saved sound is {db:.2f} dB off the old one")

        # Opened again the volume is 100 % and nothing is left to save.
        editor, e = open_editor(self, path, 2)
        self.assertFalse(e.enabled("Save"))
        close_editor(self, e, editor)


class AttachmentPage(AcceptanceTest):
    def test_two_files_on_an_attachment_page_survive_the_save(self):
        s = self.session
        path, items, facts = record_three_items(self, (3, 6))
        page = add_attachment_row(self, path, "Attachments")
        files = {}
        with tempfile.TemporaryDirectory(dir=s.root) as src:
            for name, body in (("handout.txt", b"h" * 1536), ("slides.pdf", b"%PDF-1.4 test")):
                files[name] = os.path.join(src, name)
                with open(files[name], "wb") as f:
                    f.write(body)
            editor, e = open_editor(self, path, 3)
            s.click(e.cell(2))
            e.idle()
            e.click("Edit")
            dialog = editor.window(name="Attachment Page")
            for name in ("handout.txt", "slides.pdf"):
                s.click(editor.control("Browse...", "push button", window=dialog))
                chooser = editor.window(name="Select Files")
                time.sleep(0.5)
                s.screen.type_text(files[name])
                s.press("Return")
                editor.gone(chooser)
                wait_for(lambda: s.a11y.find(dialog, name) or None, WAIT, f"{name} in the dialog's list")
            title = editor.control("Title", "text", window=dialog)
            s.click(title)
            s.press("a", ("Control_L",))
            s.screen.type_text("Course files")
            s.screenshot("attachment-dialog")
            self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
            s.click(editor.control("OK", "push button", window=dialog))
            editor.gone(dialog)
            wait_for(lambda: e.rows()[2][0].endswith("Course files") or None, WAIT, f"the row's new title ({e.rows()})")
            e.click("Save")
            saved(e)
            close_editor(self, e, editor)

        # Beside the project: the page's folder holds the two files and its
        # list names them in the dialog's order.
        self.assertEqual(sorted(os.listdir(os.path.join(page, "files"))), ["handout.txt", "slides.pdf"])
        with open(os.path.join(page, "files", "handout.txt"), "rb") as f:
            self.assertEqual(f.read(), b"h" * 1536)
        listed = ET.parse(os.path.join(page, "file.xml")).getroot()
        self.assertEqual(listed.findtext("title"), "Course files")
        self.assertEqual([(f.findtext("name"), f.findtext("size")) for f in listed.find("list")],
                         [("handout.txt", "1.50 KB"), ("slides.pdf", "0.01 KB")])
        project = rec.project_items(probe(path)["blocks"]["project"])
        self.assertEqual(project[-1], ("Course files", -1), project)

        # Opened again: the page row shows the page, which lists both files
        # (the saved page as Chromium reads it, scripts run).
        editor, e = open_editor(self, path, 3)
        s.click(e.cell(2))
        e.idle()
        view = editor.control("Page", window=e.w)
        wait_for(lambda: dark_share(s, s.a11y.extents(view)) > 0.003 or None, WAIT * 2, "the page to show its list")
        s.screenshot("attachment-page")
        close_editor(self, e, editor)
        dom = browser_dom(os.path.join(page, "zq_attach.html"))
        rows = re.findall(r"<tr><td>(\d+)</td><td><a href=\"files/([^\"]+)\">", dom)
        self.assertEqual(rows, [("1", "handout.txt"), ("2", "slides.pdf")], dom[-2000:])
        self.assertIn("Course files", dom)


class PageThumbnail(AcceptanceTest):
    def test_a_page_row_gets_its_thumbnail_and_a_new_one_on_asking(self):
        s = self.session
        path, items, facts = record_three_items(self, (3, 6))
        add_attachment_row(self, path, "Attachments")
        thumb = os.path.join(path + ".pages", "thumbnails", "html1.jpg")
        self.assertFalse(os.path.exists(thumb))
        editor, e = open_editor(self, path, 3)
        thumb_button = e.button("Thumbnail...")
        self.assertFalse(enabled(thumb_button), "a media row has no thumbnail to make")
        s.click(e.cell(2))
        e.idle()
        wait_for(lambda: enabled(thumb_button) or None, WAIT, "Thumbnail... for the page row")
        time.sleep(2.0)  # the page's own thumbnail is made a second after it shows
        e.click("Thumbnail...")
        dialog = editor.window(name="Thumbnail")
        s.screenshot("thumbnail-dialog")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.click(editor.control("OK", "push button", window=dialog))
        editor.gone(dialog)
        # A retitled row gives the save something to write.
        s.click(e.cell(0))
        e.idle()
        e.click("Edit")
        editor.control("Title", "text", window=e.w)
        s.press("a", ("Control_L",))
        s.screen.type_text("First part")
        s.press("Return")
        wait_for(lambda: "First part" in e.rows()[0][0] or None, WAIT, f"row 1's new title (grid {e.rows()})")
        e.click("Save")
        saved(e)
        close_editor(self, e, editor)
        self.assertTrue(os.path.isfile(thumb), "the page's thumbnail is not beside the project")
        self.assertEqual(jpeg_size(thumb), ("mjpeg", 120, 90))
        dark, light = gray_range(thumb)
        self.assertLess(dark, 110, "the thumbnail does not show the page's dark title")
        self.assertGreater(light, 200, "the thumbnail does not show the page's white ground")
        leftovers = [f for f in os.listdir(os.path.dirname(thumb)) if f.startswith("temp.")]
        self.assertEqual(leftovers, [], "the capture's files were left behind")
