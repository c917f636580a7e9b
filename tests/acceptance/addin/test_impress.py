"""The add-in as a teacher meets it: started by its launcher on a
presentation, it joins Impress, puts its toolbar and menu into Impress's
window, and runs its commands from there; closing Impress ends it."""
import os
import re
import sqlite3
import time

import pyatspi

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from addin.impress import COMMAND, PROGRAM, open_impress, write_presentation
from recorder import bar as rec

EDITOR_TITLE = " - Quorvel Editor"
TITLES = ["Intro", "Method", "Results"]


def processes_of(env_home):
    """The processes running with this account's home folder."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"HOME={env_home}".encode() in f.read().split(b"\0"):
                    with open(f"/proc/{pid}/cmdline", "rb") as c:
                        found.append((int(pid), [a.decode() for a in c.read().split(b"\0") if a]))
        except OSError:
            continue
    return found


def working_folders(session):
    tmp = session.env["TMPDIR"]
    return [n for n in os.listdir(tmp) if n.startswith("_zqproj_")]


def setting(env, section, key):
    db = os.path.join(env["XDG_CONFIG_HOME"], "Brivanta5", "settings.db")
    if not os.path.exists(db):
        return None
    with sqlite3.connect(db) as c:
        tables = [r[0] for r in c.execute("select name from sqlite_master where type='table'")]
        for t in tables:
            cols = [r[1] for r in c.execute(f"pragma table_info({t})")]
            if {"section", "key", "value"} <= set(cols):
                row = c.execute(f"select value from {t} where section=? and key=?", (section, key)).fetchone()
                return row[0] if row else None
    return None


class AddinInImpress(AcceptanceTest):
    def test_commands_from_impress_and_the_end_with_it(self):
        s = self.session
        # A recorded project, and the presentation it belongs to beside it.
        recorder = rec.start(s)
        b, project = rec.record_short_project(s, recorder)
        rec.exit_program(s, recorder, b)
        talk = project[:-len("qvm")] + "odp"
        write_presentation(talk, TITLES)

        addin, client, frame = open_impress(s, talk)
        s.screenshot("impress-with-addin")
        model = frame.getController().getModel()
        pages = model.getDrawPages()
        self.assertEqual(pages.getCount(), 3)

        # The toolbar's one button and the menu, with their captions.
        items = client.toolbar_items(frame)
        self.assertEqual([(i["CommandURL"], i["Label"]) for i in items], [(COMMAND + "rec", "Quorvel Record")])
        menu = client.menu(frame, "Quorvel")
        self.assertIsNotNone(menu, "no Quorvel menu in the menu bar")
        labels = [label for _, label, _ in menu if label]
        for wanted in ("Edit Presentation", "Configure", "Publish", "Advanced", "Help", "About Quorvel"):
            self.assertIn(wanted, labels)
        self.assertTrue(all(url.startswith(COMMAND) for url, label, _ in menu if label))

        # Record, clicked where Impress shows the button.  The presentation's
        # project holds a recording already, so no volume dialog comes: the
        # show starts from the selected slide and continues that recording.
        box = wait_for(lambda: client.toolbar_button_on_screen(frame, "Quorvel Record"), WAIT, "the Record button")
        x, y, w, h = box
        self.assertGreater(w, 0)
        s.screen.click(x + w // 2, y + h // 2)
        wait_for(lambda: client.show_running(frame), WAIT, "the slide show to start")
        wait_for(lambda: setting(s.env, "tokens\\PowerPoint", "recording") == "1", WAIT * 2, "the recording to start")
        self.assertEqual([w for w in addin.windows() if s.a11y.name(w) == "Volume Setting"], [])
        s.screenshot("slide-show")
        time.sleep(2)
        model.getPresentation().end()
        wait_for(lambda: not client.show_running(frame), WAIT, "the slide show to end")
        wait_for(lambda: setting(s.env, "tokens\\PowerPoint", "recording") == "0", WAIT * 2, "the recording to end")
        titles = [t for t, _ in rec.project_items(probe(project)["blocks"]["project"])]
        self.assertEqual(titles[-1], TITLES[0], titles)

        # About shows its window with the product's name.
        client.dispatch(frame, "mnuAbout")
        about = addin.window(name="About Quorvel")
        self.assertEqual(s.a11y.text_faults(about), [])
        s.click(addin.control("OK", "push button", window=about))
        addin.gone(about)

        # Configure opens the recorder's options dialog.
        client.dispatch(frame, "mnuConfigure")
        config = addin.window(name="Configure General", timeout=WAIT * 2)
        s.screenshot("configure")
        s.click(addin.control("Cancel", "push button", window=config))
        addin.gone(config)

        # Edit starts the editor on the project, with the media path as its
        # one argument, and waits for it.
        client.dispatch(frame, "mnuEdit")

        def editor():
            for pid, argv in processes_of(s.home):
                if argv and os.path.basename(argv[0]) == "zqeditor":
                    return pid, argv
            return None

        pid, argv = wait_for(editor, WAIT * 2, "the editor to start")
        self.assertEqual(argv[1:], [project])
        window = wait_for(lambda: next((w for a in s.a11y.applications(pid) for w in s.a11y.top_windows(a)
                                        if s.a11y.name(w).endswith(EDITOR_TITLE)), None), WAIT * 2,
                          "the editor's window")
        s.screenshot("editor")
        # The add-in's working copy lives while the editor runs ...
        self.assertTrue(working_folders(s))
        # ... and goes once the user has closed the editor (its own goes too).
        # The editor's caption names the project it shows.
        self.assertTrue(s.a11y.name(window).startswith(project + " - "), s.a11y.name(window))
        s.click(wait_for(lambda: s.a11y.find(window, role_="table"), WAIT, "the editor's index grid"))
        s.press("F4", ("Alt_L",))
        wait_for(lambda: editor() is None, WAIT, "the editor to end")
        wait_for(lambda: not working_folders(s), WAIT, "the working folders to go")

        # The launcher again, with a second presentation: it hands the file
        # to the Impress that runs, whose new window gets the bars too.
        second = os.path.join(os.path.dirname(talk), "second.odp")
        write_presentation(second, ["One"])
        again = s.start(PROGRAM, second)
        self.assertEqual(again.wait_exit(WAIT * 2), 0, again.stderr()[-2000:])

        def second_window():
            for f in client.presentation_frames():
                if (f.getController().getModel().getURL().endswith("/second.odp") and client.toolbar_items(f)
                        and client.menu(f, "Quorvel") is not None):
                    return f
            return None

        frame2 = wait_for(second_window, WAIT * 2, "the second presentation's window with the toolbar and menu")

        # Closing Impress's windows (Alt+F4) ends Impress and the add-in.
        for f in (frame2, frame):
            f.getContainerWindow().toFront()
            f.getComponentWindow().setFocus()
            time.sleep(0.5)
            s.press("F4", ("Alt_L",))
            wait_for(lambda f=f: not addin.running() or f not in client.presentation_frames(), WAIT,
                     "the window to close")
        self.assertEqual(addin.wait_exit(WAIT * 2), 0, addin.stderr()[-2000:])
        wait_for(lambda: not any("soffice" in " ".join(a) for _, a in processes_of(s.home)), WAIT,
                 "Impress to end")
        self.assertNotEqual(setting(s.env, "tokens\\PowerPoint", "recording"), "1")
