"""A teacher publishes a recording on the video-sharing site with
`zqTool ytupload`: a wrong password first, then the login, the site's
categories, title, keywords, description and privacy; the recording is
converted and sent; the site receives a whole Windows Media movie of the
recording's length with the Atom entry of what was typed, and the dialog
shows the video's page.  Nothing is left in the temporary folder and the
password is nowhere in the clear under the account."""
import json
import os
import subprocess
import xml.etree.ElementTree as ET

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from export.test_mp4_export import working_folder
from upload.sites import Site
from upload.test_upload import checked, record

PROGRAM = "zqTool"
ACCOUNT = "ann@example.org"
PASSWORD = "v1deo-Pass"
NS = {"a": "http://www.w3.org/2005/Atom", "media": "http://search.yahoo.com/mrss/",
      "yt": "http://gdata.youtube.com/schemas/2007"}


class VideoSiteUpload(AcceptanceTest):
    def test_login_categories_and_upload(self):
        s = self.session
        media = record(s)
        folder = working_folder(s, media)
        title = ET.parse(os.path.join(folder, "project.zqp")).getroot().findtext(".//title")
        site = Site(s, "video")
        tmp = s.env["TMPDIR"]
        temp_before = set(os.listdir(tmp))

        tool = s.start(PROGRAM, "ytupload", folder, media)
        w = tool.window(name="YouTube Upload", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(w), [], "texts a user would call broken")
        s.screenshot("ytupload-dialog")

        def box(name, role="text"):
            return tool.control(name, role, window=w)

        def type_into(name, text, role="text"):
            b = box(name, role)
            s.click(b)
            s.press("a", ("Control_L",))
            s.press("BackSpace")
            s.screen.type_text(text)

        self.assertEqual(s.a11y.name(box("Title")) and box("Title").queryText().getText(0, -1), title)
        type_into("Account", ACCOUNT)
        type_into("Password", "wrong-one", "password text")
        s.click(box("Log in", "push button"))
        s.answer_box(tool, "OK", text_re="Wrong account or password")
        wait_for(lambda: box("Password", "password text").queryText().getText(0, -1) == "", WAIT,
                 "the password box to be emptied")
        type_into("Password", PASSWORD, "password text")
        remember = box("Remember account and password", "check box")
        if not checked(remember):
            s.click(remember)
        s.click(box("Log in", "push button"))
        box("Refresh", "push button")
        # The list shows its choice as its name: the first assignable one.
        category = box("Film", "combo box")
        s.click(category)
        s.press("Down")
        s.press("Return")
        wait_for(lambda: s.a11y.name(category) == "Education", WAIT, "Education to be chosen")
        type_into("Keywords", "optics lenses")
        type_into("Description", "Week one")
        private = box("Private", "radio button")
        s.click(private)
        wait_for(lambda: checked(private), WAIT, "Private to be chosen")
        s.screenshot("ytupload-filled")
        s.click(box("Start Upload", "push button"))
        box("Cancel", "push button")
        wait_for(lambda: any(t.startswith("Upload is complete") for w2 in tool.windows() for t in s.texts(w2)),
                 WAIT * 8, "the upload to end")
        s.screenshot("ytupload-done")
        texts = s.answer_box(tool, "OK", text_re="Upload is complete")
        self.assertEqual(tool.wait_exit(), 0)

        counts = site.dump()
        self.assertEqual(counts["uploads"], 1)
        self.assertEqual(counts["logins"], 2)
        self.assertEqual(counts["elsewhere"], 0, "the password went somewhere else than the login")
        atom, video, headers = site.video(1)
        self.assertIn(site.url + "watch?v=vid1", texts, f"the video's page is not shown: {texts}")
        self.assertEqual(headers["slug"], "media.wmv")
        self.assertEqual(headers["developerKey"], "key=TEST-KEY-1")
        entry = ET.fromstring(atom)
        group = entry.find("media:group", NS)
        self.assertEqual(group.findtext("media:title", namespaces=NS), title)
        self.assertEqual(group.findtext("media:category", namespaces=NS), "Education")
        self.assertEqual(group.findtext("media:keywords", namespaces=NS), "optics lenses")
        self.assertEqual(group.findtext("media:description", namespaces=NS), "Week one")
        self.assertIsNotNone(group.find("yt:private", NS), "Private was chosen")

        # The movie the site holds: Windows Media, whole, the recording's length.
        movie = os.path.join(s.root, "received.wmv")
        with open(movie, "wb") as f:
            f.write(video)
        info = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                                          "format=format_name,duration:stream=codec_name", "-of", "json", movie],
                                         capture_output=True, text=True, timeout=60, check=True).stdout)
        self.assertEqual(info["format"]["format_name"], "asf")
        self.assertIn("wmv2", [st["codec_name"] for st in info["streams"]])
        length = probe(media, extract=False)["duration_ms"] / 1000
        self.assertLess(abs(float(info["format"]["duration"]) - length), 0.2)
        decode = subprocess.run(["ffmpeg", "-v", "error", "-i", movie, "-f", "null", "-"], capture_output=True,
                                text=True, timeout=120)
        self.assertEqual((decode.returncode, decode.stderr), (0, ""), "the movie does not decode cleanly")

        self.assertEqual(set(os.listdir(tmp)) - temp_before, set(), "left in the temporary folder")
        for base, _, names in os.walk(s.home):
            for n in names:
                p = os.path.join(base, n)
                if os.path.isfile(p) and not os.path.islink(p):
                    with open(p, "rb") as f:
                        self.assertNotIn(PASSWORD.encode(), f.read(), f"the password in the clear in {p}")
