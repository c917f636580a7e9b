"""A teacher gives a project background music: the dialog (from its host,
as the recorder's menu opens it) shows the project's page, Browse takes a
music file through the file dialog and the page is told to play its preview
copy; Save copies it into the project as bgsound.mp3, stores the name and
volume in the project and in the recording, and the preview copy goes."""
import os
import time
import xml.etree.ElementTree as ET

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from export.recording import record_three_items, working_folder

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Lecture</title></head><body>
<h1 id="calls">no music</h1>
<script>
var file = "", volume = "";
// The page turns green only when it was told the preview copy's exact name
// and the volume: what the test reads off the screen.
function show() {
  document.getElementById("calls").textContent = "music " + file + " at " + volume;
  document.body.style.background = file === "tmp_It's on.mp3" && String(volume) === "3" ? "#00c040" : "#c00000";
}
function setBgsFile(f) { file = f; show(); }
function setBgsVolume(v) { volume = v; show(); }
</script></body></html>
"""


class BackgroundMusic(AcceptanceTest):
    def test_choose_preview_and_save(self):
        s = self.session
        media, facts, items = record_three_items(self)
        folder = working_folder(s, media)
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(PAGE)
        with open(os.path.join(folder, "tmp_notes.txt"), "w") as f:
            f.write("the teacher's own file")
        music_dir = os.path.join(s.root, "music")
        os.makedirs(music_dir)
        song = os.path.join(music_dir, "It's on.mp3")
        with open(song, "wb") as f:
            f.write(b"ID3" + bytes(4000))

        host = s.start("dialog_host", "sound", folder, media)
        dialog = host.window(name="Background Music", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.click(host.control("Browse...", "push button", window=dialog))
        chooser = host.window(name="Select a background music file", timeout=WAIT)
        time.sleep(0.5)
        s.screen.type_text(song)
        s.press("Return")
        host.gone(chooser)
        wait_for(lambda: os.path.exists(os.path.join(folder, "tmp_It's on.mp3")), WAIT, "the preview copy")
        preview = host.control("Page preview", window=dialog)
        x, y, w, h = s.a11y.extents(preview)

        def green_share():
            px = s.screen.pixels(x + w // 4, y + h // 2, w // 2, h // 4)
            green = sum(1 for i in range(0, len(px), 4) if (px[i], px[i + 1], px[i + 2]) == (0x40, 0xC0, 0x00))
            return green / (len(px) // 4)

        wait_for(lambda: green_share() > 0.5, WAIT, "the page to be told the preview copy and the volume")
        s.screenshot("background-music")
        s.click(host.control("Save", "push button", window=dialog))
        self.assertEqual(host.wait_exit(), 0)

        self.assertEqual(open(os.path.join(folder, "bgsound.mp3"), "rb").read(), open(song, "rb").read())
        self.assertFalse(os.path.exists(os.path.join(folder, "tmp_It's on.mp3")), "the preview copy is left")
        self.assertTrue(os.path.exists(os.path.join(folder, "tmp_notes.txt")), "a file of the teacher's was deleted")
        for xml in (open(os.path.join(folder, "project.zqp"), "rb").read(), probe(media)["blocks"]["project"]):
            sound = ET.fromstring(xml.decode("utf-8")).find("./project/configure/sound")
            self.assertEqual((sound.text, sound.get("volume")), ("bgsound.mp3", "3"))
