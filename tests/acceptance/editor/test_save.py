"""Saving in the editor, as a user does it: a trimmed and retitled
recording is saved, closed and opened again with its edits and whole media;
a save killed at any moment leaves a project that opens; chosen rows are
exported as a new project that opens in the editor."""
import os
import random
import shutil
import stat
import time

from Xlib import X
from Xlib.ext import xtest

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.speakers import Speakers, loud_stretch

from recorder import bar as rec

from .test_main_window import ANIMATION, EditorWindow, enabled, length_text
from .test_startup import TITLE_SUFFIX


def record_three_items(test, seconds=(3, 6, 9)):
    """A recording made by the recorder with an index item at each of the
    first seconds but the last; returns its path and its items."""
    s = test.session
    s.start_animation(*ANIMATION)
    recorder = rec.start(s)
    b = rec.new_project(s, recorder)
    path = rec.project_path(recorder, b)
    rec.start_recording(s, recorder, b)
    wiggle = rec.wiggle_pointer(s, ANIMATION)
    for n, at in enumerate(seconds):
        rec.record_for(s, recorder, b, at, wiggle)
        if n + 1 < len(seconds):
            s.press("F9")
    rec.stop_recording(s, recorder, b)
    test.assertEqual(rec.exit_program(s, recorder, b), 0)
    facts = probe(path)
    items = rec.project_items(facts["blocks"]["project"])
    test.assertEqual(len(items), len(seconds), items)
    return path, items, facts


def open_editor(test, path, rows):
    s = test.session
    editor = s.start("zqeditor", path)
    e = EditorWindow(s, editor)
    wait_for(lambda: len(e.rows()) == rows or None, WAIT * 2, f"the grid to list {rows} rows (grid {e.rows()})")
    e.idle()
    return editor, e


def ctrl_click(s, acc):
    """Clicks a control with Control held (adds a grid row to the selection)."""
    x, y, w, h = s.a11y.extents(acc)
    code = s.screen._keycode("Control_L")
    xtest.fake_input(s.screen.d, X.KeyPress, code)
    s.screen.d.sync()
    time.sleep(0.1)
    s.screen.click(x + w // 2, y + h // 2)
    time.sleep(0.1)
    xtest.fake_input(s.screen.d, X.KeyRelease, code)
    s.screen.d.sync()


def saved(e):
    """Waits until the save has ended: nothing is left to undo or save."""
    wait_for(lambda: not e.enabled("Undo") and not e.enabled("Save") or None, WAIT * 4, "the save to end")
    e.idle()


def end_to_end(test, items, duration):
    """The media items lie end to end from 0 inside the duration."""
    positions = [p for _, p in items if p >= 0]
    test.assertEqual(positions[0], 0, items)
    test.assertEqual(positions, sorted(positions), items)
    test.assertLess(positions[-1], duration, items)


def whole(test, facts, what):
    test.assertEqual(facts["core_verify"], 1, f"{what}: the core library's verifier refuses it")
    test.assertEqual(facts["reader_rule"], "", f"{what}: the test reader finds a broken rule")


class SaveAnEditedRecording(AcceptanceTest):
    def test_trim_retitle_save_close_and_reopen(self):
        s = self.session
        path, items, facts = record_three_items(self)
        duration = facts["duration_ms"]
        # Shared with the group only: the save keeps that.
        os.chmod(path, 0o640)
        editor, e = open_editor(self, path, 3)

        # Trim a piece out of the middle of row 1.
        s.click(e.cell(0))
        e.idle()
        e.wait_clock(lambda t, n: t == 0.0, "row 1 to show")
        row1_len = e.clock()[1]
        x, y, w, h = e.seek_bar()
        s.screen.click(x + int(w * 0.3), y + h // 2)
        e.idle()
        begin = e.wait_clock(lambda t, n: t > 0, "the seek to the trim's begin")[0]
        e.click("Trim...")
        trim = editor.window(containing="Mark Begin")
        s.click(editor.control("Mark Begin", "push button", window=trim))
        s.screen.click(x + int(w * 0.7), y + h // 2)
        e.idle()
        end = e.wait_clock(lambda t, n: t > begin + 0.5, "the seek to the trim's end")[0]
        s.click(editor.control("Mark End", "push button", window=trim))
        remove = editor.control("Remove Piece", "push button", window=trim)
        wait_for(lambda: enabled(remove) or None, WAIT, "Remove Piece to be enabled")
        s.click(remove)
        kept = e.wait_clock(lambda t, n: n < row1_len - 0.5, "row 1 to be shorter")[1]
        s.click(editor.control("Close", "push button", window=trim))
        trimmed_ms = (row1_len - kept) * 1000

        # Retitle row 1 in place; the dots in front go at the save (row 1
        # cannot be indented).
        s.click(e.cell(0))
        e.idle()
        e.click("Edit")
        editor.control("Title", "text", window=e.w)
        s.press("a", ("Control_L",))
        s.screen.type_text("...Opening words")
        s.press("Return")
        wait_for(lambda: "Opening words" in e.rows()[0][0] or None, WAIT, f"row 1's new title (grid {e.rows()})")
        s.screenshot("before-save")

        e.click("Save")
        saved(e)
        s.screenshot("saved")
        self.assertEqual(s.text_faults(e.w), [], "texts a user would call broken")
        # Nothing left to save: closing asks nothing.
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)

        after = probe(path)
        whole(self, after, "the saved project")
        self.assertEqual(oct(stat.S_IMODE(os.stat(path).st_mode)), oct(0o640), "the save changed the permissions")
        self.assertAlmostEqual(after["duration_ms"], duration - trimmed_ms, delta=200,
                               msg="the saved recording is not shorter by the trimmed piece")
        new_items = rec.project_items(after["blocks"]["project"])
        self.assertEqual(len(new_items), 3, new_items)
        self.assertEqual(new_items[0][0], "Opening words", "row 1's title")
        self.assertEqual([t for t, _ in new_items[1:]], [t for t, _ in items[1:]])
        end_to_end(self, new_items, after["duration_ms"])
        self.assertAlmostEqual(new_items[1][1], items[1][1] - trimmed_ms, delta=130, msg=str(new_items))
        leftovers = [f for f in os.listdir(os.path.dirname(path)) if ".saving-" in f]
        self.assertEqual(leftovers, [], "the save left files beside the project")

        # Opened again: the rows show the new lengths, and playing across the
        # old cut goes on with sound.
        editor, e = open_editor(self, path, 3)
        ends = [p for _, p in new_items[1:]] + [after["duration_ms"]]
        want = [length_text(end - pos) for (_, pos), end in zip(new_items, ends)]
        self.assertEqual([r[1] for r in e.rows()], want)
        s.click(e.cell(0))
        e.idle()
        x, y, w, h = e.seek_bar()
        cut = begin / kept
        s.screen.click(x + int(w * max(cut - 0.15, 0.02)), y + h // 2)
        e.idle()
        start = e.clock()[0]
        self.assertLess(start, begin, "the seek did not land before the old cut")
        # Heard from before Play until the row's end, where playing stops:
        # from the first loud window to the last, no quiet one, and the loud
        # stretch is the whole played piece, so it runs on past the old cut.
        with Speakers(s) as sp:
            mark = sp.mark()
            e.click("Play")
            e.wait_clock(lambda t, n: t > start, "playing to start")
            wait_for(lambda: (lambda c: c is not None and c[0] >= kept - 0.15)(e.clock()) or None,
                     WAIT, f"playing to reach the row's end (clock {e.clock()})")
            time.sleep(0.5)
            levels = sp.windows(mark)
        stretch = loud_stretch(levels)
        self.assertIsNotNone(stretch, f"nothing heard while playing: {levels}")
        first, last, gap = stretch
        self.assertFalse(gap, f"a gap in the sound across the old cut: {levels}")
        self.assertGreater((last - first + 1) / 10, kept - start - 0.3,
                           f"the sound stopped before the row's end ({start} to {kept} played): {levels}")
        s.screenshot("reopened-playing")
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)


class KillDuringSave(AcceptanceTest):
    def test_a_save_killed_at_any_moment_leaves_a_project_that_opens(self):
        s = self.session
        path, items, facts = record_three_items(self, (2, 4, 6))
        pristine = path + ".pristine"
        shutil.copyfile(path, pristine)
        rng = random.Random(int(os.environ.get("BRV_KILL_SEED", "4017")))

        def delete_first_and_save(e):
            # A click on the selected row opens its title for editing; the
            # Delete that follows must still take row 1.
            s.click(e.cell(0))
            e.idle()
            e.click("Delete")
            left = wait_for(lambda: e.rows() if len(e.rows()) == 2 else None, WAIT, "row 1 to go")
            self.assertEqual([r[0][3:] for r in left], [t for t, _ in items[1:]], "Delete took another row")
            e.click("Save")
            return time.monotonic()

        # One whole save tells how long a save takes here.
        editor, e = open_editor(self, path, 3)
        started = delete_first_and_save(e)
        saved(e)
        took = time.monotonic() - started
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)
        done = probe(path)
        whole(self, done, "the saved project")
        saved_items = rec.project_items(done["blocks"]["project"])
        self.assertEqual(len(saved_items), 2, saved_items)
        self.assertEqual(saved_items[0][1], 0, saved_items)

        outcomes = []
        for run in range(10):
            shutil.copyfile(pristine, path)
            editor, e = open_editor(self, path, 3)
            delete_first_and_save(e)
            time.sleep(rng.uniform(0, took * 1.3))
            editor.kill(9)
            editor.wait_exit()
            after = probe(path)
            whole(self, after, f"run {run}: the project after the kill")
            now = rec.project_items(after["blocks"]["project"])
            old = now == items
            new = now == saved_items
            self.assertTrue(old or new, f"run {run}: neither the old nor the new index: {now}")
            outcomes.append("old" if old else "new")
            # The editor opens it, with the rows the file holds.
            editor, e = open_editor(self, path, len(now))
            s.click(e.table)
            s.press("F4", ("Alt_L",))
            self.assertEqual(editor.wait_exit(), 0)
        print("kill outcomes:", outcomes)
        self.assertEqual(len(outcomes), 10)


class ExportTopics(AcceptanceTest):
    def test_two_rows_not_side_by_side_become_a_new_project(self):
        s = self.session
        path, items, facts = record_three_items(self)
        duration = facts["duration_ms"]
        editor, e = open_editor(self, path, 3)
        s.click(e.cell(0))
        e.idle()
        ctrl_click(s, e.cell(2))
        e.idle()
        e.click("Export")
        dialog = editor.window(role="dialog", name_re="Export")
        target = os.path.join(os.path.dirname(path), "two parts")
        s.screen.type_text(target)
        s.press("Return")
        editor.gone(dialog, timeout=WAIT * 2)
        exported = target + ".qvm"
        wait_for(lambda: os.path.exists(exported) or None, WAIT * 4, "the exported project")
        e.idle()
        s.screenshot("exported")
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)
        self.assertEqual(rec.project_items(probe(path)["blocks"]["project"]), items, "the open project changed")

        out = probe(exported)
        whole(self, out, "the exported project")
        got = rec.project_items(out["blocks"]["project"])
        len1 = items[1][1] - items[0][1]
        len3 = duration - items[2][1]
        self.assertEqual([t for t, _ in got], [items[0][0], items[2][0]])
        self.assertEqual(got[0][1], 0)
        self.assertAlmostEqual(got[1][1], len1, delta=130, msg=str(got))
        self.assertAlmostEqual(out["duration_ms"], len1 + len3, delta=200)

        editor, e = open_editor(self, exported, 2)
        self.assertEqual(s.a11y.name(e.w), exported + TITLE_SUFFIX)
        s.screenshot("exported-opened")
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)


class ImportTopics(AcceptanceTest):
    def test_two_topics_of_another_project_go_behind_row_1(self):
        s = self.session
        path, items, facts = record_three_items(self)
        other, other_items, other_facts = record_three_items(self, (2, 4, 6))
        ends = [p for _, p in items[1:]] + [facts["duration_ms"]]
        other_ends = [p for _, p in other_items[1:]] + [other_facts["duration_ms"]]
        lengths = [e - p for (_, p), e in zip(items, ends)]
        other_lengths = [e - p for (_, p), e in zip(other_items, other_ends)]
        editor, e = open_editor(self, path, 3)
        before = e.rows()

        e.click("Import")
        # A recording has collected index points: the import says it drops them.
        texts = s.answer_box(editor, "OK", text_re="collected index points")
        self.assertTrue(any("discarded" in t for t in texts), texts)
        dialog = editor.window(role="dialog", name_re="Import")
        s.screen.type_text(other)
        s.press("Return")
        topics = editor.window(containing="Topics")
        table = editor.control("Topics", "table", window=topics)
        cells = table.queryTable()
        self.assertEqual(cells.nRows, 3)
        s.click(cells.getAccessibleAt(0, 0))
        s.click(cells.getAccessibleAt(2, 0))
        info = editor.control(name_re=r"^2 topics", window=topics)
        s.screenshot("import-topics")
        self.assertEqual(s.text_faults(topics), [], "texts a user would call broken")
        self.assertIn(s.a11y.name(info).split(", ")[-1][:4], ("0:00",))
        s.click(editor.control("Import", "push button", window=topics))
        want = [before[0], [other_items[0][0], length_text(other_lengths[0])],
                [other_items[2][0], length_text(other_lengths[2])]] + before[1:]
        wait_for(lambda: [r[1] for r in e.rows()] == [w[1] for w in want] or None, WAIT * 4,
                 f"the imported topics behind row 1 (grid {e.rows()})")
        e.idle()
        s.screenshot("imported")
        editor.gone(dialog)

        # One Undo takes all of it back; Redo brings it again.
        e.click("Undo")
        e.idle()
        wait_for(lambda: e.rows() == before or None, WAIT, f"undo of the import (grid {e.rows()})")
        e.click("Redo")
        e.idle()
        wait_for(lambda: len(e.rows()) == 5 or None, WAIT, f"redo of the import (grid {e.rows()})")
        e.click("Save")
        saved(e)
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)

        after = probe(path)
        whole(self, after, "the project with the import")
        got = rec.project_items(after["blocks"]["project"])
        self.assertEqual(len(got), 5, got)
        end_to_end(self, got, after["duration_ms"])
        imported = other_lengths[0] + other_lengths[2]
        self.assertAlmostEqual(got[3][1], items[1][1] + imported, delta=200, msg=f"later rows shift: {got}")
        self.assertAlmostEqual(after["duration_ms"], facts["duration_ms"] + imported, delta=300)
        self.assertFalse(os.path.exists(path + ".__"), "the save left the import's backup")

        # Opened again, the imported recording plays at its place.
        editor, e = open_editor(self, path, 5)
        s.click(e.cell(1))
        e.idle()
        e.wait_clock(lambda t, n: t == 0.0 and abs(n - other_lengths[0] / 1000) < 0.2, "row 2 to show the import")
        with Speakers(s) as sp:
            mark = sp.mark()
            e.click("Play")
            e.wait_clock(lambda t, n: t >= 0.3, "the imported row to play")
            time.sleep(0.5)
            self.assertIsNotNone(loud_stretch(sp.windows(mark)), "no sound from the imported row")
        s.screenshot("import-playing")
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)
