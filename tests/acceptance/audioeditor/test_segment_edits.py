"""The audio editor's segment edits on a recording made by the recorder (the
sine microphone, one index item): Track 1 split at 2 s and 4 s through the
position dialog and the track-edit menu, the middle piece muted with the
volume dialog, the last piece dragged with the mouse and the drag undone, the
middle piece removed and the removal undone.  After each step the play list
the player got ("PlayList.txt" in the editor's temporary folder) is the one
the edits describe, and playing makes the speakers silent exactly over the
muted piece."""
import glob
import os
import re
import time

import pyatspi
from Xlib import X
from Xlib.ext import xtest

from harness import WAIT, AcceptanceTest, wait_for
from harness.session import Session
from harness.speakers import rms_windows, while_playing

from recorder import bar as rec

PROGRAM = "zqAdvEditor"
POSITION_RE = r"^\d+:\d\d:\d\d\.\d / \d+:\d\d:\d\d\.\d$"


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def new_folder(session, before):
    # Folders only: each has its owner's record beside it.
    found = [f for f in glob.glob(os.path.join(session.env["TMPDIR"], "_zqAdv_*"))
             if f not in before and os.path.isdir(f)]
    return found[0] if len(found) == 1 else None


def audio_records(folder):
    """The audio records of the last play list handed to the player."""
    try:
        with open(os.path.join(folder, "PlayList.txt"), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    return [tuple(int(v) for v in line[3:].split(", ")) for line in lines if line.startswith("A, ")]


def wait_records(folder, check, what):
    """Waits until the play list's audio records pass check; returns them."""
    return wait_for(lambda: (lambda r: r if r and check(r) else None)(audio_records(folder)), WAIT,
                    f"the play list to show {what} (last: {audio_records(folder)})")


class EditorRoad:
    """What a user does in the audio editor, for the scenarios."""

    def record(self, seconds):
        """A recording of the sine microphone made by the recorder; its path."""
        s = self.session
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        path = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, seconds)
        rec.stop_recording(s, recorder, b)
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
        return path

    def open_editor(self, path):
        """Starts the editor on path; its temporary folder and first play list."""
        s = self.session
        before = glob.glob(os.path.join(s.env["TMPDIR"], "_zqAdv_*"))
        self.editor = s.start(PROGRAM, path)
        self.w = self.editor.window(name_re=" - " + re.escape(path) + "$", timeout=WAIT * 2)
        folder = wait_for(lambda: new_folder(s, before), WAIT, "the editor's temporary folder")
        first = wait_records(folder, lambda r: len(r) == 1 and r[0][2] == 0, "the whole recording")
        self.segment(1)
        return before, folder, first

    def play_levels(self, seconds):
        """From the slide's start: RMS per 100 ms of the speakers while playing,
        and the window where sound starts."""
        s, editor, w = self.session, self.editor, self.w
        s.click(editor.control("Stop", "push button", window=w))
        wait_for(lambda: self.position()[0] == 0.0, WAIT, "the slide's start")
        levels = rms_windows(while_playing(s, seconds, lambda: s.click(editor.control("Play", "push button", window=w)),
                                           16000), 1600)
        loud = [i for i, v in enumerate(levels) if v > 1000]
        self.assertTrue(loud, f"the speakers stayed quiet: {levels}")
        s.click(editor.control("Pause", "push button", window=w))
        return levels, loud[0]

    def assert_muted_middle(self, levels, t0):
        """Sound over 0-2 s and 4-5.5 s, silence over 2.3-3.8 s."""
        quiet = levels[t0 + 23:t0 + 38]
        self.assertTrue(all(v < 200 for v in quiet), f"the muted piece played: {[round(v) for v in levels]}")
        self.assertTrue(all(v > 1000 for v in levels[t0 + 2:t0 + 18]), f"the first piece: {levels}")
        self.assertTrue(all(v > 1000 for v in levels[t0 + 43:t0 + 55]), f"the last piece: {levels}")

    def split_at_2_and_4(self):
        """Track 1 split at 2 s and 4 s through the position dialog and the
        menu: the positions go up to the 64 ms grid (2048 and 4032 ms)."""
        self.seek_with_dialog(2)
        self.session.screenshot("position-dialog")
        self.menu_command(1, "Split")
        self.segment(2)
        self.seek_with_dialog(4)
        self.menu_command(2, "Split")
        self.segment(3)

    def mute_the_middle(self, folder):
        """The second piece at 0 % through the volume dialog; the records."""
        s, editor = self.session, self.editor
        self.menu_command(2, "Set Volume...")
        vol_dialog = editor.window("Set Volume")
        box = editor.control("Volume", window=vol_dialog)
        self.assertEqual(text_of(box), "100")
        s.screenshot("volume-dialog")
        self.assertEqual(s.a11y.text_faults(vol_dialog), [])
        s.click(box)
        s.press("a", ("Control_L",))
        s.screen.type_text("0")
        s.press("Return")
        editor.gone(vol_dialog)
        return wait_records(folder, lambda r: len(r) == 3 and r[1][5] == 0, "the middle piece at 0 %")

    def seek_with_dialog(self, seconds):
        """Opens the position dialog from the position display, types the
        seconds and sets; waits for the display to show the place."""
        s, editor, w = self.session, self.editor, self.w
        s.click(editor.control(name_re=POSITION_RE, window=w))
        dialog = editor.window("Set Position")
        field = editor.control("Seconds", window=dialog)
        s.click(field)
        s.press("End")
        s.press("BackSpace")
        s.press("BackSpace")
        s.screen.type_text(f"{seconds:02d}")
        s.click(editor.control("Set", "push button", window=dialog))
        wait_for(lambda: abs(self.position()[0] - seconds) < 0.1, WAIT, f"the position display to show {seconds} s")
        self.assertEqual(self.session.a11y.text_faults(dialog), [])

    def position(self):
        label = self.editor.control(name_re=POSITION_RE, window=self.w)
        elapsed, length = self.session.a11y.name(label).split(" / ")

        def sec(t):
            h, m, x = t.split(":")
            return int(h) * 3600 + int(m) * 60 + float(x)
        return sec(elapsed), sec(length)

    def slide_length(self):
        """The length column of the first slide, in seconds ("mm:ss")."""
        a11y = self.session.a11y
        grid = a11y.find(self.w, role_="table")
        cells = [a11y.name(c) for c in a11y.find_all(grid, role_="table cell")]
        found = [c for c in cells if re.match(r"^\d+:\d\d$", c.strip())]
        if not found:
            raise AssertionError(f"no length in the slide list: {cells}")
        m, sec = found[0].strip().split(":")
        return int(m) * 60 + int(sec)

    def segment(self, k):
        return self.editor.control(f"Track 1 segment {k}", window=self.w)

    def menu_command(self, k, item):
        """Right-clicks the k-th segment of Track 1 and chooses item."""
        s = self.session
        before = s.a11y.popup_menus()
        x, y, w, h = s.a11y.extents(self.segment(k))
        s.screen.click(x + w // 2, y + h // 2, button=3)
        menu = s.popup_menu(self.editor, containing=item, newer_than=before)
        s.click(s.a11y.find(menu, item, "menu item"))
        wait_for(lambda: not s.a11y.popup_menus(), 5, "the menu to close")

    def drag(self, acc, dx):
        s = self.session
        x, y, w, h = s.a11y.extents(acc)
        x0, y0 = x + w // 2, y + h // 2
        d = s.screen.d
        s.screen.move(x0, y0)
        time.sleep(0.1)
        xtest.fake_input(d, X.ButtonPress, 1)
        d.sync()
        for i in range(1, 11):
            time.sleep(0.05)
            s.screen.move(x0 + dx * i // 10, y0)
        time.sleep(0.2)
        xtest.fake_input(d, X.ButtonRelease, 1)
        d.sync()

class EditTheSegments(EditorRoad, AcceptanceTest):
    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"))
        self.addCleanup(self._finish)

    def test_split_mute_move_remove_and_undo(self):
        s = self.session
        path = self.record(8)
        before, folder, first = self.open_editor(path)
        editor, w = self.editor, self.w
        end = first[0][1]
        self.assertGreater(end, 6000, f"the recording is {end} ms long")
        undo = editor.control("Undo", "push button", window=w)
        save = editor.control("Save", "push button", window=w)
        self.assertFalse(enabled(undo) or enabled(save), "Undo or Save is enabled before any edit")

        # Split at 2 s and at 4 s, the middle piece muted with the volume
        # dialog.  Pieces that go on in their source play as one record
        # until their volumes differ.
        self.split_at_2_and_4()
        self.assertEqual(audio_records(folder), first)
        widths = [s.a11y.extents(self.segment(k))[2] for k in (1, 2, 3)]
        self.assertAlmostEqual(widths[0], 2048 / 64 + 1, delta=2, msg=f"piece widths {widths}")
        self.assertAlmostEqual(widths[1], (4032 - 2048) / 64 + 1, delta=2, msg=f"piece widths {widths}")
        s.screenshot("split")
        muted = self.mute_the_middle(folder)
        self.assertEqual(muted, [(0, 2048, 0, 0, 2048, 100), (2048, 4032, 0, 2048, 4032, 0),
                                 (4032, end, 0, 4032, end, 100)])

        # The last piece dragged 30 columns to the right: silence opens
        # before it and the slide grows, in the slide list too; Undo puts it
        # back.
        listed = self.slide_length()
        self.assertAlmostEqual(listed, end / 1000, delta=1)
        self.drag(self.segment(3), 30)
        moved = wait_records(folder, lambda r: len(r) == 4 and r[2][2] == -1, "the gap the drag opened")
        gap_start, gap_end = moved[2][:2]
        self.assertEqual(gap_start, 4032)
        self.assertAlmostEqual(gap_end - gap_start, 30 * 64, delta=2 * 64)
        self.assertEqual(moved[3][2:5], (0, 4032, 4032 + end - 4032))
        self.assertEqual(moved[3][1] - moved[3][0], end - 4032, "the moved piece changed its length")
        wait_for(lambda: self.position()[1] > (end + 1500) / 1000, WAIT, "the slide to grow with the drag")
        wait_for(lambda: abs(self.slide_length() - self.position()[1]) <= 1, WAIT,
                 f"the slide list to show the grown length {self.position()[1]} s")
        s.screenshot("moved")
        wait_for(lambda: enabled(undo) and enabled(save), WAIT, "Undo and Save to be enabled after the drag")
        s.click(undo)
        wait_records(folder, lambda r: r == muted, "the drag undone")
        wait_for(lambda: abs(self.position()[1] - end / 1000) < 0.15, WAIT, "the slide's length back")
        wait_for(lambda: self.slide_length() == listed, WAIT, "the slide list to show the length back")

        # The middle piece removed from the menu and the removal undone with Ctrl+Z.
        self.menu_command(2, "Remove")
        removed = wait_records(folder, lambda r: len(r) == 3 and r[1][2] == -1, "the removed piece's silence")
        self.assertEqual([x[:2] for x in removed], [(0, 2048), (2048, 4032), (4032, end)])
        wait_for(lambda: s.a11y.find(w, "Track 1 segment 3") is None, WAIT, "two pieces left on the track")
        s.press("z", ("Control_L",))
        wait_records(folder, lambda r: r == muted, "the removal undone")
        self.segment(3)
        s.screenshot("edited")

        # Playing from the start: sound, silence over the muted piece, sound.
        levels, t0 = self.play_levels(6.5)
        self.assert_muted_middle(levels, t0)

        # Closing with edits asks; Cancel keeps the window, No closes it.
        s.close_by_keys(self.w)
        s.answer_box(editor, "Cancel", text_re="save")
        self.assertTrue(editor.running())
        s.close_by_keys(self.w)
        s.answer_box(editor, "No", text_re="save")
        self.assertEqual(editor.wait_exit(), 0)
        self.assertIsNone(new_folder(s, before), "the temporary folder was left")
