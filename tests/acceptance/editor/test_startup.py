"""The basic editor started as a user starts it: with a recording's
project it opens that project in a working folder of its own and shows its
window; without an argument it shows the start screen; started from a shell
with the name of a project in that folder it opens it.  Closing it removes
its working folder and lets the recorder record again at once.  A project
open in the recorder bar is not opened by an editor started beside it."""
import glob
import os
import re
import shutil
import time

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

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
        bar, recorded = rec.record_short_project(s, recorder)
        # Copies: the recorder has its own project open.
        path = os.path.join(os.path.dirname(recorded), "first lesson.qvm")
        shutil.copyfile(recorded, path)
        copy = os.path.join(os.path.dirname(recorded), "second lesson.qvm")
        shutil.copyfile(recorded, copy)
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


# The editors as started from a shell in the project's folder: (program,
# the end of its window's caption for a project path).
EDITORS = [("zqeditor", lambda path: re.escape(path + TITLE_SUFFIX) + "$"),
           ("zqAdvEditor", lambda path: " - " + re.escape(path) + "$")]


def close_editor(session, program, window):
    session.click(session.a11y.find(window, role_="table") or session.a11y.find(window, role_="label"))
    session.press("F4", ("Alt_L",))
    return program.wait_exit()


class RelativePathsFromAShell(AcceptanceTest):
    def test_a_name_in_the_current_folder_opens_and_a_missing_one_says_so(self):
        s = self.session
        recorder = rec.start(s)
        bar, path = rec.record_short_project(s, recorder)
        self.assertEqual(rec.exit_program(s, recorder, bar), 0)
        folder, name = os.path.split(path)
        before = working_folders(s)
        for program, caption in EDITORS:
            with self.subTest(program=program, row="the project's own name"):
                editor = s.start(program, name, cwd=folder)
                w = editor.window(name_re=caption(path), timeout=WAIT * 2)
                s.screenshot(f"{program}-relative")
                self.assertEqual(close_editor(s, editor, w), 0)
            with self.subTest(program=program, row="a name that is not there"):
                editor = s.start(program, "Missing lesson.qvm", cwd=folder)
                editor.window(role="alert")
                s.screenshot(f"{program}-missing")
                texts = s.answer_box(editor, "OK")
                print(f"{program}, missing project: {texts}")
                self.assertTrue(any(t.strip() for t in texts), f"an empty box: {texts}")
                self.assertEqual(editor.wait_exit(), 0)
        self.assertEqual([f for f in working_folders(s) if f not in before], [], "working folders left behind")
        self.assertFalse(os.path.exists(os.path.join(folder, "Missing lesson.qvm")))


class OneProjectOneProgram(AcceptanceTest):
    def test_an_editor_from_a_shell_leaves_the_bars_project_alone(self):
        s = self.session
        recorder = rec.start(s)
        bar = rec.new_project(s, recorder)
        path = rec.project_path(recorder, bar)
        folder, name = os.path.split(path)
        rec.start_recording(s, recorder, bar)
        rec.record_for(s, recorder, bar, 2)
        s.press("F9")
        rec.record_for(s, recorder, bar, 4)
        rec.stop_recording(s, recorder, bar)
        first = rec.project_items(probe(path)["blocks"]["project"])
        self.assertEqual(len(first), 2, first)
        before = working_folders(s)

        # Both editors, started on the bar's project from a shell, say who
        # has it and end without touching it.
        recording = open(path, "rb").read()
        for program, _ in EDITORS:
            with self.subTest(program=program):
                editor = s.start(program, name, cwd=folder)
                box = editor.window(role="alert")
                self.assertEqual(s.text_faults(box), [])
                s.screenshot(f"{program}-in-use")
                texts = s.answer_box(editor, "OK", text_re="already open")
                self.assertTrue(any(f"Quorvel (process {recorder.pid})" in t for t in texts),
                                f"the box does not name the recorder: {texts}")
                self.assertEqual(editor.wait_exit(), 0)
        self.assertEqual(open(path, "rb").read(), recording)
        self.assertEqual([f for f in working_folders(s) if f not in before], [])

        # The bar goes on: a second take with its index entry, nothing lost.
        rec.start_recording(s, recorder, bar)
        rec.record_for(s, recorder, bar, 2)
        s.press("F9")
        rec.record_for(s, recorder, bar, 4)
        rec.stop_recording(s, recorder, bar)
        both = rec.project_items(probe(path)["blocks"]["project"])
        self.assertEqual(both[:2], first, "the first take's index entries")
        self.assertEqual(len(both), 4, both)

        # The bar's own road: its Edit Presentation opens the project.
        menu = rec.open_menu(s, recorder, bar)
        rec.choose(s, recorder, menu, "Edit Presentation")
        window = wait_for(lambda: next((w for a in s.a11y.applications() if a.get_process_id() != recorder.pid
                                        for w in s.a11y.top_windows(a)
                                        if s.a11y.name(w) == path + TITLE_SUFFIX), None),
                          WAIT * 2, "the editor started by the bar")
        s.click(s.a11y.find(window, role_="table"))
        s.press("F4", ("Alt_L",))
        rec.bar(recorder, timeout=WAIT * 2)
        wait_for(lambda: s.a11y.showing(bar), WAIT, "the bar back")
        self.assertEqual(rec.exit_program(s, recorder, bar), 0)
        facts = probe(path)
        self.assertEqual(facts["core_verify"], 1)
        self.assertEqual(rec.project_items(facts["blocks"]["project"]), both)
        self.assertFalse(os.path.exists(path + "._tmp"), "a take left in ._tmp")

        # Its holder gone, the project opens from the shell.
        editor = s.start("zqeditor", name, cwd=folder)
        w = editor_window(editor)
        self.assertEqual(s.a11y.name(w), path + TITLE_SUFFIX)
        self.assertEqual(close_editor(s, editor, w), 0)
