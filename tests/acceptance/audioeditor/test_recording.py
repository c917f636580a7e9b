"""Narration recorded as a user records it: the audio editor opened from the
recorder bar (Advanced > Advanced Editor) on a recording of the 440 Hz sine
microphone; Rec, about 4 s with a 1 kHz tone added to the microphone, a
click on the main window meanwhile (it must take no input and must not come
over the dialog), then Stop in the dialog by the pointer on its place.  Two
takes in a row, each with a name of its own, and a third ended by the
dialog's close button; each lands on Track 2 at the
play line, its capture file stops growing at once, and after Save the
saved recording's own sound (decoded with libopus, not by the suite) holds
the 1 kHz tone over exactly the two takes."""
import glob
import math
import os
import re
import signal
import subprocess
import time

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.session import Program, Session

from audioeditor.test_save import ask_to_close
from audioeditor.test_segment_edits import EditorRoad, enabled, new_folder, wait_records
from editor import zq_sound
from recorder import bar as rec

TONE_HZ = 1000


class LaunchedProgram(Program):
    """A program another one started: known by its process id only."""

    def __init__(self, session, name, pid):
        self.session, self.name, self._pid, self._app = session, name, pid, None

    @property
    def pid(self):
        return self._pid

    def running(self):
        try:
            with open(f"/proc/{self._pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            return False

    def exit_code(self):
        return None

    def stderr(self):
        return ""


def tone_into_microphone(session, hz):
    """A second sound into the test microphone, mixed with its sine (at the
    sine feed's priority, so a busy machine starves neither)."""
    nice = "nice -n -10 " if session.sound._can_raise_priority() else ""
    return subprocess.Popen(["sh", "-c", f"{nice}ffmpeg -loglevel error -f lavfi -i sine=frequency={hz}:sample_rate=32000 "
                             f"-af volume=2 -f s16le -ac 1 - | {nice}pacat --playback -d mic_feed --rate=32000 "
                             "--channels=1 --format=s16le --latency-msec=10"], env=session.sound._base_env,
                            start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_tone(p):
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait(timeout=10)


def level_at(block, hz, rate=zq_sound.RATE):
    """The amplitude of one frequency in a block (Goertzel)."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for v in block:
        s1, s2 = v + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / len(block)


def file_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return -1


class RecordNarration(EditorRoad, AcceptanceTest):
    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"))
        self.addCleanup(self._finish)

    def open_from_the_bar(self, recorder, b, path):
        s, a11y = self.session, self.session.a11y
        before = glob.glob(os.path.join(s.env["TMPDIR"], "_zqAdv_*"))
        menu = rec.open_menu(s, recorder, b)
        rec.choose(s, recorder, menu, "Advanced", "Advanced Editor")
        suffix = " - " + path

        def editor_window():
            for app in a11y.applications():
                try:
                    for w in a11y.top_windows(app):
                        if a11y.name(w).endswith(suffix):
                            return app.get_process_id(), w
                except Exception:
                    continue
            return None

        pid, self.w = wait_for(editor_window, 60, "the audio editor's window")
        self.editor = LaunchedProgram(s, "zqAdvEditor", pid)
        folder = wait_for(lambda: new_folder(s, before), WAIT, "the editor's temporary folder")
        first = wait_records(folder, lambda r: len(r) == 1 and r[0][2] == 0, "the whole recording")
        self.segment(1)
        return folder, first

    def main_window_target(self, dialog):
        """A control of the main window that the dialog does not cover: the
        player's Stop, else the slide grid."""
        a11y = self.session.a11y
        dx, dy, dw, dh = a11y.extents(dialog)
        for acc in (self.editor.control("Stop", "push button", window=self.w), a11y.find(self.w, role_="table")):
            x, y, w, h = a11y.extents(acc)
            cx, cy = x + w // 2, y + h // 2
            if not (dx <= cx < dx + dw and dy <= cy < dy + dh):
                return acc
        raise AssertionError("the dialog covers every control the test would click")

    def take(self, folder, number, at_seconds, by_close=False):
        """One take at at_seconds, ended by Stop (or by the dialog's close
        button); returns its (start, end) on the timeline."""
        s, editor = self.session, self.editor
        self.seek_with_dialog(at_seconds)
        s.click(editor.control("Record Audio", "push button", window=self.w))
        dialog = editor.window("Record Audio")
        capture = os.path.join(folder, "audio", f"Rec({number}).zqa")
        self.assertTrue(os.path.exists(capture), f"take {number} is not recorded into {capture}: "
                        f"{os.listdir(os.path.join(folder, 'audio'))}")
        tone = tone_into_microphone(s, TONE_HZ)
        try:
            s.click(editor.control("Rec", "push button", window=dialog))
            started_at = time.monotonic()
            stop = editor.control("Stop", "push button", window=dialog)
            time.sleep(2.0)
            # The user's click on the main window while recording.
            play = editor.control(name_re="^(Pause|Play)$", role="push button", window=self.w)
            self.assertEqual(s.a11y.name(play), "Pause", "the project does not play along")
            s.click(self.main_window_target(dialog))
            time.sleep(2.0)
            s.screenshot(f"take-{number}-recording")
            self.assertEqual(s.a11y.name(play), "Pause", "the click on the main window reached the player")
            if by_close:
                self.assertTrue(ask_to_close(s.screen, "^Record Audio$"), "no Record Audio window to close")
            else:
                # Stop where it shows on the screen: the dialog must still be on top.
                x, y, w, h = s.a11y.extents(stop)
                s.screen.click(x + w // 2, y + h // 2)
            stopped_at = time.monotonic()
        finally:
            stop_tone(tone)
        editor.gone(dialog, timeout=10)
        wait_for(lambda: time.monotonic() - stopped_at >= 1.0, 5, "a second after Stop", interval=0.05)
        size = file_size(capture)
        time.sleep(2.0)
        self.assertEqual(file_size(capture), size, f"{capture} grows after Stop")
        self.assertGreater(size, 1000, f"{capture} holds nothing")
        editor.control(f"Track 2 segment {number}", window=self.w)
        records = wait_records(folder, lambda r: sum(1 for x in r if x[2] >= 1) == number,
                               f"take {number} in the play list")
        mine = [x for x in records if x[2] == number]
        self.assertEqual(len(mine), 1, f"records {records}")
        start, end = mine[0][:2]
        play_line = math.ceil(at_seconds * 1000 / 64) * 64
        self.assertEqual(start, play_line, f"take {number} is not at the play line: {records}")
        # About 4 s: as long as the user held it, whatever the machine's load
        # made of the steps between Rec and Stop.
        held = (stopped_at - started_at) * 1000
        self.assertAlmostEqual(end - start, held, delta=700, msg=f"take {number} held {held:.0f} ms: {records}")
        self.assertEqual(s.error_boxes(editor), [])
        return start, end

    def test_takes_over_a_click_on_the_main_window(self):
        s = self.session
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        path = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, 20)
        rec.stop_recording(s, recorder, b)
        folder, first = self.open_from_the_bar(recorder, b, path)
        end = first[0][1]
        self.assertGreater(end, 19000)

        # A take ended by the dialog's close button keeps what it recorded too.
        takes = [self.take(folder, 1, 2), self.take(folder, 2, 8), self.take(folder, 3, 14, by_close=True)]
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "audio"))),
                         ["Rec(1).zqa", "Rec(2).zqa", "Rec(3).zqa"])
        s.screenshot("takes")

        save = self.editor.control("Save", "push button", window=self.w)
        wait_for(lambda: enabled(save), WAIT, "Save to be enabled")
        s.click(save)
        wait_for(lambda: not enabled(save), WAIT * 4, "the save to end")
        wait_for(lambda: s.a11y.find(self.w, "Track 2 segment 1") is None, WAIT, "Track 2 empty after the save")
        s.close_by_keys(self.w)
        wait_for(lambda: not self.editor.running(), WAIT, "the editor to end")
        rec.bar(recorder)
        self.assertEqual(rec.exit_program(s, recorder, rec.bar(recorder)), 0)

        m = probe(path)
        self.assertEqual(m["core_verify"], 1, f"the saved project: {m}")
        blocks = zq_sound.samples(path)
        self.assertAlmostEqual(blocks[-1][0] + 64, end, delta=200, msg="the saved recording changed its length")

        def tone_in(a, b):
            inside = [level_at(blk, TONE_HZ) for ms, blk in blocks if a <= ms and ms + 64 <= b]
            return inside

        # A live feed on a busy machine may drop a block now and then: the
        # tone must fill the take, not every single block of it.
        for start, stop in takes:
            heard = sorted(tone_in(start + 200, stop - 200))
            self.assertTrue(heard and heard[len(heard) // 2] > 4000 and heard[len(heard) // 8] > 1500,
                            f"the take at {start}-{stop} ms is not in the saved sound: {[round(v) for v in heard]}")
        bounds = [0] + [t for take in takes for t in take] + [end]
        quiet = [v for a, b in zip(bounds[::2], bounds[1::2]) for v in tone_in(a + 300, b - 300)]
        self.assertTrue(quiet and max(quiet) < 300, f"the tone outside the takes: {[round(v) for v in quiet]}")
        sine = [level_at(blk, 440) for ms, blk in blocks if 300 <= ms < takes[0][0] - 300]
        self.assertTrue(min(sine) > 3000, f"the recording's own sine is gone: {[round(v) for v in sine]}")
