"""The editor's main window on a fresh recording with three index items:
the recording shows and plays with sound in the player, the seek bar and a
row click move it, index commands change the grid and undo and redo step
back and forth, a trimmed piece is jumped over, and closing without saving
leaves the project as it was."""
import os
import re
import time

import pyatspi
from Xlib import X
from Xlib.ext import xtest

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.speakers import level

from recorder import bar as rec

from .test_startup import TITLE_SUFFIX, editor_window, working_folders, working_leftovers

ANIMATION = (700, 120, 320, 240)
CLOCK = re.compile(r"^\s*(\d+):(\d\d):(\d\d\.\d) / (\d+):(\d\d):(\d\d\.\d)\s*$")


def length_text(ms):
    """The grid's length text of ms ("mm:ss", seconds rounded half to even)."""
    s, rest = divmod(ms, 1000)
    m, s = divmod(s, 60)
    if rest > 500 or (rest == 500 and s % 2 == 1):
        s += 1
    if s == 60:
        s, m = 0, m + 1
    return f"{m:02d}:{s:02d}"


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def seconds(h, m, s):
    return int(h) * 3600 + int(m) * 60 + float(s)


class EditorWindow:
    """The main window's controls as a user finds them."""

    def __init__(self, session, program):
        self.s = session
        self.p = program
        self.a11y = session.a11y
        self.w = editor_window(program)
        self.table = program.control("Index", "table", window=self.w)

    def rows(self):
        t = self.table.queryTable()
        return [[t.getAccessibleAt(r, c).name for c in range(2)] for r in range(t.nRows)]

    def wait_rows(self, want, what):
        return wait_for(lambda: self.rows() if self.rows() == want else None, WAIT, what + f" (grid {self.rows()})")

    def cell(self, row):
        return self.table.queryTable().getAccessibleAt(row, 0)

    def button(self, name):
        return self.p.control(name, "push button", window=self.w)

    def click(self, name):
        b = self.button(name)
        wait_for(lambda: enabled(b) or None, WAIT, f"{name} to be enabled")
        self.s.click(b)

    def enabled(self, name):
        return enabled(self.button(name))

    def clock(self):
        for acc in self.a11y.walk(self.w):
            m = CLOCK.match(self.a11y.name(acc) or "")
            if m:
                g = m.groups()
                return seconds(*g[:3]), seconds(*g[3:])
        return None

    def wait_clock(self, test, what):
        return wait_for(lambda: self.clock() if self.clock() and test(*self.clock()) else None, WAIT * 2,
                        f"{what} (clock {self.clock()})")

    def player_box(self):
        return self.a11y.extents(self.p.control("Player", window=self.w))

    def seek_bar(self):
        return self.a11y.extents(self.p.control("Seek bar", window=self.w))

    def idle(self):
        """Waits for a pending seek to end (the window is enabled again)."""
        b = self.button("Exit")
        wait_for(lambda: enabled(b) or None, WAIT, "the seek to finish")
        time.sleep(0.3)


def drag(screen, x0, y0, x1, y1):
    """Presses the left button at (x0, y0), moves in steps, releases at (x1, y1)."""
    screen.move(x0, y0)
    time.sleep(0.1)
    xtest.fake_input(screen.d, X.ButtonPress, 1)
    screen.d.sync()
    time.sleep(0.1)
    for i in range(1, 11):
        screen.move(x0 + (x1 - x0) * i // 10, y0 + (y1 - y0) * i // 10)
        time.sleep(0.05)
    time.sleep(0.2)
    xtest.fake_input(screen.d, X.ButtonRelease, 1)
    screen.d.sync()


def picture(screen, box, grid=(16, 9)):
    """Mean colours of a grid of cells over the box of the screen."""
    x, y, w, h = box
    raw = screen.pixels(x, y, w, h)
    gx, gy = grid
    out = []
    for j in range(gy):
        for i in range(gx):
            acc = [0, 0, 0]
            n = 0
            for yy in range(j * h // gy, (j + 1) * h // gy, 3):
                for xx in range(i * w // gx, (i + 1) * w // gx, 3):
                    o = (yy * w + xx) * 4
                    acc[0] += raw[o + 2]
                    acc[1] += raw[o + 1]
                    acc[2] += raw[o]
                    n += 1
            out.append(tuple(a / max(n, 1) for a in acc))
    return out


def difference(a, b):
    return sum(abs(p - q) for pa, pb in zip(a, b) for p, q in zip(pa, pb)) / (3 * len(a))


class EditARecording(AcceptanceTest):
    def test_play_index_trim_and_close_without_saving(self):
        s = self.session
        s.start_animation(*ANIMATION)
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        path = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        # What the recorded screen looks like, for the player's picture.
        screen_then = picture(s.screen, (0, 0) + s.screen.size)
        wiggle = rec.wiggle_pointer(s, ANIMATION)
        rec.record_for(s, recorder, b, 3, wiggle)
        s.press("F9")
        rec.record_for(s, recorder, b, 6, wiggle)
        s.press("F9")
        rec.record_for(s, recorder, b, 9, wiggle)
        rec.stop_recording(s, recorder, b)
        self.assertEqual(rec.exit_program(s, recorder, b), 0)

        facts = probe(path)
        items = rec.project_items(facts["blocks"]["project"])
        self.assertEqual(len(items), 3, items)
        duration = facts["duration_ms"]
        ends = [p for _, p in items[1:]] + [duration]
        before = working_leftovers(s)

        editor = s.start("zqeditor", path)
        e = EditorWindow(s, editor)
        self.assertEqual(s.a11y.name(e.w), path + TITLE_SUFFIX)
        want = [[f"{i + 1}. {t}", length_text(end - pos)] for i, ((t, pos), end) in enumerate(zip(items, ends))]
        e.wait_rows(want, f"the grid to list the three items {items} of {duration} ms with their lengths")
        e.idle()
        # Opening embeds the project data once more; from here on only a save
        # may write the file.
        with open(path, "rb") as f:
            opened = f.read()
        s.screenshot("opened")
        self.assertEqual(s.text_faults(e.w), [], "texts a user would call broken")
        for name in ("Delete", "Split", "Merge", "Edit", "Up", "Down", "Undo", "Redo", "Save", "Exit"):
            tip = s.a11y.description(e.button(name))
            self.assertTrue(tip and tip.strip(), f"the {name} button has no tooltip")
        self.assertFalse(e.enabled("Undo"))

        # The player shows the recorded screen (scaled into its box).
        box = e.player_box()
        self.assertGreater(box[2], 200, f"player box {box}")
        shown = picture(s.screen, box)
        self.assertGreater(max(sum(c) for c in shown) - min(sum(c) for c in shown), 30, "the player is blank")
        self.assertLess(difference(shown, screen_then), 40, "the player's picture is not the recorded screen")

        # Play: the clock runs and the speakers hear the recorded sine; Stop.
        self.assertEqual(e.clock()[0], 0.0)
        e.click("Play")
        e.wait_clock(lambda t, n: t >= 0.3, "the clock to advance")
        heard = level(s, 1.2)
        self.assertGreater(heard, 500, "no sound from the speakers while playing")
        s.screenshot("playing")
        e.click("Stop")
        e.idle()
        e.wait_clock(lambda t, n: t == 0.0, "Stop to go back to the row's start")
        stopped = e.clock()
        time.sleep(0.5)
        self.assertEqual(e.clock(), stopped, "the clock runs after Stop")

        # A click on the seek bar seeks there (kept time of row 1).
        x, y, w, h = e.seek_bar()
        s.screen.click(x + w * 3 // 4, y + h // 2)
        e.idle()
        pos, length = e.wait_clock(lambda t, n: t > 0, "the seek bar click to seek")
        self.assertAlmostEqual(pos, length * 0.75, delta=0.35)
        s.screenshot("seek-bar")

        # A click on row 2 shows it from its start; Play runs from there.
        s.click(e.cell(1))
        e.idle()
        row2_len = (ends[1] - items[1][1]) / 1000
        e.wait_clock(lambda t, n: t == 0.0 and abs(n - row2_len) < 0.1, "row 2 to show from its start")
        e.click("Play")
        e.wait_clock(lambda t, n: 0.3 <= t, "row 2 to play")
        e.click("Pause")
        e.idle()
        s.screenshot("row-2")

        # Split row 2 at the play position, title it in place, move it up,
        # undo twice, redo once.
        e.click("Split")
        title_box = editor.control("Title", "text", window=e.w)
        s.press("a", ("Control_L",))
        s.screen.type_text("Chapter X")
        s.press("Return")
        wait_for(lambda: e.rows()[2][0] == "3. Chapter X" or None, WAIT, f"the new title (grid {e.rows()})")
        split = e.rows()
        self.assertEqual(len(split), 4, split)
        self.assertFalse(s.a11y.showing(title_box), "the title editor stays open")
        s.screenshot("split-and-titled")
        e.click("Up")
        wait_for(lambda: e.rows()[1][0] == "2. Chapter X" or None, WAIT, f"the row to move up (grid {e.rows()})")
        moved = e.rows()
        s.screenshot("moved-up")
        e.click("Undo")
        e.idle()
        self.assertEqual(wait_for(lambda: e.rows() if e.rows() == split else None, WAIT, "undo of the move"), split)
        e.click("Undo")
        e.idle()
        titled = wait_for(lambda: e.rows() if e.rows()[2][0].startswith("3. index ") else None, WAIT,
                          f"undo of the title (grid {e.rows()})")
        self.assertEqual(len(titled), 4)
        s.screenshot("undone-twice")
        e.click("Redo")
        e.idle()
        wait_for(lambda: e.rows() == split or None, WAIT, f"redo of the title (grid {e.rows()})")
        s.screenshot("redone")

        # Trim a piece in the middle of row 1 and play across it.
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
        mx, my, mw, mh = s.a11y.extents(editor.control("Trim begin", window=e.w))
        self.assertLessEqual(abs(my + mh - y), 2, "the begin mark is not just above the seek bar")
        # The mark lies on the 64-ms step at or before the click.
        step = w * 0.064 / row1_len
        self.assertLessEqual(abs(mx + mw // 2 - (x + int(w * 0.3))), step + 4,
                             "the begin mark is not where the bar was clicked")
        s.screen.click(x + int(w * 0.7), y + h // 2)
        e.idle()
        end = e.wait_clock(lambda t, n: t > begin + 0.5, "the seek to the trim's end")[0]
        s.click(editor.control("Mark End", "push button", window=trim))
        editor.control("Trim end", window=e.w)
        remove = editor.control("Remove Piece", "push button", window=trim)
        wait_for(lambda: enabled(remove) or None, WAIT, "Remove Piece to be enabled by both marks")
        s.screenshot("trim-marked")
        s.click(editor.control("Remove Piece", "push button", window=trim))
        kept = e.wait_clock(lambda t, n: n < row1_len - 0.5, "row 1 to be shorter")[1]
        self.assertAlmostEqual(kept, row1_len - (end - begin), delta=0.2)
        s.click(editor.control("Close", "push button", window=trim))
        s.screenshot("trimmed")
        # Playing from just before the piece goes on behind it.
        s.screen.click(x + int(w * 0.2), y + h // 2)
        e.idle()
        start = e.clock()[0]
        e.click("Play")
        e.wait_clock(lambda t, n: t >= begin + 0.4, "playing to reach the removed piece")
        wait_for(lambda: editor.running() and e.clock() and e.clock()[0] >= begin + 0.6 or None, WAIT,
                 "playing to go on behind the removed piece")
        # Playing stops at the row's kept end, having jumped over the piece.
        e.button("Play")  # back when playing has stopped
        e.idle()
        self.assertAlmostEqual(e.clock()[0], kept, delta=0.3)
        e.click("Undo")
        e.idle()
        e.wait_clock(lambda t, n: abs(n - row1_len) < 0.1, "undo to bring the piece back")
        s.screenshot("trim-undone")

        # Dragging the last row above the first moves it there; Undo puts it back.
        s.click(e.cell(3))
        e.idle()
        lx, ly, lw, lh = s.a11y.extents(e.cell(3))
        fx, fy, fw, fh = s.a11y.extents(e.cell(0))
        drag(s.screen, lx + lw // 2, ly + lh // 2, fx + fw // 2, fy + 3)
        dragged = [split[3][0][3:], split[0][0][3:], split[1][0][3:], split[2][0][3:]]
        wait_for(lambda: [r[0][3:] for r in e.rows()] == dragged or None, WAIT,
                 f"the dragged row to stand first (grid {e.rows()})")
        s.screenshot("dragged")
        e.click("Undo")
        e.idle()
        wait_for(lambda: e.rows() == split or None, WAIT, f"undo of the drag (grid {e.rows()})")

        # Closing asks to save; No keeps the project file as it was.
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        wait_for(lambda: any(s.a11y.role(w) == "alert" for w in editor.windows()) or None, WAIT, "the save question")
        s.screenshot("save-question")
        texts = s.answer_box(editor, "No", text_re="save")
        self.assertTrue(any("save" in t.lower() for t in texts), texts)
        self.assertEqual(editor.wait_exit(), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), opened, "the project file changed without saving")
        after = probe(path)
        for key in ("duration_ms", "records", "index_count", "core_verify"):
            self.assertEqual(after[key], facts[key], f"the recording's {key} changed")
        self.assertEqual(rec.project_items(after["blocks"]["project"]), items, "the index changed without saving")
        self.assertEqual([f for f in working_leftovers(s) if f not in before], [], "working folder left behind")
        self.assertFalse(os.path.exists(path + ".__"))
