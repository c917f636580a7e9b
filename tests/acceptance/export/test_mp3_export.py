"""A teacher exports the sound of a recording with three index items as MP3
files: zqTool zq2mp3 splits the recording at its items and converts each
part by itself; the folder beside the recording holds one MP3 per item, each
as long as its item."""
import json
import os
import re

from harness import WAIT, AcceptanceTest

from export.recording import ffprobe, record_three_items, working_folder

PROGRAM = "zqTool"


class Mp3Export(AcceptanceTest):
    def test_one_mp3_per_index_item(self):
        s = self.session
        media, facts, items = record_three_items(self)
        before = open(media, "rb").read()
        folder = working_folder(s, media)
        out = media + ".mp3"
        # A folder of that name is there already: the export takes the next.
        os.makedirs(out)
        out = media + ".mp3(1)"

        tool = s.start(PROGRAM, "zq2mp3", folder, media)
        dialog = tool.window(name="Export MP3 Audio", timeout=WAIT * 2)
        texts = s.texts(dialog)
        self.assertTrue(any(t.endswith(out) for t in texts), f"the output folder is not shown: {texts}")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("mp3-dialog")
        texts = s.answer_box(tool, "OK", text_re=r"Export MP3 Audio \.\.\. Finished", timeout=WAIT * 6)
        self.assertEqual(tool.wait_exit(), 0)
        self.assertEqual(open(media, "rb").read(), before, "the export changed the recording")

        ends = [ms for _, ms in items[1:]] + [facts["duration_ms"]]
        expected = []
        for n, ((title, start), end) in enumerate(zip(items, ends), 1):
            name = f"{n}_{title}.mp3" if not re.search(r'[/\\:*?"<>|]', title) else f"{n}_index_{n}.mp3"
            expected.append((name, end - start))
        self.assertEqual(sorted(os.listdir(out)), sorted(name for name, _ in expected),
                         "the folder holds other files than one MP3 per item")
        for name, length in expected:
            info = json.loads(ffprobe("-show_entries", "stream=codec_name,sample_rate:format=duration,format_name",
                                      "-of", "json", os.path.join(out, name)))
            print(f"{name}: {info}, item {length} ms")
            self.assertEqual(info["format"]["format_name"], "mp3")
            self.assertEqual(info["streams"][0]["codec_name"], "mp3")
            self.assertLess(abs(float(info["format"]["duration"]) * 1000 - length), 100,
                            f"{name} is not as long as its item")
