"""A teacher upgrades an older project: an edition-7 project folder made by
zqTool zq2qv7 from a recording of the recorder, turned by zqFmtCvt into one
current single-file project that the core library and the test reader
accept, whose embedded project has the current version and the old index,
and which the editor opens with that index.  Cancelling a long conversion
leaves neither the project nor a working folder; a folder without its
media file is refused with nothing made.  Editions 6 and 5 are written by
the test from the layouts of ext/morlet/README.md; the start screen's
Open Project... upgrades an older "project.zqp" and opens the result."""
import glob
import re
import os
import shutil
import struct
import xml.etree.ElementTree as ET

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from editor.test_startup import close_window, editor_window
from export.recording import record_three_items, working_folder
from recorder import bar as rec

from . import older_editions

PROGRAM = "zqFmtCvt"
CAPTION = "Brivanta Upgrade"


def work_folders(session):
    return sorted(glob.glob(os.path.join(session.env["TMPDIR"], "_zqFmtCvt_*")))


def edition7_project(test):
    """An edition-7 project folder of a recording with three index items
    (the older-edition export); returns (folder, items)."""
    s = test.session
    media, _, items = record_three_items(test)
    tool = s.start("zqTool", "zq2qv7", working_folder(s, media), media)
    s.answer_box(tool, "OK", text_re=r"exported for the previous edition", timeout=WAIT * 6)
    test.assertEqual(tool.wait_exit(), 0)
    old = os.path.join(s.root, "lesson.zqp")
    shutil.move(media + ".zqp", old)
    return old, items


def grid_titles(items):
    """The editor grid's numbered titles of a project's index items."""
    return [f"{n}. {title}" for n, (title, _) in enumerate(items, 1)]


def wait_grid(test, editor, window, items):
    """Waits until the editor's index grid shows the items."""
    table = editor.control("Index", "table", window=window)

    def rows():
        t = table.queryTable()
        return [t.getAccessibleAt(r, 0).name for r in range(t.nRows)]

    wait_for(lambda: rows() == grid_titles(items) or None, WAIT, f"the grid to show the index (grid {rows()})")


def big_edition7_media(path, payload):
    """An edition-7 media file (ext/morlet/README.md) holding one long
    sound record, sparse on disk, so that its conversion takes a while."""
    length = 9 + payload
    end = 34 + length + 5
    with open(path, "wb") as f:
        f.write(struct.pack("<4sHHHHIIi4sHHH", b"QV7M", 7, 24, 64, 48, 60000, end, 0, b"Opus", 32000, 0, 0))
        f.write(struct.pack("<BIi", 0xFE, length, 0))
        f.seek(34 + length)
        f.write(b"\x00\x00\xff\xff\xff")


class UpgradeEditionSeven(AcceptanceTest):
    def test_upgrade_then_open_in_the_editor(self):
        s = self.session
        old, items = edition7_project(self)
        before = {n: open(os.path.join(old, n), "rb").read() for n in ("project.zqp", "media.zq")}
        target = os.path.join(s.root, "lesson.qvm")

        cvt = s.start(PROGRAM, old, target)
        w = cvt.window(name_re="^" + CAPTION, timeout=WAIT * 2)
        self.assertEqual(s.text_faults(w), [], "texts a user would call broken")
        s.screenshot("upgrade-window")
        s.answer_box(cvt, "OK", text_re=r"^Upgrade Complete!$", timeout=WAIT * 4)
        self.assertEqual(cvt.wait_exit(), 0)
        self.assertEqual(work_folders(s), [], "working folder left behind")
        for name, data in before.items():
            self.assertEqual(open(os.path.join(old, name), "rb").read(), data, f"the old {name} changed")

        facts = probe(target)
        print(f"upgraded: { {k: v for k, v in facts.items() if k != 'blocks'} }")
        self.assertEqual(facts["core_verify"], 1)
        self.assertEqual(facts["reader_rule"], "", "the test reader finds a broken rule")
        self.assertEqual(facts["index_count"], len(items), "a key picture per index item")
        project = ET.fromstring(facts["blocks"]["project"].decode("utf-8"))
        self.assertTrue(project.get("ver").startswith("8"), project.get("ver"))
        self.assertEqual(project.findtext("./project/configure/profile/audio/samplerate"), "32000")
        self.assertEqual(rec.project_items(facts["blocks"]["project"]), items)
        for key in ("cursor", "photo"):
            self.assertIn(key, facts["blocks"], f"no {key} embedded")

        editor = s.start("zqeditor", target)
        ew = editor_window(editor)
        wait_grid(self, editor, ew, items)
        self.assertEqual(s.text_faults(ew), [])
        s.screenshot("editor-on-upgraded")
        close_window(s, editor, ew, "Index", "table")
        self.assertEqual(editor.wait_exit(), 0)


def older_folder(s, name):
    """An edition-7 folder without its media file."""
    old = os.path.join(s.root, name)
    os.makedirs(old)
    shutil.copyfile(os.path.join(os.environ["BRV_BIN_DIR"], "default.zqp"), os.path.join(old, "project.zqp"))
    text = open(os.path.join(old, "project.zqp"), encoding="utf-8").read().replace('ver="8.0"', 'ver="7.0.1"')
    open(os.path.join(old, "project.zqp"), "w", encoding="utf-8").write(text)
    open(os.path.join(old, "index.html"), "w").write("<html></html>")
    return old


class CancelRoad:
    """Cancel clicked as soon as the window shows (before the work begins)
    or while the recording converts; either way nothing is left.  The
    recording's one sound record is near the largest the layout allows, so
    that the conversion outlasts the click on a fast machine too."""

    def cancel(self, caption_re):
        s = self.session
        old = older_folder(s, "long.zqp")
        big_edition7_media(os.path.join(old, "media.zq"), 4_000_000_000)
        target = os.path.join(s.root, "long.qvm")
        cvt = s.start(PROGRAM, old, target)
        w = cvt.window(name_re=caption_re, timeout=WAIT * 2)
        s.click(cvt.control("Cancel", "push button", window=w))
        s.screenshot("cancel-clicked")
        s.answer_box(cvt, "OK", text_re=r"^Upgrade has been canceled!$", timeout=WAIT * 2)
        self.assertEqual(cvt.wait_exit(), 0)
        self.assertFalse(os.path.exists(target), "a cancelled upgrade left its target")
        self.assertEqual(work_folders(s), [], "working folder left behind")


# One scenario a program run: each has a session of its own.
class Cancel(CancelRoad, AcceptanceTest):
    def test_cancel_while_converting(self):
        self.cancel("^" + re.escape(CAPTION) + r" - \(\d+%\)$")


class CancelAtStart(CancelRoad, AcceptanceTest):
    def test_cancel_as_the_window_shows(self):
        self.cancel("^" + re.escape(CAPTION))


class Refusal(AcceptanceTest):
    def test_missing_media_is_refused(self):
        s = self.session
        old = older_folder(s, "nomedia.zqp")
        target = os.path.join(s.root, "nomedia.qvm")
        cvt = s.start(PROGRAM, old, target)
        cvt.window(name=CAPTION, timeout=WAIT * 2)
        s.answer_box(cvt, "OK", text_re=r"^media\.zq does not exist!$", timeout=WAIT * 2)
        self.assertEqual(cvt.wait_exit(), 0)
        self.assertFalse(os.path.exists(target))
        self.assertEqual(work_folders(s), [])


class UpgradeEditionSix(AcceptanceTest):
    def test_edition_six_upgrade_then_open_in_the_editor(self):
        """The edition-7 folder rewritten as edition 6 (its media file by
        the README's layout, its project's version 6): the upgrade gives
        every key picture the standard cursor and the editor shows the
        index."""
        s = self.session
        old, items = edition7_project(self)
        media = os.path.join(old, "media.zq")
        data = older_editions.edition6_from_7(open(media, "rb").read())
        open(media, "wb").write(data)
        zqp = os.path.join(old, "project.zqp")
        root = ET.parse(zqp)
        root.getroot().set("ver", "6.0.3")
        root.write(zqp, encoding="utf-8", xml_declaration=True)
        target = os.path.join(s.root, "lesson6.qvm")

        cvt = s.start(PROGRAM, old, target)
        s.answer_box(cvt, "OK", text_re=r"^Upgrade Complete!$", timeout=WAIT * 4)
        self.assertEqual(cvt.wait_exit(), 0)
        facts = probe(target)
        print(f"upgraded edition 6: { {k: v for k, v in facts.items() if k != 'blocks'} }")
        self.assertEqual(facts["core_verify"], 1)
        self.assertEqual(facts["reader_rule"], "", "the test reader finds a broken rule")
        self.assertEqual(facts["index_count"], len(items))
        self.assertGreaterEqual(facts["records"].get("CURSOR_PIC", 0), len(items), "no cursor picture per key")
        self.assertEqual(rec.project_items(facts["blocks"]["project"]), items)

        editor = s.start("zqeditor", target)
        ew = editor_window(editor)
        wait_grid(self, editor, ew, items)
        s.screenshot("editor-on-edition-six")
        close_window(s, editor, ew, "Index", "table")
        self.assertEqual(editor.wait_exit(), 0)


def edition_five_folder(root):
    """An edition-5 project folder "five.zqp" under root, written by the
    README's layout, with three index items; the folder and the items."""
    old = os.path.join(root, "five.zqp")
    os.makedirs(old)
    data, times = older_editions.edition5_recording()
    open(os.path.join(old, "media.zq"), "wb").write(data)
    items = [("Start", times[0]), ("Middle", times[1]), ("End", times[2])]
    open(os.path.join(old, "project.zqp"), "w", encoding="utf-8").write(
        older_editions.edition5_project(items, "00:06.144"))
    open(os.path.join(old, "index.html"), "w").write("<html></html>")
    return old, items


class UpgradeEditionFive(AcceptanceTest):
    def test_edition_five_upgrade_then_open_in_the_editor(self):
        """An edition-5 folder written by the README's layout, with a
        template that is not installed and a camera outside the accepted
        sets: the upgrade finds the key pictures, takes the picture size
        from the media header, falls back to the default template and the
        editor shows the index."""
        s = self.session
        old, items = edition_five_folder(s.root)
        target = os.path.join(s.root, "five.qvm")

        cvt = s.start(PROGRAM, old, target)
        s.answer_box(cvt, "OK", text_re=r"^Upgrade Complete!$", timeout=WAIT * 4)
        self.assertEqual(cvt.wait_exit(), 0)
        self.assertEqual(work_folders(s), [])
        facts = probe(target)
        print(f"upgraded edition 5: { {k: v for k, v in facts.items() if k != 'blocks'} }")
        self.assertEqual(facts["core_verify"], 1)
        self.assertEqual(facts["reader_rule"], "", "the test reader finds a broken rule")
        self.assertEqual((facts["width"], facts["height"], facts["index_count"]), (64, 48, 3))
        project = ET.fromstring(facts["blocks"]["project"].decode("utf-8"))
        self.assertTrue(project.get("ver").startswith("8"))
        self.assertEqual(project.findtext("./project/configure/profile/screen/size"), "64x48")
        self.assertEqual(project.findtext("./project/configure/template"), "default")
        self.assertEqual(project.findtext("./project/configure/profile/video/size"), "160x120")
        self.assertEqual(project.findtext("./project/configure/profile/video/bitrate"), "96")
        self.assertEqual(rec.project_items(facts["blocks"]["project"]), items)

        editor = s.start("zqeditor", target)
        ew = editor_window(editor)
        wait_grid(self, editor, ew, items)
        s.screenshot("editor-on-edition-five")
        close_window(s, editor, ew, "Index", "table")
        self.assertEqual(editor.wait_exit(), 0)


def converter_box(session, text_re):
    """The converter that the start screen runs: its message box with a
    text like text_re, answered OK."""
    a11y = session.a11y

    def look():
        for app in a11y.applications():
            if a11y.name(app) != PROGRAM:
                continue
            for w in a11y.top_windows(app):
                button = a11y.find(w, "OK", "push button")
                if button is not None and any(re.search(text_re, t) for t in session.texts(w)):
                    return button
        return None

    session.click(wait_for(look, WAIT * 4, f"a box of {PROGRAM} like {text_re!r}"))


def open_from_start_screen(test, old, target, items):
    """Open Project... on the older "project.zqp": the question, the
    converter run with the folder and a free ".qvm" beside it, and the
    editor on the result."""
    s = test.session
    editor = s.start("zqeditor")
    screen = editor.window(containing="Open Project...")
    s.click(editor.control("Open Project...", window=screen))
    editor.window(name="Open Quorvel Project", timeout=WAIT * 2)
    s.screenshot("open-dialog")
    s.screen.type_text(os.path.join(old, "project.zqp"))
    s.press("Return")
    s.answer_box(editor, "Yes", text_re=r"upgraded", timeout=WAIT * 2)
    converter_box(s, r"^Upgrade Complete!$")
    ew = editor_window(editor)
    test.assertEqual(s.a11y.name(ew)[:-len(" - Quorvel Editor")], target)
    wait_grid(test, editor, ew, items)
    test.assertEqual(probe(target)["core_verify"], 1)
    s.screenshot("editor-on-start-screen-upgrade")
    close_window(s, editor, ew, "Index", "table")
    test.assertEqual(editor.wait_exit(), 0)
    test.assertEqual(work_folders(s), [])


class StartScreenUpgrade(AcceptanceTest):
    def test_open_an_edition_five_project_from_the_start_screen(self):
        s = self.session
        old, items = edition_five_folder(s.root)
        open_from_start_screen(self, old, os.path.join(s.root, "five.qvm"), items)


class StartScreenUpgradeSeven(AcceptanceTest):
    def test_open_an_edition_seven_project_from_the_start_screen(self):
        """Edition 7 media keeps no lock word: the start screen must not
        take it for a locked file."""
        old, items = edition7_project(self)
        open_from_start_screen(self, old, os.path.splitext(old)[0] + ".qvm", items)
