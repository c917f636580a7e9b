"""A teacher exports a project for the previous edition: zqTool zq2qv7 on a
recording with three index items converts by itself and says it is done.
The folder beside the recording holds the version-7 project: its media file
read here by the layout ext/morlet/README.md gives (header, records,
delimiter, index table), its project file of version 7 with the OGG codec,
the templates' files and one thumbnail per index item."""
import os
import struct
import xml.etree.ElementTree as ET

from harness import WAIT, AcceptanceTest

from export.recording import record_three_items, working_folder

PROGRAM = "zqTool"
RECORD_TAGS = {0xF8: "CURSOR_PIC", 0xF9: "CURSOR", 0xFA: "VIDEX", 0xFB: "VIDEO", 0xFC: "CMD", 0xFD: "AUDIO_MEND",
               0xFE: "AUDIO", 0xFF: "FRAME"}


def read_edition7(path):
    """The edition-7 media file as the README describes it."""
    data = open(path, "rb").read()
    (magic, edition, bpp, width, height, duration, end, index_count, codec, rate, cam_w,
     cam_h) = struct.unpack_from("<4sHHHHIIi4sHHH", data, 0)
    assert magic == b"QV7M" and edition == 7, (magic, edition)
    records, times, offsets = {}, [], set()
    at = 34
    while True:
        if data[at] == 0x00:  # the EOF delimiter
            assert at + 5 == end, f"the delimiter at {at} does not end the records at {end}"
            break
        tag, length, time_ms = struct.unpack_from("<BIi", data, at)
        assert tag in RECORD_TAGS and length >= 9 and at + length <= end, (at, tag, length)
        records[RECORD_TAGS[tag]] = records.get(RECORD_TAGS[tag], 0) + 1
        if tag == 0xFF:
            offsets.add(at)
        times.append(time_ms)
        at += length
    index = [struct.unpack_from("<IIHH", data, end + 12 * i) for i in range(index_count)]
    assert end + 12 * index_count == len(data), "bytes after the index table"
    return {"width": width, "height": height, "duration_ms": duration, "codec": codec, "records": records,
            "index": index, "frame_offsets": offsets, "times": times}


class Q7Export(AcceptanceTest):
    def test_previous_edition_copy(self):
        s = self.session
        media, facts, items = record_three_items(self)
        before = open(media, "rb").read()
        folder = working_folder(s, media)

        tool = s.start(PROGRAM, "zq2qv7", folder, media)
        dialog = tool.window(name="Export for the Previous Edition", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        s.screenshot("q7-dialog")
        s.answer_box(tool, "OK", text_re=r"exported for the previous edition", timeout=WAIT * 6)
        self.assertEqual(tool.wait_exit(), 0)
        self.assertEqual(open(media, "rb").read(), before, "the export changed the recording")

        out = media + ".zqp"
        names = set(os.listdir(out))
        for name in ("media.zq", "project.zqp", "inteIndex.txt", "index.html", "zqpage7.js", "thumbnails", "icons"):
            self.assertIn(name, names, f"{name} missing from the version-7 folder")
        for name in ("thumbList.txt", ".thumbsource.qvm", "media.zq.part"):
            self.assertNotIn(name, names, f"{name} left in the folder")
        self.assertTrue(os.path.isfile(os.path.join(out, "icons", "cursor.gif")))

        q7 = read_edition7(os.path.join(out, "media.zq"))
        print(f"edition 7: { {k: v for k, v in q7.items() if k not in ('frame_offsets', 'times')} }")
        self.assertEqual((q7["width"], q7["height"], q7["duration_ms"]),
                         (facts["width"], facts["height"], facts["duration_ms"]))
        self.assertEqual(q7["codec"], b"Opus")
        for tag in ("FRAME", "AUDIO", "CURSOR"):
            self.assertEqual(q7["records"].get(tag, 0), facts["records"].get(tag, 0), f"{tag} records differ")
        self.assertEqual(len(q7["index"]), facts["index_count"])
        self.assertTrue(all(off in q7["frame_offsets"] for _, off, _, _ in q7["index"]),
                        "an index entry names no FRAME record")
        self.assertEqual([t for t, _, _, _ in q7["index"]], sorted(t for t, _, _, _ in q7["index"]))

        project = ET.parse(os.path.join(out, "project.zqp")).getroot()
        self.assertTrue(project.get("ver").startswith("7"), project.get("ver"))
        self.assertEqual(project.findtext("./project/configure/profile/audio/codec"), "OGG")
        photo = project.findtext("./project/configure/photo")
        self.assertTrue(os.path.isfile(os.path.join(out, photo)), f"the photo {photo} is missing")
        thumbs = sorted(os.listdir(os.path.join(out, "thumbnails")))
        print(f"thumbnails: {thumbs}")
        self.assertEqual(len(thumbs), len(items), "not one thumbnail per index item")
