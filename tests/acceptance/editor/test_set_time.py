"""The set-time dialog as a user meets it: a click on the position text
opens it for the current row, a typed time moves the player there inside
the row, a time past the row's end cannot be typed, and loading another row
closes it."""
import time

from harness import WAIT, AcceptanceTest, wait_for

from .test_main_window import CLOCK
from .test_save import open_editor, record_three_items


class SetARowsTime(AcceptanceTest):
    def test_type_a_time_inside_the_row_and_jump_there(self):
        s = self.session
        path, items, facts = record_three_items(self)
        editor, e = open_editor(self, path, 3)
        last = len(items) - 1
        row_len = (facts["duration_ms"] - items[last][1]) / 1000
        self.assertGreater(row_len, 6, items)
        s.click(e.cell(last))
        e.idle()
        wait_for(lambda: e.clock() and e.clock()[0] < 0.1 or None, WAIT, f"row {last + 1} at its start ({e.clock()})")

        s.click(editor.control(name_re=CLOCK.pattern, window=e.w))
        dialog = editor.window(name="Set Position")
        s.screenshot("set-time")
        self.assertEqual(s.text_faults(dialog), [], "texts a user would call broken")
        # The seconds field has the focus with its text selected.
        time.sleep(0.5)
        s.screen.type_text("04")
        s.press("Return")
        e.wait_clock(lambda at, length: 4.0 <= at <= 4.1, "the player 4 s into the row")

        # 59 s lies past the row's end: the 9 is refused as it is typed.
        s.screen.type_text("59")
        s.press("Return")
        e.wait_clock(lambda at, length: 5.0 <= at <= 5.1, "the player 5 s into the row")
        time.sleep(0.3)
        self.assertLess(e.clock()[0], row_len)

        # Another row: the dialog closes.
        s.click(e.cell(0))
        editor.gone(dialog)
        e.idle()
        s.screenshot("set-time-closed")
