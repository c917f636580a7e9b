"""Recordings that meet trouble: the recorder killed mid-recording and
started again on its project; no microphone at all; the sound server gone
during a recording."""
import re
import signal

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from . import bar as rec


def marks_and_length(status_text):
    """(index marks, seconds) of an idle bar's " N / H:MM:SS"."""
    m = re.match(r"(\d+)\s*/\s*(\d+):(\d\d):(\d\d)", status_text)
    if not m:
        return None
    n, h, mi, s = (int(g) for g in m.groups())
    return n, h * 3600 + mi * 60 + s


def alert(program, text_re, timeout=WAIT):
    a11y = program.session.a11y

    def look():
        for w in program.windows():
            if a11y.role(w) == "alert" and any(re.search(text_re, t) for t in program.session.texts(w)):
                return w
        return None

    return wait_for(look, timeout, f"a message like {text_re!r}")


class KilledWhileRecording(AcceptanceTest):
    def test_restart_recovers_the_recording_and_marks(self):
        s = self.session
        s.start_animation()
        program = rec.start(s)
        b = rec.new_project(s, program)
        path = rec.project_path(program, b)
        rec.start_recording(s, program, b)
        rec.record_for(s, program, b, 3)
        s.press("F9")
        rec.record_for(s, program, b, 6)
        s.press("F9")
        rec.record_for(s, program, b, 10)
        program.kill(signal.SIGKILL)

        again = rec.start(s, path)
        # The project's stored length lags behind the recovered recording:
        # the user lets the recorder check and repair it.
        box = alert(again, r"check the recording and repair the project", timeout=60)
        s.click(s.a11y.find(box, "Yes", "push button"))
        again.gone(box)
        box = alert(again, r"repaired successfully", timeout=60)
        s.click(s.a11y.find(box, "OK", "push button"))
        again.gone(box)
        b2 = rec.bar(again, timeout=60)
        self.assertEqual(rec.project_path(again, b2), path)
        shown = wait_for(lambda: marks_and_length(rec.status(again, b2)), WAIT, "the bar's marks and length")
        self.assertEqual(shown[0], 3, f"index marks after the restart: {rec.status(again, b2)!r}")
        self.assertGreaterEqual(shown[1], 7, "more than 3 s of the recording lost")
        m = probe(path, extract=False)
        self.assertEqual(m["core_verify"], 1)
        self.assertEqual(m["reader_rule"], "")
        self.assertGreaterEqual(m["duration_ms"], 7000)
        self.assertGreater(m["records"].get("AUDIO", 0), 7000 // 64)


class NoMicrophone(AcceptanceTest):
    microphone = False

    def test_says_so_and_keeps_running(self):
        s = self.session
        program = rec.start(s)
        screen = rec.start_screen(program)
        s.click(program.control("New Project", "label", window=screen))
        box = alert(program, r"No sound recording device was found")
        s.screenshot("no-microphone")
        s.click(s.a11y.find(box, "OK", "push button"))
        program.gone(box)
        b = rec.bar(program)
        self.assertTrue(program.running())
        # Recording is refused the same way, and the recorder stays.
        s.press("F12")
        box = alert(program, r"No sound recording device was found")
        s.click(s.a11y.find(box, "OK", "push button"))
        program.gone(box)
        self.assertIsNone(rec.recorded_seconds(program, b))
        self.assertTrue(program.running())


class SoundServerLost(AcceptanceTest):
    def test_bar_leaves_recording_and_keeps_what_was_recorded(self):
        s = self.session
        s.start_animation()
        program = rec.start(s)
        b = rec.new_project(s, program)
        path = rec.project_path(program, b)
        rec.start_recording(s, program, b)
        rec.record_for(s, program, b, 4)
        s.sound.kill_server()
        # The recording ends as a stop does: its title question first, then
        # the message that says why.
        a11y = s.a11y

        def device_message():
            return rec.device_lost_message(s, program, b)

        def title_or_message():
            for w in program.windows():
                if a11y.find(w, "Presentation Title", "label") and a11y.find(w, "OK", "push button"):
                    return w
            return device_message()

        first = wait_for(title_or_message, WAIT, "the recording to end")
        if a11y.find(first, "Presentation Title", "label"):
            s.click(program.control("OK", "push button", window=first))
        box = wait_for(device_message, WAIT, "the device message")
        texts = s.texts(box)
        s.screenshot("device-lost")
        self.assertTrue(any(re.search(rec.DEVICE_LOST_TEXT, t) for t in texts), texts)
        wait_for(lambda: rec.recorded_seconds(program, b) is None, WAIT, "the bar to leave the recording state")
        s.click(next(s.a11y.find(box, n, "push button") for n in ("OK", "Close")
                     if s.a11y.find(box, n, "push button")))
        self.assertTrue(program.running())
        m = probe(path, extract=False)
        self.assertEqual(m["core_verify"], 1)
        self.assertEqual(m["reader_rule"], "")
        self.assertGreaterEqual(m["duration_ms"], 3000, "the seconds before the loss are gone")
