"""Narration on Track 2: a 3-s 1 kHz WAV (made by ffmpeg) imported at 2 s of a
recording of the 440 Hz sine microphone, and 2 s recorded from the
microphone at 6 s while the project plays silently; the play list plays them
instead of Track 1 there; saved and opened again, the recording itself holds
the tone at 2-5 s and the sine around it and over the narration.  A WMV made by ffmpeg (WMV2 and
WMA2) imports its sound too."""
import os
import struct
import subprocess
import time

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.session import Session
from harness.speakers import rms, while_playing

from audioeditor.test_recording import level_at
from audioeditor.test_segment_edits import EditorRoad, audio_records, enabled, new_folder, wait_records
from editor import zq_sound


def dominant_hz(session, seconds, start_playing, rate=16000):
    """Per 100 ms of what the speakers play: the frequency by zero crossings
    (0 where it is quiet)."""
    pcm = while_playing(session, seconds, start_playing, rate)
    n = rate // 10
    out = []
    for i in range(0, len(pcm) - n + 1, n):
        w = pcm[i:i + n]
        crossings = sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0))
        out.append(crossings * 10 / 2 if rms(w) > 500 else 0)
    return out


def dominant(values):
    """The middle value of a span's per-window frequencies."""
    v = sorted(values)
    return v[len(v) // 2] if v else 0


def picture_records(path):
    """The FRAME records of a media file, each whole (head, time and
    picture), in their order (core/format/media_format.h: a packed 4096-byte
    header with endOfData at 12, records of tag, length, time up to the 5-byte
    EOF delimiter)."""
    with open(path, "rb") as f:
        b = f.read()
    end = struct.unpack_from("<Q", b, 12)[0] - 5
    pos, out = 4096, []
    while pos + 9 <= end:
        tag, length, _ = struct.unpack_from("<BII", b, pos)
        if length < 9 or pos + length > end:
            raise AssertionError(f"a broken record at {pos} of {path}")
        if tag == 0xFF:
            out.append(b[pos:pos + length])
        pos += length
    return out


class ImportNarration(EditorRoad, AcceptanceTest):
    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"))
        self.addCleanup(self._finish)

    def make(self, name, args):
        path = os.path.join(self.session.home, name)
        subprocess.run(["ffmpeg", "-v", "error", "-y"] + args + [path], check=True, timeout=60)
        return path

    def import_file(self, path):
        s, editor = self.session, self.editor
        s.click(editor.control("Import Audio", "push button", window=self.w))
        dialog = editor.window("Select an audio/video file")
        # Into the file name box, whatever holds the focus as it opens.
        s.click(editor.control("File name:", "text", window=dialog))
        s.press("a", ("Control_L",))
        s.screen.type_text(path)
        s.press("Return")
        editor.gone(dialog, timeout=WAIT)

    def test_import_save_reopen(self):
        s = self.session
        tone = self.make("tone.wav", ["-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=3",
                                      "-af", "volume=4", "-ac", "1"])
        path = self.record(9)
        pictures = picture_records(path)
        self.assertTrue(pictures)
        before, folder, first = self.open_editor(path)
        end = first[0][1]
        self.seek_with_dialog(2)
        self.import_file(tone)
        self.editor.control("Track 2 segment 1", window=self.w)
        records = wait_records(folder, lambda r: any(x[2] == 1 for x in r), "the narration in the play list")
        narr = [x for x in records if x[2] == 1]
        self.assertEqual(len(narr), 1, f"records {records}")
        self.assertEqual(narr[0][0], 2048)
        self.assertAlmostEqual(narr[0][1] - narr[0][0], 3000, delta=100)
        self.assertEqual(narr[0][3], 0)
        self.assertEqual(records[0][:3], (0, 2048, 0))
        self.assertEqual(records[-1][1], end, "the slide changed its length")
        s.screenshot("imported")
        self.assertEqual(s.error_boxes(self.editor), [])

        # 2 s of narration recorded from the microphone at 6 s: the project
        # plays silently meanwhile, the recording lands on Track 2 there.
        self.seek_with_dialog(6)
        s.click(self.editor.control("Record Audio", "push button", window=self.w))
        dialog = self.editor.window("Record Audio")
        silent = audio_records(folder)
        self.assertTrue(silent and all(x[5] == 0 for x in silent), f"the project plays aloud: {silent}")
        s.screenshot("record-dialog")
        self.assertEqual(s.a11y.text_faults(dialog), [])
        s.click(self.editor.control("Rec", "push button", window=dialog))
        stop = self.editor.control("Stop", "push button", window=dialog)
        time.sleep(2.0)
        s.click(stop)
        self.editor.gone(dialog)
        self.editor.control("Track 2 segment 2", window=self.w)
        records = wait_records(folder, lambda r: any(x[2] == 2 for x in r), "the recording in the play list")
        rec_part = [x for x in records if x[2] == 2]
        self.assertEqual(len(rec_part), 1, f"records {records}")
        self.assertEqual(rec_part[0][0], 6016)
        self.assertGreater(rec_part[0][1] - rec_part[0][0], 1500)
        rec_end = rec_part[0][1]
        s.screenshot("recorded")

        save = self.editor.control("Save", "push button", window=self.w)
        s.click(save)
        wait_for(lambda: not enabled(save), WAIT * 4, "the save to end")
        wait_for(lambda: s.a11y.find(self.w, "Track 2 segment 1") is None, WAIT, "Track 2 empty after the save")
        s.screenshot("saved")
        # Closed at once, while the reload after the save may still be seeking:
        # the close is kept and done when the seek has ended.
        s.close_by_keys(self.w)
        self.assertEqual(self.editor.wait_exit(), 0)
        self.assertIsNone(new_folder(s, before))
        # The saved media verifies, and its pictures are the original's, byte
        # for byte.
        m = probe(path)
        self.assertEqual(m["core_verify"], 1, f"the saved project: {m}")
        self.assertEqual(m["reader_rule"], "")
        saved = picture_records(path)
        self.assertEqual(len(saved), len(pictures))
        self.assertTrue(saved == pictures, "the picture records changed in the save")

        _, folder, first = self.open_editor(path)
        self.assertAlmostEqual(first[0][1], end, delta=64)
        s.click(self.editor.control("Stop", "push button", window=self.w))
        hz = dominant_hz(s, 8.5, lambda: s.click(self.editor.control("Play", "push button", window=self.w)))
        heard = [i for i, f in enumerate(hz) if f]
        self.assertTrue(heard, f"nothing played: {hz}")
        t0 = heard[0]
        sine = hz[t0 + 2:t0 + 18]
        tone_part = hz[t0 + 23:t0 + 48]
        after = hz[t0 + 53:t0 + 58]
        recorded = hz[t0 + 62:t0 + (rec_end - 100) // 100]
        # Each span's dominant frequency (the middle of its windows' values: a
        # splice or a glitch of the live recording moves a window or two).
        self.assertLess(abs(dominant(sine) - 440), 40, f"0-2 s is not the sine: {hz}")
        self.assertLess(abs(dominant(tone_part) - 1000), 60, f"2-5 s is not the tone: {hz}")
        self.assertLess(abs(dominant(after) - 440), 40, f"after 5 s is not the sine: {hz}")
        self.assertTrue(recorded, f"no narration heard: {hz}")
        self.assertLess(abs(dominant(recorded) - 440), 40, f"the narration is not the sine: {hz}")
        s.screenshot("reopened")
        # Playing may have reached the end already (the button then reads Play).
        pause = self.editor.control(name_re="^(Pause|Play)$", role="push button", window=self.w)
        if s.a11y.name(pause) == "Pause":
            s.click(pause)
        s.close_by_keys(self.w)
        self.assertEqual(self.editor.wait_exit(), 0)


class ImportAWmv(ImportNarration):
    test_import_save_reopen = None

    def test_a_wmv_imports_its_sound(self):
        s = self.session
        wmv = self.make("talk.wmv", ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=15:duration=2",
                                     "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=2",
                                     "-af", "volume=4", "-c:v", "wmv2", "-c:a", "wmav2", "-shortest"])
        path = self.record(6)
        before, folder, first = self.open_editor(path)
        self.seek_with_dialog(1)
        self.import_file(wmv)
        self.editor.control("Track 2 segment 1", window=self.w)
        records = wait_records(folder, lambda r: any(x[2] == 1 for x in r), "the WMV's sound in the play list")
        narr = [x for x in records if x[2] == 1][0]
        self.assertEqual(narr[0], 1024)
        self.assertAlmostEqual(narr[1] - narr[0], 2000, delta=150)
        s.screenshot("wmv-imported")
        s.close_by_keys(self.w)
        s.answer_box(self.editor, "No", text_re="save")
        self.assertEqual(self.editor.wait_exit(), 0)


class ImportTranscoded(ImportNarration):
    """An MP3 and an Ogg Vorbis file of known tones, made by ffmpeg, go
    through the transcoding road onto Track 2; after Save the saved
    recording's own sound (decoded with libopus) holds each tone at its
    place for its length.  A file ffmpeg cannot read is refused with the
    message of the import and changes nothing."""
    test_import_save_reopen = None

    def test_mp3_and_ogg_vorbis_through_ffmpeg(self):
        s = self.session
        tones = [(self.make("tone.mp3", ["-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=2",
                                         "-af", "volume=2", "-ac", "1", "-c:a", "libmp3lame", "-b:a", "128k"]),
                  1000, 2000, 2),
                 (self.make("tone.ogg", ["-f", "lavfi", "-i", "sine=frequency=700:sample_rate=48000:duration=3",
                                         "-af", "volume=2", "-ac", "2", "-c:a", "libvorbis"]), 700, 3000, 7)]
        broken = os.path.join(s.home, "broken.mp3")
        with open(broken, "wb") as f:
            f.write(os.urandom(20000))
        path = self.record(12)
        before, folder, first = self.open_editor(path)
        end = first[0][1]

        self.seek_with_dialog(1)
        self.import_file(broken)
        texts = s.answer_box(self.editor, "OK", text_re="Unsupported video/audio format")
        self.assertTrue(texts)
        time.sleep(1.0)
        self.assertEqual(audio_records(folder), first, "a refused import changed the play list")
        self.assertIsNone(s.a11y.find(self.w, "Track 2 segment 1"))
        self.assertFalse(enabled(self.editor.control("Undo", "push button", window=self.w)))
        self.assertEqual([f for f in os.listdir(s.env["TMPDIR"]) if f.startswith("_zq_")], [])

        placed = []
        for n, (source, hz, ms, at) in enumerate(tones, 1):
            self.seek_with_dialog(at)
            self.import_file(source)
            self.editor.control(f"Track 2 segment {n}", window=self.w)
            records = wait_records(folder, lambda r: any(x[2] == n for x in r), f"{source} in the play list")
            mine = [x for x in records if x[2] == n]
            self.assertEqual(len(mine), 1, f"records {records}")
            start = -(-at * 1000 // 64) * 64
            self.assertEqual(mine[0][0], start)
            self.assertAlmostEqual(mine[0][1] - mine[0][0], ms, delta=64, msg=f"{source}: {records}")
            placed.append((hz, start, ms))
            self.assertEqual(s.error_boxes(self.editor), [])
        self.assertEqual([f for f in os.listdir(s.env["TMPDIR"]) if f.startswith("_zq_")], [],
                         "a transcoded file was left behind")
        s.screenshot("transcoded-imports")

        save = self.editor.control("Save", "push button", window=self.w)
        s.click(save)
        wait_for(lambda: not enabled(save), WAIT * 4, "the save to end")
        wait_for(lambda: s.a11y.find(self.w, "Track 2 segment 1") is None, WAIT, "Track 2 empty after the save")
        s.close_by_keys(self.w)
        self.assertEqual(self.editor.wait_exit(), 0)
        self.assertEqual(probe(path)["core_verify"], 1)

        blocks = zq_sound.samples(path)
        self.assertAlmostEqual(blocks[-1][0] + 64, end, delta=200, msg="the saved recording changed its length")
        for hz, start, ms in placed:
            levels = [(t, level_at(blk, hz)) for t, blk in blocks]
            loud = [t for t, v in levels if v > 2000]
            self.assertTrue(loud, f"no {hz} Hz in the saved sound")
            first_ms, last_end = loud[0], loud[-1] + 64
            self.assertLessEqual(abs(first_ms - start), 64, f"the {hz} Hz tone starts at {first_ms} ms, "
                                 f"placed at {start}")
            self.assertLessEqual(abs(last_end - (start + ms)), 64, f"the {hz} Hz tone ends at {last_end} ms, "
                                 f"placed up to {start + ms}")
            gaps = [t for t in range(first_ms, last_end, 64) if t not in set(loud)]
            self.assertEqual(gaps, [], f"the {hz} Hz tone breaks off in the saved sound")
