"""A damaged recording through every export the tool's dialogs run: cut at
half, cut inside its index, with flipped bytes, with cursor pictures that
claim 65535 x 65535, and a few kilobytes whose header claims 8192 x 8192.
Each ends within a minute, its job taking under 500 MB beyond what the
tool held when its window came up, either with a box that names the
damage and no output, or with an output as long as the recording; never a
finish with a short movie."""
import json
import os
import shutil
import struct
import time

from harness import WAIT, AcceptanceTest
from harness.media import probe

from export.recording import ffprobe, record_three_items, working_folder
from export.test_mp4_export import stand_in_opener

PROGRAM = "zqTool"
TIME_LIMIT = 60
MEMORY_LIMIT = 500 * 1024 * 1024
HEADER = 4096
CURSOR_PIC = 0xF8


def records(data):
    """(offset, tag, length) of each record up to the delimiter."""
    end_of_data = struct.unpack_from("<Q", data, 12)[0]
    at, out = HEADER, []
    while at + 9 <= min(end_of_data, len(data)):
        tag, length = struct.unpack_from("<BI", data, at)
        if tag == 0 or length < 9:
            break
        out.append((at, tag, length))
        at += length
    return out


def cut_at_half(data):
    return data[:len(data) // 2]


def cut_inside_the_index(data):
    # The header's own index entries start at byte 96.
    return data[:96 + 20 + 7]


def flipped_bytes(data):
    out = bytearray(data)
    middle = [r for r in records(data) if r[0] > len(data) // 2][0]
    for i in range(middle[0], middle[0] + 64):
        out[i] ^= 0xFF
    return bytes(out)


def huge_cursor(data):
    out = bytearray(data)
    patched = 0
    for at, tag, length in records(data):
        if tag == CURSOR_PIC and length >= 9 + 14:
            struct.pack_into("<HH", out, at + 9 + 6, 65535, 65535)
            patched += 1
    assert patched, "the recording has no cursor pictures"
    return bytes(out)


def huge_picture(data):
    size = 6 * 1024
    head = bytearray(data[:HEADER])
    struct.pack_into("<HH", head, 4, 8192, 8192)
    struct.pack_into("<Qi", head, 12, size, 0)
    delimiter = b"\0" + struct.pack("<I", 0xFFFFFF00)
    return bytes(head) + b"\0" * (size - HEADER - len(delimiter)) + delimiter


# What each damage is named by, or None when the recording still reads to
# its end and the export is made whole.
DAMAGES = [
    ("cut at half", cut_at_half, "cut short"),
    ("cut inside the index", cut_inside_the_index, "index"),
    ("flipped bytes", flipped_bytes, "damaged"),
    ("a cursor claiming 65535x65535", huge_cursor, None),
    ("a picture claiming 8192x8192 in 6 KB", huge_picture, "damaged"),
]


def memory(pid, field):
    """VmRSS (now) or VmHWM (the peak) of a process, in bytes."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def seconds_of(path):
    return float(json.loads(ffprobe("-show_entries", "format=duration", "-of", "json", path))["format"]["duration"])


class DamagedExports(AcceptanceTest):
    def run_export(self, command, folder, media):
        """Starts the export; returns (tool, the finish box's text pattern
        and its button, the outputs it makes)."""
        s = self.session
        tool = s.start(PROGRAM, command, folder, media)
        tool.window(timeout=WAIT * 2)
        self.held = memory(tool.pid, "VmRSS")
        if command == "zq2mp4":
            dialog = tool.window(containing="Publish", timeout=WAIT * 2)
            s.click(tool.control("Publish", "push button", window=dialog))
            return tool, ("published", "No"), [media + ".mp4"]
        if command == "zq2wmv":
            return tool, ("open the page", "No"), [media + ".wmv"]
        if command == "zq2mp3":
            return tool, (r"Export MP3 Audio \.\.\. Finished", "OK"), [media + ".mp3"]
        if command == "zq2qv7":
            return tool, ("exported for the previous edition", "OK"), [media + ".zqp"]
        return tool, ("Compression finished", "OK"), []

    def test_every_export_refuses_the_damage_or_exports_the_whole(self):
        s = self.session
        media, facts, items = record_three_items(self)
        good = open(media, "rb").read()
        length = facts["duration_ms"] / 1000
        folder = working_folder(s, media)
        stand_in_opener(s)
        for what, damage, named in DAMAGES:
            for command in ("zq2mp4", "zq2wmv", "zq2mp3", "compress", "zq2qv7"):
                at = f"{command}, {what}"
                with open(media, "wb") as f:
                    f.write(damage(good))
                start = time.monotonic()
                tool, (finish, button), outputs = self.run_export(command, folder, media)
                pattern = "is damaged" if named else finish
                tool.window(role="alert", timeout=TIME_LIMIT)
                s.screenshot(command + "-box-" + what.split()[0] + "-" + what.split()[-1])
                texts = s.answer_box(tool, "OK" if named else button, text_re=pattern, timeout=TIME_LIMIT)
                took = time.monotonic() - start
                used = memory(tool.pid, "VmHWM") - self.held
                s.screenshot(command + "-" + what.split()[0] + "-" + what.split()[-1])
                if named and command != "compress":
                    # The dialog stays with Exit (compression closes by itself).
                    s.click(tool.control("Exit", "push button", timeout=WAIT))
                self.assertEqual(tool.wait_exit(timeout=WAIT), 0, at)
                print(f"{at}: {took:.1f} s, {used / 2**20:.0f} MB beyond {self.held / 2**20:.0f} MB, {texts}")
                self.assertLess(took, TIME_LIMIT, at)
                self.assertLess(used, MEMORY_LIMIT, at)
                if named:
                    self.assertTrue(any(named in t and media in t for t in texts), f"{at}: {texts}")
                    for out in outputs:
                        self.assertFalse(os.path.exists(out), f"{at}: {out} left behind")
                    continue
                # Exported: as long as the recording.
                if command == "zq2mp4":
                    self.assertLess(abs(seconds_of(os.path.join(outputs[0], "media.mp4")) - length), 0.5, at)
                elif command == "zq2wmv":
                    self.assertLess(abs(seconds_of(os.path.join(outputs[0], "media.wmv")) - length), 0.5, at)
                elif command == "zq2mp3":
                    total = sum(seconds_of(os.path.join(outputs[0], n)) for n in os.listdir(outputs[0]))
                    self.assertLess(abs(total - length), 0.5, at)
                elif command == "compress":
                    self.assertEqual(probe(media)["duration_ms"], facts["duration_ms"], at)
                for out in outputs:
                    shutil.rmtree(out, ignore_errors=True)
