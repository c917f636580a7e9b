"""The sound test of the device dialog: Rec records the microphone, Play
plays it to the speakers; the recorder keeps running throughout."""
import pyatspi

from harness import WAIT, AcceptanceTest, wait_for

from . import bar as rec


class DeviceSoundTest(AcceptanceTest):
    def test_rec_and_play(self):
        s = self.session
        program = rec.start(s)
        b = rec.new_project(s, program)
        # The bar's sound button opens the dialog's sound form, the one with
        # the test (the menu's Device form leaves the test out of view).
        s.click(program.control(role="push button", desc="Sound recording", window=b))
        dialog = program.window("Device Settings")
        s.click(program.control("Rec", "push button", window=dialog))
        stop = program.control("Stop", "push button", window=dialog)
        self.assertTrue(program.running(), "Rec ended the recorder")
        self.assertTrue(s.a11y.showing(dialog), "Rec closed the device dialog")
        # The time shown counts while the test records: two different
        # readings with digits.
        seen = set()

        def counting():
            for label in s.a11y.find_all(dialog, role_="label", name_re=r"\d"):
                if ":" in s.a11y.name(label) or "s" in s.a11y.name(label):
                    seen.add(s.a11y.name(label))
            return len(seen) >= 2

        wait_for(counting, WAIT, "the sound test's time to count")
        s.click(stop)
        speakers_before = s.sound.sink_input_count("speakers")
        s.click(program.control("Play", "push button", window=dialog))
        wait_for(lambda: s.sound.sink_input_count("speakers") > speakers_before, WAIT,
                 "the test to play into the speakers")
        s.screenshot("playing")
        self.assertTrue(program.running())
        # The dialog's buttons wait while the test plays; it ends by itself.
        cancel = program.control("Cancel", "push button", window=dialog)
        wait_for(lambda: cancel.getState().contains(pyatspi.STATE_ENABLED), WAIT, "the test to finish playing")
        s.click(cancel)
        program.gone(dialog)
        rec.bar(program)
        self.assertTrue(program.running())
