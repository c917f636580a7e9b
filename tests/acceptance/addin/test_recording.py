"""A teacher records a talk in Impress: Record starts the show full screen,
each slide change becomes a key frame and an index entry titled with the
slide's title, and the end of the show leaves the project
"<presentation>.qvm" beside the presentation."""
import os
import shutil
import time

import pyatspi

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from addin.impress import Client, write_presentation
from addin.recording import (Core, correlation, export_slides, grey, read_setting, red_pixels, slide_area,
                             temp_folder, wait_recording, write_setting)
from recorder import bar as rec

PROGRAM = "QuorvelAddin"
TITLES = ["Intro", "Method", "Results"]


class AddinRecordsSlideShow(AcceptanceTest):
    def open_impress(self, talk):
        s = self.session
        addin = s.start(PROGRAM, talk)
        client = Client(s.env)

        def window_with_bars():
            if not addin.running():
                raise AssertionError(f"{PROGRAM} ended ({addin.exit_code()}):\n{addin.stderr()[-3000:]}")
            for f in client.presentation_frames():
                if client.toolbar_items(f):
                    return f
            return None

        frame = wait_for(window_with_bars, WAIT * 4, "the add-in's toolbar in Impress's window", interval=0.5)
        return addin, client, frame

    def click_record(self, addin, client, frame, volume_dialog):
        s = self.session
        frame.getContainerWindow().toFront()
        x, y, w, h = wait_for(lambda: client.toolbar_button_on_screen(frame, "Quorvel Record"), WAIT,
                              "the Record button")
        s.screen.click(x + w // 2, y + h // 2)
        if volume_dialog:
            volume = addin.window(name="Volume Setting", timeout=WAIT * 2)
            rec_button = addin.control("Rec", "push button", window=volume)
            wait_for(lambda: rec_button.getState().contains(pyatspi.STATE_ENABLED), WAIT, "Rec to be enabled")
            s.click(rec_button)
        wait_for(lambda: client.show_running(frame), WAIT, "the slide show to start")
        return wait_recording(s.env, True)

    def next_slide_at(self, start, seconds, key="Right"):
        delay = start + seconds - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        at = time.monotonic()
        self.session.press(key)
        return at

    def test_record_a_talk_with_one_entry_per_slide(self):
        s = self.session
        folder = os.path.join(s.home, "Talks")
        os.makedirs(folder, exist_ok=True)
        talk = os.path.join(folder, "talk.odp")
        project = os.path.join(folder, "talk.qvm")
        write_presentation(talk, TITLES)
        addin, client, frame = self.open_impress(talk)

        # Record: a fresh account has no project yet, so the volume dialog
        # comes first; then the show runs full screen and is recorded.
        started = self.click_record(addin, client, frame, volume_dialog=True)
        time.sleep(1)
        sw, sh = s.screen.size
        show_shot = s.screenshot("recorded-show-intro")
        self.assertTrue(client.show_running(frame))
        t1 = self.next_slide_at(started, 3)
        t2 = self.next_slide_at(started, 6)
        time.sleep(1)
        s.screenshot("recorded-show-results")
        self.next_slide_at(started, 9, key="Escape")
        wait_for(lambda: not client.show_running(frame), WAIT, "the slide show to end")
        wait_recording(s.env, False, WAIT * 2)
        wait_for(lambda: os.path.exists(project) and not os.path.exists(project + "._tmp"), WAIT * 2,
                 "the project beside the presentation")
        s.screenshot("after-the-show")
        self.assertTrue(addin.running(), addin.stderr()[-2000:])
        self.assertIsNotNone(show_shot)

        m = probe(project)
        self.assertEqual(m["core_verify"], 1, "the core library's verify refuses the project")
        self.assertEqual(m["reader_rule"], "", "the test reader finds a broken rule")
        self.assertGreater(m["duration_ms"], 6500, m)
        self.assertLess(m["duration_ms"], 11000, m)
        self.assertGreater(m["records"].get("AUDIO", 0), 0, "no sound was recorded")
        self.assertEqual(m["first_audio_ms"], 0)
        self.assertGreaterEqual(m["last_audio_ms"], m["duration_ms"] - 300)
        self.assertIn("project", m["blocks"], "the project is not embedded in the media file")
        items = rec.project_items(m["blocks"]["project"])
        self.assertEqual([t for t, _ in items], TITLES, items)
        positions = [p for _, p in items]
        self.assertEqual(positions[0], 0)
        # The entries stand where the slides changed: the second change
        # after the first as the test pressed it (within 200 ms); the first
        # after the start as the test saw the recording begin (it saw it a
        # little late, and each entry follows its change by the pause that
        # lets the slide be painted and at most one frame).
        self.assertLess(abs((positions[2] - positions[1]) - (t2 - t1) * 1000), 200, (positions, t1, t2))
        self.assertGreater(positions[1] - (t1 - started) * 1000, -200, (positions, t1, started))
        self.assertLess(positions[1] - (t1 - started) * 1000, 650, (positions, t1, started))

        # Each entry is a key frame, and its picture shows its slide, as
        # Impress itself draws it.
        core = Core()
        pictures = temp_folder(s)
        slides = export_slides(client, frame, pictures)
        w, h = m["width"], m["height"]
        self.assertGreater(w, 0)
        own = []
        for i, (title, pos) in enumerate(items):
            self.assertTrue(core.key_frame_at(project, pos), f"no key frame at {title!r} ({pos} ms)")
            jpeg = os.path.join(pictures, f"entry{i + 1}.jpg")
            self.assertTrue(core.picture_at(project, pos, jpeg), f"no picture at {title!r}")
            shutil.copy(jpeg, os.path.join(s.out, f"entry{i + 1}-{title}.jpg"))
            area = slide_area(jpeg)
            self.assertIsNotNone(area, f"no slide in the picture at {title!r}")
            recorded = grey(jpeg, area)
            scores = [correlation(recorded, grey(sl)) for sl in slides]
            own.append(scores)
            self.assertGreater(scores[i], 0.8, f"{title!r}: {scores}")
            self.assertEqual(max(range(len(scores)), key=scores.__getitem__), i, f"{title!r}: {scores}")
        print("correlations", own, "capture", w, h, "screen", sw, sh)

        # The working folder went with the show; the heartbeat is clear.
        self.assertEqual([n for n in os.listdir(s.env["TMPDIR"]) if n.startswith("_zqproj_")], [])
        self.assertEqual(read_setting(s.env, "tokens\\PowerPoint", "project"), "")
