"""A window the editor shows modally takes the input until it closes: with
Import Topics open, the main window's Import button behind it starts no
second import; Escape closes Import Topics as its Cancel does and the grid
is as it was."""
import shutil
import time

from harness import WAIT, AcceptanceTest

from .test_save import open_editor, record_three_items


class ImportTopicsIsModal(AcceptanceTest):
    def test_the_toolbar_behind_import_topics_takes_no_click(self):
        s = self.session
        path, _, _ = record_three_items(self)
        other = path[:-len(".qvm")] + " copy.qvm"
        shutil.copyfile(path, other)
        editor, e = open_editor(self, path, 3)
        before = e.rows()

        e.click("Import")
        s.answer_box(editor, "OK", text_re="collected index points")
        dialog = editor.window(role="dialog", name_re="Import")
        s.screen.type_text(other)
        s.press("Return")
        editor.gone(dialog)
        topics = editor.window(containing="Topics")
        windows = set(editor.windows())

        # The pointer on the main window's Import, as a user reaching past
        # the topics window does.
        s.click(e.button("Import"))
        time.sleep(3)
        s.screenshot("import-topics-over-the-editor")
        opened = [s.a11y.name(w) or s.texts(w) for w in editor.windows() if w not in windows]
        self.assertEqual(opened, [], "the main window took a click under Import Topics")
        self.assertTrue(s.a11y.showing(topics))

        s.press("Escape")
        editor.gone(topics, timeout=WAIT)
        e.idle()
        self.assertEqual(e.rows(), before, "the import went on after Escape")
        s.click(e.table)
        s.press("F4", ("Alt_L",))
        self.assertEqual(editor.wait_exit(), 0)
