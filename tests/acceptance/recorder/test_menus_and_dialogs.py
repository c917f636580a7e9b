"""Every entry of the bar's menu, and the options, device, area and volume
dialogs, opened and closed as a user closes them (Esc, as its Cancel): the
recorder keeps running, no box reports an error, and the entries that hand
over to programs not built yet say which program is missing; Edit
Presentation and Advanced Editor open the project in the editor and the
audio editor, and the bar comes back once the editor is closed."""
import os
import re

import pyatspi

from harness import WAIT, AcceptanceTest, wait_for

from . import bar as rec

MISSING_PROGRAM = r"Execution failed because .+ does not exist!"
# Entries answered by a missing-program box while their programs are built
# by later work.
HANDS_OVER = set()
EDITOR_TITLE = " - Quorvel Editor"
# Entries that hand the bar over to an editor on the bar's project: the end
# of the editor's title (None: " - " and the project's path).
EDITORS = {("Edit Presentation",): EDITOR_TITLE, ("Advanced", "Advanced Editor"): None}
# Entries whose dialogs this build does not have yet: greyed, never silent.
NOT_BUILT = []
# Windows that start their job at once: the user stops it with Cancel (Esc
# would only be told to cancel first).
RUNS_AT_ONCE = {("Publish", "Windows Media Video (wmv)"), ("Publish", "MP3 Audio"), ("Advanced Compress",),
                ("Publish", "Quorvel 7")}
# New and Open Project come last: they ask about the unsaved project.
ENTRIES = [
    ("File", "Save Project"),
    ("File", "Abstract"),
    # The export and upload dialogs run in the recorder's own process.
    ("Upload",),
    ("Publish", "MPEG4"),
    ("Advanced Compress",),
    ("Publish", "Windows Media Video (wmv)"),
    ("Publish", "MP3 Audio"),
    ("Advanced", "YouTube Upload"),
    ("Publish", "Quorvel 7"),
    ("Configure",),
    ("Area Setting",),
    ("Advanced", "Advanced Editor"),
    ("Advanced", "Device"),
    ("About Quorvel",),
    # Hands the bar over to the editor and takes it back.
    ("Edit Presentation",),
    ("File", "New Project"),
    ("File", "Open Project"),
]
# Questions a command asks first (the new project not saved yet): Cancel
# keeps everything as it is.
QUESTION_CANCEL = "Cancel"
ASKED_AGAIN = "asked again after Cancel"


class MenusAndDialogs(AcceptanceTest):
    maxDiff = None

    def test_every_entry_opens_and_closes(self):
        s = self.session
        program = rec.start(s)
        b, project = rec.record_short_project(s, program)
        problems = []
        if not rec.menu_reachable_in_one_click(s, program, b):
            problems.append("the bar's menu is behind the tool bar's overflow arrow")
        for path in NOT_BUILT:
            menu = rec.open_menu(s, program, b)
            item = rec.find_item(s, program, menu, *path)
            if item.getState().contains(pyatspi.STATE_ENABLED):
                problems.append(f"{' > '.join(path)}: enabled without a dialog behind it")
            s.press("Escape")
            s.press("Escape")
            wait_for(lambda: not self.session.a11y.popup_menus(), 5, "the menu to close")
        for path in ENTRIES:
            if path in EDITORS:
                problems += self.edit_in_the_editor(program, b, project, path)
                continue
            problems += self.open_and_close(program, b, path, lambda p=path: self.choose(program, b, p))
            if any(p.endswith(ASKED_AGAIN) for p in problems):
                break
        problems += self.open_and_close(program, b, ("Sound recording button",), lambda: s.click(
            program.control(role="push button", desc="Sound recording", window=b)))
        self.assertTrue(program.running())
        self.assertEqual(problems, [])

    def choose(self, program, b, path):
        self.assertTrue(program.running(), f"the recorder ended ({program.exit_code()}) before {path}")
        menu = rec.open_menu(self.session, program, b)
        item = wait_for(lambda: self.session.a11y.find(menu, path[0], "menu item"), 10, path[0])
        self.assertTrue(item.getState().contains(pyatspi.STATE_ENABLED), f"{path[0]} is disabled after a recording")
        rec.choose(self.session, program, menu, *path)

    def edit_in_the_editor(self, program, b, project, path=("Edit Presentation",)):
        """The entry starts its editor on the bar's project; closing the
        editor brings the bar back."""
        s, a11y = self.session, self.session.a11y
        before = set(program.windows())
        label = " > ".join(path)
        suffix = EDITORS[path] or " - " + project
        self.choose(program, b, path)

        def editor_window():
            for app in a11y.applications():
                try:
                    for w in a11y.top_windows(app):
                        if a11y.name(w).endswith(suffix):
                            return app.get_process_id(), w
                except Exception:
                    continue
            return None

        try:
            pid, window = wait_for(editor_window, 60, "the editor's window")
        except AssertionError:
            s.screenshot("no-editor-" + re.sub(r"\W+", "_", label))
            return [f"{label}: no editor window"]
        s.screenshot("editor-" + re.sub(r"\W+", "_", label))
        problems = [f"{label}: {f}" for f in s.text_faults(window)]
        # The editor's caption names the project it shows.
        if project not in a11y.name(window):
            problems.append(f"{label}: the editor does not show {project!r}: {a11y.name(window)!r}")
        s.click(a11y.find(window, role_="table") or a11y.find(window, role_="label"))
        s.press("F4", ("Alt_L",))
        try:
            # The bar shows again once the editor has ended, not before.
            wait_for(lambda: not os.path.exists(f"/proc/{pid}"), 30, "the editor to end")
        except AssertionError:
            return problems + [f"{label}: the editor does not end"]
        try:
            wait_for(lambda: all(w in before for w in program.windows()), 15, "the run window to close")
        except AssertionError:
            problems.append(f"{label}: the recorder's run window stays after the editor ended")
        rec.bar(program)
        return problems

    def stop_or_finish(self, program, window, label):
        """Cancels an export that runs as soon as its window opens; one that
        ended first (a short recording on a fast machine) has its finish
        box answered and is left by Exit.  A job that ends just as its
        button is clicked asks its finish question all the same, right
        after the button turns to Exit: that box is answered too, or the
        bar's menu would stay behind it."""
        s, a11y = self.session, self.session.a11y

        def button():
            return a11y.find(window, "Cancel", "push button") or a11y.find(window, "Exit", "push button")

        def answer_box(timeout):
            def box():
                return next((w for w in program.windows() if w != window and a11y.role(w) == "alert"), None)
            try:
                w = wait_for(box, timeout, f"the finish box of {label}")
            except AssertionError:
                return
            answer = a11y.find(w, "No", "push button") or a11y.find(w, "OK", "push button")
            if answer is not None:
                s.click(answer)
                program.gone(w)

        b = wait_for(button, WAIT, f"the Cancel or Exit button of {label}")
        if a11y.name(b) == "Exit":
            answer_box(10)
            # Some windows leave by themselves once their box is answered.
            b = wait_for(lambda: "gone" if not a11y.showing(window) else button(), WAIT,
                         f"the Exit button of {label}")
            if b == "gone":
                return
            s.click(b)
            return
        s.click(b)
        wait_for(lambda: not a11y.showing(window) or a11y.find(window, "Exit", "push button"), WAIT,
                 f"{label} to end")
        answer_box(3)

    def open_and_close(self, program, b, path, act):
        s, a11y = self.session, self.session.a11y
        label = " > ".join(path)
        before = set(program.windows())
        act()
        try:
            def on_screen(w):
                # The run window of a child program sits 1 x 1 above the screen.
                x, y, width, height = a11y.extents(w)
                return width > 1 and height > 1 and y + height > 0

            def opened():
                new = [w for w in program.windows() if w not in before and on_screen(w)]
                # A dialog rather than the frame it draws around an area.
                return next((w for w in new if a11y.find(w, role_="push button")), new[0] if new else None)

            window = wait_for(opened, 15, f"a window for {label}")
        except AssertionError:
            s.screenshot("nothing-" + re.sub(r"\W+", "_", label))
            return [f"{label}: nothing opened"]
        problems = [f"{label}: {f}" for f in s.text_faults(window)]
        texts = s.texts(window)
        if a11y.role(window) == "alert":
            if any(re.search(MISSING_PROGRAM, t) for t in texts):
                if tuple(path) not in HANDS_OVER:
                    problems.append(f"{label}: missing program {texts}")
                s.answer_box(program, "OK")
            elif a11y.find(window, QUESTION_CANCEL, "push button"):
                s.answer_box(program, QUESTION_CANCEL)
                try:
                    wait_for(lambda: next((w for w in program.windows() if a11y.role(w) == "alert"
                                                   and s.texts(w) == texts), None), 3, "the question again")
                    s.screenshot("asked-again")
                    return problems + [f"{label}: {texts[1:2]} {ASKED_AGAIN}"]
                except AssertionError:
                    pass
            else:
                problems.append(f"{label}: box {texts}")
                s.press("Return")
        else:
            if tuple(path) in HANDS_OVER:
                problems.append(f"{label}: opened {a11y.name(window)!r} instead of the missing-program box")
            s.screenshot(re.sub(r"\W+", "_", label))
            if tuple(path) in RUNS_AT_ONCE:
                self.stop_or_finish(program, window, label)
            else:
                s.press("Escape")
            try:
                program.gone(window, timeout=5)
            except AssertionError:
                # A dialog closes with Escape as its Cancel does; one that
                # ignores it is a fault, and its Cancel must close it then.
                if tuple(path) not in RUNS_AT_ONCE:
                    problems.append(f"{label}: Escape leaves {a11y.name(window)!r} open")
                button = next((a11y.find(window, n, "push button") for n in ("Cancel", "Close", "OK")
                               if a11y.find(window, n, "push button")), None)
                if button is None:
                    # A window without such a button closes by its title bar.
                    s.press("F4", ("Alt_L",))
                else:
                    s.click(button)
                try:
                    program.gone(window, timeout=15)
                except AssertionError:
                    return problems + [f"{label}: {a11y.name(window)!r} cannot be closed"]
        self.assertTrue(program.running(), f"the recorder ended after {label}")
        try:
            wait_for(lambda: all(w in before for w in program.windows()), 5, f"every window of {label} to close")
        except AssertionError:
            left = [w for w in program.windows() if w not in before]
            s.screenshot("left-" + re.sub(r"\W+", "_", label))
            problems += [f"{label}: after closing, {a11y.name(w)!r} shows {s.texts(w)}" for w in left]
            if any(a11y.find(w, QUESTION_CANCEL, "push button") for w in left):
                # The program means to end: the walk cannot go on.
                return problems + [f"{label}: the closing question came after the dialog, {ASKED_AGAIN}"]
        self.assertTrue(program.running(), f"the recorder ended after {label}")
        rec.bar(program)
        return problems
