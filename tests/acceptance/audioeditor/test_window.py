"""The audio editor on a recording made by the recorder (the sine
microphone, three index items): the window shows the slides, the player and
Track 1's waveform; Play advances the position and sound reaches the
speakers; zoom changes the ruler's scale; a click on the track and on a
slide seeks there; closing ends the program and removes its folders."""
import collections
import glob
import os
import re
import sqlite3
import time

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.session import Session
from harness.speakers import level

from recorder import bar as rec

PROGRAM = "zqAdvEditor"
POSITION_RE = r"^\d+:\d\d:\d\d\.\d / \d+:\d\d:\d\d\.\d$"
# The wave segment's colours (unselected and selected peaks).
PEAK_COLOURS = {(0x40, 0xd0, 0x60), (0xa0, 0xff, 0xa0)}


def folders(session, prefix):
    return sorted(glob.glob(os.path.join(session.env["TMPDIR"], prefix + "*")))


def seconds_of(text):
    h, m, s = text.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def position(session, program, window):
    label = program.control(name_re=POSITION_RE, window=window)
    elapsed, length = session.a11y.name(label).split(" / ")
    return seconds_of(elapsed), seconds_of(length)


def grab(session, acc):
    """(width, height, BGRX bytes) of a control's part of the screen."""
    x, y, w, h = session.a11y.extents(acc)
    sw, sh = session.screen.size
    w, h = max(0, min(w, sw - x)), max(0, min(h, sh - y))
    if w == 0 or h == 0 or x < 0 or y < 0:
        raise AssertionError(f"the control at {session.a11y.extents(acc)} lies off the screen")
    return w, h, session.screen.pixels(x, y, w, h)


def peak_heights(session, acc):
    """Per column of the control, how many pixels a waveform peak covers."""
    w, h, raw = grab(session, acc)
    heights = []
    for col in range(w):
        n = 0
        for row in range(h):
            b, g, r = raw[(row * w + col) * 4:(row * w + col) * 4 + 3]
            if (r, g, b) in PEAK_COLOURS:
                n += 1
        heights.append(n)
    return heights


def ruler_ticks(session, ruler):
    """The commonest distance in pixels between the ruler's tick lines (black
    at the third row, where no label reaches; the play line may hide one)."""
    w, h, raw = grab(session, ruler)
    row = 3
    cols = [col for col in range(w) if raw[(row * w + col) * 4:(row * w + col) * 4 + 3] == b"\x00\x00\x00"]
    gaps = collections.Counter(b - a for a, b in zip(cols, cols[1:]))
    return gaps.most_common(1)[0][0] if gaps else 0


class ShowAndPlayARecording(AcceptanceTest):
    def setUp(self):
        # A narrow screen: a slide of 40 s is wider than the waveform view at
        # the finest zoom, so both zoom buttons have something to do.
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"), screen_size="800x600")
        self.addCleanup(self._finish)

    def test_show_play_zoom_seek_close(self):
        s = self.session
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        path = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, 40)
        for _ in range(2):
            # The bar counts each index item's own time: wait for the count
            # to start again before waiting for it.
            s.press("F9")
            wait_for(lambda: (rec.recorded_seconds(recorder, b) or 0) < 30, WAIT, "the bar to count the new item")
            rec.record_for(s, recorder, b, 4)
        rec.stop_recording(s, recorder, b)
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
        work_before, adv_before = folders(s, "_zqproj_"), folders(s, "_zqAdv_")

        editor = s.start(PROGRAM, path)
        w = editor.window(name_re=" - " + re.escape(path) + "$", timeout=WAIT * 2)
        self.assertEqual(len([f for f in folders(s, "_zqAdv_") if f not in adv_before]), 1, "no temporary folder")

        # The slides: one row per index item, in the grid.
        grid = editor.control("Slides", "table", window=w)
        track = editor.control("Track 1 segment 1", window=w)
        first_len = wait_for(lambda: (lambda p: p[1] if p[1] > 30 else None)(position(s, editor, w)), WAIT,
                             "the first slide's length in the position display")
        self.assertLess(first_len, 45)
        items = rec.project_items(probe(path)["blocks"]["project"])
        self.assertEqual(len(items), 3, f"index items {items}")
        cells = s.a11y.find_all(grid, role_="table cell")
        names = [s.a11y.name(c) for c in cells]
        title_cells = []
        for title, _ in items:
            found = [c for c in cells if title and title in s.a11y.name(c)]
            self.assertTrue(found, f"no row for the index item {title!r} among {names}")
            title_cells.append(found[0])

        # Track 1 shows the sine's peaks, not a flat line.
        heights = wait_for(lambda: (lambda hs: hs if sum(1 for v in hs if v >= 8) > len(hs) // 2 else None)(
            peak_heights(s, track)), WAIT, "Track 1's waveform to show the recording's sound")
        self.assertGreater(len(heights), 100)
        s.screenshot("window")
        self.assertEqual(s.a11y.text_faults(w), [])

        # Play: the clock advances and the sine reaches the speakers.
        quiet = level(s, 0.8)
        s.click(editor.control("Play", "push button", window=w))
        editor.control("Pause", "push button", window=w)
        wait_for(lambda: position(s, editor, w)[0] >= 1.0, WAIT, "the position display to advance")
        loud = level(s, 1.0)
        self.assertGreater(loud, 1000, f"the speakers stayed quiet while playing (RMS {loud:.0f}, before {quiet:.0f})")
        s.screenshot("playing")
        s.click(editor.control("Pause", "push button", window=w))
        editor.control("Play", "push button", window=w)
        paused_at = position(s, editor, w)[0]
        time.sleep(0.6)
        self.assertAlmostEqual(position(s, editor, w)[0], paused_at, delta=0.15, msg="the clock ran on after Pause")

        # Zoom in: the slide's picture and the ruler double in scale; zoom out
        # brings back the first scale.
        ruler = editor.control("Ruler", window=w)
        zoom_in = editor.control("Zoom In", "push button", window=w)
        zoom_out = editor.control("Zoom Out", "push button", window=w)
        width_before = s.a11y.extents(track)[2]
        ticks_before = ruler_ticks(s, ruler)
        self.assertGreater(ticks_before, 5, "the ruler shows no ticks")
        s.click(zoom_in)
        wait_for(lambda: s.a11y.extents(track)[2] > width_before * 1.8, WAIT, "the segment to grow with the zoom")
        wait_for(lambda: abs(ruler_ticks(s, ruler) - ticks_before) > 2, WAIT, "the ruler to change its scale with the zoom")
        s.screenshot("zoomed-in")
        s.click(zoom_out)
        wait_for(lambda: abs(s.a11y.extents(track)[2] - width_before) <= 2, WAIT, "the segment to shrink back")
        wait_for(lambda: abs(ruler_ticks(s, ruler) - ticks_before) <= 1, WAIT, "the ruler to show its first scale again")

        # A click on the ruler seeks to the time under the pointer (a click
        # on a segment selects it instead).
        tx, ty, tw, th = s.a11y.extents(track)
        rx, ry, rw, rh = s.a11y.extents(ruler)
        column = tw // 2
        zoom = 2 if width_before < first_len * 1000 / 64 * 0.75 else 1
        expected = (column * zoom * 64) / 1000.0
        s.screen.click(tx + column, ry + rh // 2)
        wait_for(lambda: abs(position(s, editor, w)[0] - expected) <= 0.2, WAIT,
                 f"the position display to show about {expected:.1f} s after the click")

        # A click on the second slide seeks there: its own length shows.
        s.click(title_cells[1])
        wait_for(lambda: (lambda p: p[0] == 0.0 and 3.0 < p[1] < 8.0)(position(s, editor, w)), WAIT,
                 "the second slide (about 4 s) to show from its start")
        s.screenshot("second-slide")

        # Closing ends the program and removes its folders.
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)
        self.assertEqual([f for f in folders(s, "_zqproj_") if f not in work_before], [], "working folder left")
        self.assertEqual([f for f in folders(s, "_zqAdv_") if f not in adv_before], [], "temporary folder left")
        # The heartbeat was aged, so the recorder may record at once.
        closed = time.time()
        dbs = glob.glob(os.path.join(s.home, ".config", "**", "settings.db"), recursive=True)
        self.assertEqual(len(dbs), 1, f"settings stores {dbs}")
        with sqlite3.connect(dbs[0]) as db:
            row = db.execute("SELECT value FROM settings_values WHERE section = 'configure' AND key = 'touchTime'"
                             ).fetchone()
        self.assertIsNotNone(row, "no heartbeat written")
        touched = time.mktime(time.strptime(row[0], "%Y-%m-%d %H:%M:%S"))
        self.assertGreaterEqual(closed - touched, 9, f"the heartbeat {row[0]} was not aged at closing")
