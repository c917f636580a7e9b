"""The basic editor started as a user starts it: with a recording's
project it opens that project in a working folder of its own and shows its
window; without an argument it shows the start screen; with a bare name it
ends at once.  Closing it removes its working folder and lets the recorder
record again at once."""
import glob
import os
import re
import shutil
import time

from harness import WAIT, AcceptanceTest, wait_for

from recorder import bar as rec

PROGRAM = "zqeditor"
TITLE_SUFFIX = " - Quorvel Editor"


def working_leftovers(session):
    """The editors' working folders with their owners' records beside them."""
    return sorted(glob.glob(os.path.join(session.env["TMPDIR"], "_zqproj_*")))


def working_folders(session):
    return [f for f in working_leftovers(session) if os.path.isdir(f)]


def editor_window(program):
    return program.window(name_re=re.escape(TITLE_SUFFIX) + "$", timeout=WAIT * 2)


def close_window(session, program, window, label, role="label"):
    """Focuses the window by a plain control of it and closes it by the
    title bar."""
    session.click(program.control(label, role, window=window))
    session.press("F4", ("Alt_L",))


class OpenARecording(AcceptanceTest):
    def test_recording_opens_in_its_own_working_folder(self):
        s = self.session
        recorder = rec.start(s)
        bar, path = rec.record_short_project(s, recorder)
        copy = os.path.join(os.path.dirname(path), "second lesson.qvm")
        shutil.copyfile(path, copy)
        before = working_folders(s)

        first = s.start(PROGRAM, path)
        w1 = editor_window(first)
        # The caption names the project's file.
        self.assertEqual(s.a11y.name(w1)[:-len(TITLE_SUFFIX)], path)
        first.control("Index", "table", window=w1)
        self.assertEqual(s.a11y.text_faults(w1), [])
        s.screenshot("editor-window")
        made = [f for f in working_folders(s) if f not in before]
        self.assertEqual(len(made), 1, f"working folders {made}")
        self.assertTrue(os.path.isfile(os.path.join(made[0], "project.zqp")))

        # A second editor on a second project works in a folder of its own.
        second = s.start(PROGRAM, copy)
        w2 = editor_window(second)
        self.assertEqual(s.a11y.name(w2)[:-len(TITLE_SUFFIX)], copy)
        both = [f for f in working_folders(s) if f not in before]
        self.assertEqual(len(both), 2, f"working folders {both}")

        # While an editor runs, the recorder does not record.
        s.press("F12")
        s.answer_box(recorder, "OK", text_re="editor")

        close_window(s, second, w2, "Index", "table")
        self.assertEqual(second.wait_exit(), 0)
        close_window(s, first, w1, "Index", "table")
        self.assertEqual(first.wait_exit(), 0)
        closed = time.monotonic()
        self.assertEqual([f for f in working_leftovers(s) if f not in before], [], "working folders left behind")

        # The recorder records again at once.
        rec.start_recording(s, recorder, bar)
        self.assertLess(time.monotonic() - closed, 10, "the recorder waited for the editor's heartbeat to age")
        rec.stop_recording(s, recorder, bar)


class NoArgumentShowsTheStartScreen(AcceptanceTest):
    def test_start_screen_then_cancel_ends(self):
        s = self.session
        before = working_folders(s)
        program = s.start(PROGRAM)
        screen = program.window(containing="Open Project...")
        self.assertEqual(s.a11y.text_faults(screen), [])
        s.screenshot("start-screen")
        close_window(s, program, screen, "Recent Projects:")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(working_folders(s), before)


class BareNameEndsSilently(AcceptanceTest):
    def test_bare_name_shows_nothing(self):
        s = self.session
        before = working_folders(s)
        program = s.start(PROGRAM, "lesson.qvm")

        def ended_without_a_window():
            if not program.running():
                return True
            apps = s.a11y.applications(program.pid)
            if apps and s.a11y.top_windows(apps[0]):
                raise AssertionError("a bare name showed a window: "
                                     + str([s.a11y.name(w) for w in s.a11y.top_windows(apps[0])]))
            return False

        wait_for(ended_without_a_window, WAIT, "the editor to end", fail_fast=AssertionError)
        self.assertEqual(program.exit_code(), 0)
        self.assertEqual(working_folders(s), before)
