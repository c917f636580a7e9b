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

from addin.impress import open_impress, write_presentation
from addin.recording import (Core, correlation, export_slides, grey, read_setting, red_pixels, slide_area,
                             temp_folder, wait_recording, write_setting)
from recorder import bar as rec

TITLES = ["Intro", "Method", "Results"]


class ImpressRecording(AcceptanceTest):
    """What the scenarios do in Impress (no scenario of its own)."""

    def new_talk(self, name):
        """A presentation NAME.odp of the three slides in the home's Talks
        folder; the folder, the presentation and its project's paths."""
        folder = os.path.join(self.session.home, "Talks")
        os.makedirs(folder, exist_ok=True)
        talk = os.path.join(folder, name + ".odp")
        write_presentation(talk, TITLES)
        return folder, talk, os.path.join(folder, name + ".qvm")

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

    def next_slide_at(self, start, seconds, key="Right", frame=None, slide=None):
        """Presses key at start + seconds; with frame and slide, the show
        must stand at that slide (1-based) soon after.  Returns when the key
        went."""
        delay = start + seconds - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        at = time.monotonic()
        self.session.press(key)
        if frame is not None:
            controller = frame.getController().getModel().getPresentation().getController()
            wait_for(lambda: controller.getCurrentSlideIndex() == slide - 1, 2,
                     f"{key} to move the show to slide {slide}", interval=0.05)
        return at

    def show_window(self):
        """Impress's slide-show window ("Presenting: ..."), or None."""
        root = self.session.screen.root

        def windows(w, depth=0):
            yield w
            if depth < 2:
                for c in w.query_tree().children:
                    yield from windows(c, depth + 1)

        for w in windows(root):
            try:
                name = w.get_wm_name()
                if name and str(name).startswith("Presenting: ") and \
                        w.get_attributes().map_state == 2:  # viewable
                    return w
            except Exception:  # a window that went meanwhile
                continue
        return None

    def show_window_size(self):
        w = self.show_window()
        if w is None:
            return None
        g = w.get_geometry()
        return g.width, g.height

    def is_office(self, pid):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"HOME={self.session.home}".encode() not in f.read().split(b"\0"):
                    return False
            with open(f"/proc/{pid}/comm") as f:
                return f.read().strip().startswith("soffice")
        except OSError:
            return False


class AddinRecordsSlideShow(ImpressRecording):
    def test_record_a_talk_with_one_entry_per_slide(self):
        s = self.session
        folder, talk, project = self.new_talk("talk")
        addin, client, frame = open_impress(self.session, talk)

        # Record: a fresh account has no project yet, so the volume dialog
        # comes first; then the show runs full screen and is recorded.
        started = self.click_record(addin, client, frame, volume_dialog=True)
        time.sleep(1)
        sw, sh = s.screen.size
        show_shot = s.screenshot("recorded-show-intro")
        self.assertTrue(client.show_running(frame))
        self.assertEqual(self.show_window_size(), (sw, sh), "the show does not fill the screen")
        t1 = self.next_slide_at(started, 3, frame=frame, slide=2)
        t2 = self.next_slide_at(started, 6, frame=frame, slide=3)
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


class QuickSlidesAndThePen(ImpressRecording):
    def test_quick_slides_replace_their_entry_and_the_pen_draws_into_the_recording(self):
        s = self.session
        folder, talk, project = self.new_talk("quick")
        write_setting(s.env, "configure", "chkSkipPres", "1")
        write_setting(s.env, "configure", "chkSetVolBefRec", "0")
        addin, client, frame = open_impress(self.session, talk)
        started = self.click_record(addin, client, frame, volume_dialog=False)
        sw, sh = s.screen.size
        show = frame.getController().getModel().getPresentation().getController()

        # Method shown 1 s only: Results takes its entry.  Back to Method
        # and Intro, each shown long enough for an entry of its own.
        self.next_slide_at(started, 3, frame=frame, slide=2)
        self.next_slide_at(started, 4, frame=frame, slide=3)
        self.next_slide_at(started, 6.5, key="Left", frame=frame, slide=2)
        self.next_slide_at(started, 9, key="Left", frame=frame, slide=1)

        # F8: the pointer becomes the pen; a stroke across Intro.
        time.sleep(max(0.0, started + 10 - time.monotonic()))
        s.press("F8")
        wait_for(lambda: show.UsePen, WAIT, "the pen after F8")
        s.screen.move(sw // 4, sh * 2 // 3)
        time.sleep(0.1)
        from Xlib import X
        from Xlib.ext import xtest
        xtest.fake_input(s.screen.d, X.ButtonPress, 1)
        s.screen.d.sync()
        for i in range(1, 41):
            s.screen.move(sw // 4 + i * sw // 80, sh * 2 // 3 - i * 2)
            time.sleep(0.02)
        xtest.fake_input(s.screen.d, X.ButtonRelease, 1)
        s.screen.d.sync()
        time.sleep(0.5)
        s.screenshot("pen-stroke")
        # Impress takes no keys for a while after a pen stroke: the show is
        # moved through its controller, as a presenter's remote would.
        time.sleep(max(0.0, started + 12.5 - time.monotonic()))
        show.gotoNextSlide()
        time.sleep(max(0.0, started + 15 - time.monotonic()))
        show.gotoPreviousSlide()
        time.sleep(1.5)
        s.screenshot("intro-again-with-its-stroke")
        # F12, the recorder's hot key, ends a recorded show.
        s.press("F12")
        wait_for(lambda: not client.show_running(frame), WAIT, "F12 to end the show")
        wait_recording(s.env, False, WAIT * 2)
        wait_for(lambda: os.path.exists(project) and not os.path.exists(project + "._tmp"), WAIT * 2,
                 "the project beside the presentation")

        m = probe(project)
        self.assertEqual(m["core_verify"], 1)
        items = rec.project_items(m["blocks"]["project"])
        self.assertEqual([t for t, _ in items], ["Intro", "Results", "Method", "Intro", "Method", "Intro"], items)
        core = Core()
        pictures = temp_folder(s)
        reds = []
        for i, (title, pos) in enumerate(items):
            self.assertTrue(core.key_frame_at(project, pos), f"no key frame at {title!r} ({pos} ms)")
            jpeg = os.path.join(pictures, f"entry{i + 1}.jpg")
            self.assertTrue(core.picture_at(project, pos, jpeg))
            shutil.copy(jpeg, os.path.join(s.out, f"quick-entry{i + 1}-{title}.jpg"))
            reds.append(red_pixels(jpeg))
        # The stroke drawn on Intro is in the recording when Intro is shown
        # again; Intro before the stroke has none.
        self.assertLess(reds[3], 20, reds)
        self.assertGreater(reds[5], 60, reds)

class TitlesToTheRecorderBar(ImpressRecording):
    def test_titles_go_to_a_running_recorder_bar(self):
        s = self.session
        folder, talk, _ = self.new_talk("bar")
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        addin, client, frame = open_impress(self.session, talk)

        # The bar records (F12); the show is Impress's own, not Record's.
        rec.start_recording(s, recorder, b)
        frame.getController().getModel().getPresentation().start()
        wait_for(lambda: client.show_running(frame), WAIT, "the slide show to start")
        time.sleep(2)
        s.press("Right")
        time.sleep(2)
        s.press("Right")
        time.sleep(2)
        s.screenshot("show-beside-the-bar")
        s.press("Escape")
        wait_for(lambda: not client.show_running(frame), WAIT, "the slide show to end")
        time.sleep(1)
        self.assertNotEqual(read_setting(s.env, "tokens\\PowerPoint", "recording"), "1",
                            "the add-in recorded a show that Record did not start")
        rec.stop_recording(s, recorder, b)
        path = rec.project_path(recorder, b)
        m = probe(path)
        self.assertEqual(m["core_verify"], 1)
        titles = [t for t, _ in rec.project_items(m["blocks"]["project"])]
        self.assertEqual(titles[1:], TITLES + ["** after bar.odp"], titles)
        self.assertFalse(os.path.exists(os.path.join(folder, "bar.qvm")))

class ImpressKilledWhileRecording(ImpressRecording):
    def test_killing_impress_keeps_what_was_recorded(self):
        s = self.session
        folder, talk, project = self.new_talk("crash")
        write_setting(s.env, "configure", "chkSetVolBefRec", "0")
        write_setting(s.env, "configure", "chkShowRecStatus", "1")
        addin, client, frame = open_impress(self.session, talk)
        started = self.click_record(addin, client, frame, volume_dialog=False)
        # The badge counts the recording's time near the screen's corner.
        badge = addin.control(name_re=r"^REC \d+:\d\d:\d\d$", role="label", timeout=WAIT)
        self.next_slide_at(started, 3, frame=frame, slide=2)
        self.assertRegex(s.a11y.name(badge), r"^REC 0:00:0[2-4]$")
        s.screenshot("badge")
        time.sleep(1)
        s.screenshot("method")
        time.sleep(max(0.0, started + 6 - time.monotonic()))
        killed = time.monotonic()
        office = [pid for pid in os.listdir("/proc") if pid.isdigit() and self.is_office(pid)]
        self.assertTrue(office, "no Impress process")
        for pid in office:
            os.kill(int(pid), 9)
        # The add-in ends with Impress, and leaves the recording whole.
        addin.wait_exit(WAIT * 2)
        self.assertNotEqual(read_setting(s.env, "tokens\\PowerPoint", "recording"), "1")
        m = probe(project)
        self.assertEqual(m["core_verify"], 1)
        self.assertGreater(m["duration_ms"], (killed - started) * 1000 - 3000, m)
        self.assertGreater(m["records"].get("AUDIO", 0), 0)
        items = rec.project_items(m["blocks"]["project"])
        self.assertEqual([t for t, _ in items], TITLES[:2], items)
