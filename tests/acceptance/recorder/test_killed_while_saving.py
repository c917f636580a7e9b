"""The recorder killed with -9 at random moments of the stop and save that
follows F12: after each kill the recorder opens the project again (with the
repair it offers), the project verifies, and the project the user recorded
before it is unchanged."""
import os
import random
import re
import signal
import time

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from . import bar as rec
from .test_recording_faults import alert

ANIMATION = (700, 120, 320, 240)
RUNS = 5


def answer_repair(s, program):
    """Answers what the recorder asks about a project whose save was cut
    short, until its bar shows."""
    a11y = s.a11y

    def bar_or_box():
        if not program.running():
            raise RuntimeError(f"the recorder ended with {program.exit_code()}: {program.stderr()[-2000:]}")
        for w in program.windows():
            if a11y.role(w) == "alert":
                return w
        return rec.bar(program, timeout=0.5) if program.windows() else None

    for _ in range(4):
        w = wait_for(lambda: _try(bar_or_box), 60, "the bar or a question about the project", fail_fast=RuntimeError)
        if a11y.role(w) != "alert":
            return w
        button = a11y.find(w, "Yes", "push button") or a11y.find(w, "OK", "push button")
        s.click(button)
        program.gone(w)
    return rec.bar(program, timeout=60)


def _try(look):
    try:
        return look()
    except AssertionError:
        return None


class KilledWhileSaving(AcceptanceTest):
    def record(self, seconds):
        s = self.session
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        path = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, seconds, rec.wiggle_pointer(s, ANIMATION))
        return recorder, b, path

    def test_a_stop_killed_at_any_moment_leaves_projects_that_open(self):
        s = self.session
        s.start_animation(*ANIMATION)
        # The user's previous project, and how long a stop and save takes.
        recorder, b, previous = self.record(3)
        started = time.monotonic()
        rec.stop_recording(s, recorder, b)
        took = time.monotonic() - started
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
        kept = open(previous, "rb").read()
        self.assertEqual(probe(previous, extract=False)["core_verify"], 1)
        rng = random.Random(int(os.environ.get("BRV_KILL_SEED", "6912")))

        for run in range(RUNS):
            recorder, b, path = self.record(3)
            self.assertNotEqual(path, previous)
            s.press("F12")
            time.sleep(rng.uniform(0, took * 1.2))
            recorder.kill(signal.SIGKILL)
            recorder.wait_exit()
            again = rec.start(s, path)
            b2 = answer_repair(s, again)
            self.assertEqual(rec.project_path(again, b2), path, f"run {run}: another project opened")
            facts = probe(path, extract=False)
            self.assertEqual(facts["core_verify"], 1, f"run {run}: the project does not verify")
            self.assertEqual(facts["reader_rule"], "", f"run {run}: the test reader finds a broken rule")
            self.assertEqual(open(previous, "rb").read(), kept, f"run {run}: the previous project changed")
            self.assertEqual(rec.exit_program(s, again, b2), 0)
