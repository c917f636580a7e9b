"""Saving an audio-edited project: a recording made by the recorder, its
middle (2-4 s) muted in the audio editor, saved; the saved project opens
again, verified, without edits, and plays silence exactly over the muted
span."""
import os
import re
import signal
import stat
import time

import pyatspi
from Xlib import X, protocol

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.session import Session

from audioeditor.test_segment_edits import EditorRoad, audio_records, new_folder, wait_records


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def ask_to_close(screen, title_re):
    """What the close button of the window's frame does: WM_DELETE_WINDOW
    to the top window whose title matches."""
    d = screen.d
    clients = screen.root.get_full_property(d.intern_atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
    for wid in clients.value if clients else []:
        win = d.create_resource_object("window", wid)
        name = win.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        if name is None or not re.search(title_re, name.value.decode("utf-8", "replace")):
            continue
        event = protocol.event.ClientMessage(window=win, client_type=d.intern_atom("WM_PROTOCOLS"),
                                             data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        win.send_event(event, event_mask=X.NoEventMask)
        d.flush()
        return True
    return False


class SaveTheEdits(EditorRoad, AcceptanceTest):
    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"))
        self.addCleanup(self._finish)

    def test_save_reopen_and_play(self):
        s = self.session
        path = self.record(8)
        # Shared with the group only: the save keeps that.
        os.chmod(path, 0o640)
        before, folder, first = self.open_editor(path)
        end = first[0][1]
        self.split_at_2_and_4()
        self.mute_the_middle(folder)

        save = self.editor.control("Save", "push button", window=self.w)
        # The edit's seek disables the window for a moment.
        wait_for(lambda: enabled(save), WAIT, "Save to be enabled after the edits")
        s.click(save)
        # Saved: the history is empty again and the track holds one segment
        # over the whole slide, built from the new media.
        wait_for(lambda: not enabled(save), WAIT * 4, "the save to end")
        wait_for(lambda: s.a11y.find(self.w, "Track 1 segment 2") is None, WAIT, "one segment after the reload")
        self.assertFalse(enabled(self.editor.control("Undo", "push button", window=self.w)))
        self.assertEqual(s.error_boxes(self.editor), [])
        self.assertEqual(audio_records(folder)[0][:3], (0, end, 0))
        self.assertFalse(os.path.exists(path + ".adv.new"), "the copy beside the project was left")
        self.assertGreater(os.path.getsize(path), 0)
        self.assertEqual(oct(stat.S_IMODE(os.stat(path).st_mode)), oct(0o640), "the save changed the permissions")
        s.screenshot("saved")
        # Nothing to ask at closing now.
        s.close_by_keys(self.w)
        self.assertEqual(self.editor.wait_exit(), 0)
        self.assertIsNone(new_folder(s, before), "the temporary folder was left")

        # Opened again: it verifies (the editor opens it), and the mute is in
        # the recording itself.
        _, folder, first = self.open_editor(path)
        self.assertAlmostEqual(first[0][1], end, delta=64)
        self.assertEqual(first[0][5], 100, "the reopened project starts with edits")
        levels, t0 = self.play_levels(6.5)
        self.assert_muted_middle(levels, t0)
        s.screenshot("reopened")
        s.close_by_keys(self.w)
        self.assertEqual(self.editor.wait_exit(), 0)


class KillDuringSave(EditorRoad, AcceptanceTest):
    """The editor killed at ten moments of a save: each time the project
    verifies whole and opens again, the old one or the new one."""

    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"))
        self.addCleanup(self._finish)

    def test_kill_ten_times(self):
        s = self.session
        path = self.record(6)
        original = probe(path)
        for i in range(10):
            _, folder, first = self.open_editor(path)
            self.assertEqual(s.error_boxes(self.editor), [], f"opening after kill {i}")
            # An edit: the slide's segment a step quieter.
            x, y, w, h = s.a11y.extents(self.segment(1))
            s.screen.click(x + w // 2, y + h // 2)
            s.click(self.editor.control("Volume Down", "push button", window=self.w))
            wait_records(folder, lambda r: r[0][5] == 75, "the quieter segment")
            s.click(self.editor.control("Save", "push button", window=self.w))
            time.sleep(0.1 + i * 0.3)
            self.editor.kill(signal.SIGKILL)
            self.editor.wait_exit()
            m = probe(path)
            self.assertEqual(m["core_verify"], 1, f"the project after kill {i}: {m}")
            self.assertEqual(m["reader_rule"], "", f"after kill {i}")
            self.assertIn("project", m["blocks"], f"no project data after kill {i}")
            self.assertEqual(m["records"].get("FRAME"), original["records"].get("FRAME"), f"pictures after kill {i}")
            self.assertAlmostEqual(m["duration_ms"], original["duration_ms"], delta=64)
        # And once more, closed while the save runs: the close waits for the
        # save (and the seek after it), asks nothing, and the project is saved.
        _, folder, first = self.open_editor(path)
        x, y, w, h = s.a11y.extents(self.segment(1))
        s.screen.click(x + w // 2, y + h // 2)
        s.click(self.editor.control("Volume Down", "push button", window=self.w))
        wait_records(folder, lambda r: r[0][5] == 75, "the quieter segment")
        saved_before = os.stat(path).st_mtime_ns
        s.click(self.editor.control("Save", "push button", window=self.w))
        self.assertTrue(ask_to_close(s.screen, " - " + re.escape(path) + "$"), "no editor window to close")
        self.assertEqual(self.editor.wait_exit(), 0)
        m = probe(path)
        self.assertEqual(m["core_verify"], 1, f"the project closed while saving: {m}")
        self.assertNotEqual(os.stat(path).st_mtime_ns, saved_before, "the save was not finished")
        self.assertEqual(m["records"].get("FRAME"), original["records"].get("FRAME"))
        # Opened again it starts from the saved edit: no history, one segment.
        _, folder, first = self.open_editor(path)
        self.assertEqual(s.error_boxes(self.editor), [])
        self.assertFalse(enabled(self.editor.control("Undo", "push button", window=self.w)))
        s.click(self.editor.control("Exit", "push button", window=self.w))
        self.assertEqual(self.editor.wait_exit(), 0)
