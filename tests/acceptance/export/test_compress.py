"""A teacher makes a recording smaller: zqTool compress on the working
folder of a recording with three index items; the dialog compresses,
re-packs and verifies by itself and reports the new size.  The recording is
replaced by a smaller file that still verifies, holds the project and
decodes to the same pictures."""
import math
import os
import shutil

from harness import WAIT, AcceptanceTest
from harness.media import probe

from export.recording import decoded_picture, record_three_items, working_folder

PROGRAM = "zqTool"


def psnr(a, b):
    if len(a) != len(b):
        return None
    se = sum((x - y) ** 2 for x, y in zip(a, b))
    return math.inf if se == 0 else 10 * math.log10(255 * 255 * len(a) / se)


class Compress(AcceptanceTest):
    def test_compress_replaces_the_recording(self):
        s = self.session
        media, facts, items = record_three_items(self)
        original = os.path.join(s.root, "original.qvm")
        shutil.copyfile(media, original)
        folder = working_folder(s, media)

        tool = s.start(PROGRAM, "compress", folder, media)
        dialog = tool.window(name="Advanced Compression", timeout=WAIT * 2)
        s.screenshot("compress-running")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        texts = s.answer_box(tool, "OK", text_re=r"Compression finished", timeout=WAIT * 6)
        print(f"finish box: {texts}")
        self.assertEqual(tool.wait_exit(), 0)
        for leftover in (media + ".o", media + ".o.o"):
            self.assertFalse(os.path.exists(leftover), f"{leftover} left behind")

        after = probe(media)
        self.assertLess(after["size"], facts["size"], "the compressed recording is not smaller")
        self.assertEqual(after["core_verify"], 1)
        self.assertEqual(after["reader_rule"], "")
        self.assertEqual(after["duration_ms"], facts["duration_ms"])
        self.assertEqual(after["blocks"]["project"], facts["blocks"]["project"], "the project is not kept in it")
        percent = round(after["size"] / 1024 / (facts["size"] / 1024) * 100)
        self.assertTrue(any(t.endswith(f" {percent}%") or t.endswith(f" {percent - 1}%") or t.endswith(f" {percent + 1}%")
                            for t in texts), f"the box does not report about {percent}%: {texts}")

        # The same pictures: pixel-equal where the blocks were lossless, and
        # close everywhere.
        for ms in (50, facts["duration_ms"] // 3, facts["duration_ms"] - 500):
            w0, h0, before_px = decoded_picture(original, ms, os.path.join(s.root, f"before-{ms}.ppm"))
            w1, h1, after_px = decoded_picture(media, ms, os.path.join(s.root, f"after-{ms}.ppm"))
            self.assertEqual((w0, h0), (w1, h1))
            equal = sum(1 for i in range(0, len(before_px), 3) if before_px[i:i + 3] == after_px[i:i + 3])
            share = equal / (w0 * h0)
            quality = psnr(before_px, after_px)
            print(f"picture at {ms} ms: {share:.4f} of the pixels equal, PSNR {quality}")
            self.assertGreater(share, 0.9, f"the picture at {ms} ms changed")
            self.assertGreater(quality, 35)
