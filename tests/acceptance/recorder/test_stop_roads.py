"""Every way a user ends a recording, one row each: the Stop button by
mouse, F12, the Stop button with the hot keys switched off in Configure,
the sound device lost, Alt+F4 on the bar with its questions answered.  Each
ends in a project that verifies and holds the take that was running, and
no "._tmp" folder is left beside it.  The bar's menu has no stop entry: its
button is hidden while a recording runs."""
import os
import time

import pyatspi

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from . import bar as rec

TAKE_SECONDS = 4


def title_question(program):
    a11y = program.session.a11y
    for w in program.windows():
        if a11y.find(w, "Presentation Title", "label") and a11y.find(w, "OK", "push button"):
            return w
    return None


def answer_title(session, program, timeout=WAIT * 2):
    box = wait_for(lambda: title_question(program), timeout, "the title question after the stop")
    session.click(program.control("OK", "push button", window=box))
    program.gone(box)


def ready_again(program, bar_window):
    a11y = program.session.a11y
    wait_for(lambda: a11y.find(bar_window, rec.START_TIP, "push button") is not None and
             not rec.status(program, bar_window).startswith(("Rec", "Stopping")), WAIT * 2,
             "the bar to be ready to record again")


def click_record_button(session, program, bar_window, name):
    """The bar's record button, found by the name a screen reader reads."""
    button = program.control(name, "push button", window=bar_window)
    session.click(button)


class StopRoad:
    """One row: how the take is started and stopped; the checks are shared."""

    hot_keys = True
    earlier_takes = 0
    ends_program = False

    def start(self, s, program, b):
        rec.start_recording(s, program, b)

    def stop(self, s, program, b):
        raise NotImplementedError

    def stop_earlier(self, s, program, b):
        """How a take before the one that ends by this row's road ends."""
        rec.stop_recording(s, program, b)

    def test_the_running_take_is_saved(self):
        s = self.session
        s.start_animation()
        program = rec.start(s)
        b = rec.new_project(s, program)
        path = rec.project_path(program, b)
        if not self.hot_keys:
            switch_hot_keys_off(self, s, program, b)
        for _ in range(self.earlier_takes):
            self.start(s, program, b)
            rec.record_for(s, program, b, 2)
            self.stop_earlier(s, program, b)
            ready_again(program, b)
        self.start(s, program, b)
        rec.record_for(s, program, b, TAKE_SECONDS)
        s.screenshot("recording")
        self.stop(s, program, b)
        if not self.ends_program:
            ready_again(program, b)
            s.screenshot("stopped")
            self.assertEqual(s.text_faults(b), [], "texts a user would call broken")
        self.check_project(path, takes=self.earlier_takes + 1)

    def check_project(self, path, takes):
        self.assertFalse(os.path.exists(path + "._tmp"), "the recording left its ._tmp folder")
        m = probe(path)
        self.assertEqual(m["core_verify"], 1, "the core library's verify refuses the project")
        self.assertEqual(m["reader_rule"], "", "the test reader finds a broken rule")
        self.assertIn("project", m["blocks"], "the project file is not embedded")
        items = rec.project_items(m["blocks"]["project"])
        self.assertEqual(len(items), takes, f"one index item per take: {items}")
        least = (2 * (takes - 1) + TAKE_SECONDS - 1) * 1000
        self.assertGreaterEqual(m["duration_ms"], least, "the running take is missing")
        self.assertLessEqual(items[-1][1], m["duration_ms"])


def switch_hot_keys_off(test, s, program, b):
    """Configure, untick the hot keys, Save."""
    menu = rec.open_menu(s, program, b)
    rec.choose(s, program, menu, "Configure")
    box = program.control(name_re=r"^Enable hotkey", role="check box")
    dialog = program.window(containing="Enable hotkey (F9, F10, F11, F12)")
    save = program.control("Save", "push button", window=dialog)
    wait_for(lambda: save.getState().contains(pyatspi.STATE_ENABLED) or None, WAIT, "Configure to be ready")
    if box.getState().contains(pyatspi.STATE_CHECKED):
        s.click(box)
    wait_for(lambda: not box.getState().contains(pyatspi.STATE_CHECKED) or None, WAIT, "the hot keys to be off")
    s.click(save)
    program.gone(dialog)
    rec.bar(program)
    # F12 is the user's again: nothing starts, no volume check opens.
    windows = set(program.windows())
    s.press("F12")
    time.sleep(3)
    test.assertIsNone(rec.recorded_seconds(program, b), "F12 started a recording with the hot keys off")
    test.assertEqual([w for w in program.windows() if w not in windows], [], "F12 opened a window")


class StopByButton(StopRoad, AcceptanceTest):
    def stop(self, s, program, b):
        click_record_button(s, program, b, rec.STOP_TIP)
        answer_title(s, program)


class StopByF12(StopRoad, AcceptanceTest):
    def stop(self, s, program, b):
        rec.stop_recording(s, program, b)


class StopByButtonWithoutHotKeys(StopRoad, AcceptanceTest):
    hot_keys = False
    earlier_takes = 1

    def start(self, s, program, b):
        click_record_button(s, program, b, rec.START_TIP)
        a11y = s.a11y

        def recording_or_question():
            if a11y.find(b, rec.STOP_TIP, "push button") is not None:
                return "recording"
            for w in program.windows():
                if a11y.find(w, "Mute", "check box") and a11y.find(w, "Rec", "push button"):
                    return w, "Rec"
                # Saved options record layered windows: the bar asks whether
                # to hide itself meanwhile.
                if a11y.role(w) == "alert" and any("hide the recorder bar" in t for t in s.texts(w)):
                    return w, "No"
            return None

        while True:
            state = wait_for(recording_or_question, WAIT, "the recording to start or its questions")
            if state == "recording":
                break
            window, answer = state
            s.click(program.control(answer, "push button", window=window))
            program.gone(window)
        wait_for(lambda: rec.recorded_seconds(program, b) is not None, WAIT, "the bar to show Rec")

    def stop(self, s, program, b):
        click_record_button(s, program, b, rec.STOP_TIP)
        answer_title(s, program)

    stop_earlier = stop


class StopBySoundDeviceLost(StopRoad, AcceptanceTest):
    earlier_takes = 1

    def stop(self, s, program, b):
        s.sound.kill_server()
        a11y = s.a11y

        def device_message():
            return rec.device_lost_message(s, program, b)

        first = wait_for(lambda: title_question(program) or device_message(), WAIT * 2, "the recording to end")
        if a11y.find(first, "Presentation Title", "label"):
            s.click(program.control("OK", "push button", window=first))
            program.gone(first)
        box = wait_for(device_message, WAIT, "the device message")
        s.screenshot("device-lost")
        s.click(a11y.find(box, "OK", "push button"))
        program.gone(box)


class StopByClosingTheBar(StopRoad, AcceptanceTest):
    """Alt+F4 on the bar: the recording stops as by its button, then the
    bar asks whether to save the new project elsewhere (No keeps it where it
    is) and the recorder ends."""
    earlier_takes = 1
    ends_program = True

    def stop(self, s, program, b):
        # The bar is a tool window: a click on its time display gives it the
        # keyboard.
        s.click(rec.status_label(program, b))
        s.close_by_keys(b)
        answer_title(s, program)
        s.answer_box(program, "No", text_re="has not been saved")
        self.assertEqual(program.wait_exit(), 0)
