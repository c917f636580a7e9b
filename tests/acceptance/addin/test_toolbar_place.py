"""On a 1920x1080 screen the recorder bar, running beside Impress at the
top of the screen's middle, leaves the add-in's Record button in sight and
clickable."""
import os

from harness import WAIT, AcceptanceTest, Session, wait_for

from addin.impress import open_impress, write_presentation
from recorder import bar as rec


class RecordButtonBesideTheBar(AcceptanceTest):
    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"), screen_size="1920x1080")
        self.addCleanup(self._finish)

    def test_the_bar_covers_no_part_of_the_record_button(self):
        s = self.session
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        talk = os.path.join(s.home, "Documents", "talk.odp")
        write_presentation(talk, ["One"])
        addin, client, frame = open_impress(s, talk)
        button = wait_for(lambda: client.toolbar_button_on_screen(frame, "Quorvel Record"), WAIT,
                          "the Record button")
        bx, by, bw, bh = s.a11y.extents(b)
        x, y, w, h = button
        s.screenshot("bar-and-record-button")
        self.assertGreater(w, 0)
        overlap = x < bx + bw and bx < x + w and y < by + bh and by < y + h
        self.assertFalse(overlap, f"the bar {(bx, by, bw, bh)} covers the Record button {button}")
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
