"""A new user's first recording: the start screen, New Project, six seconds
of the screen with the test animation, two index marks, stop; the project
file holds all of it.  The same on an account without ~/Documents."""
import os

from harness import AcceptanceTest
from harness.media import probe

from . import bar as rec

RECORD_SECONDS = 6
ANIMATION = (700, 120, 320, 240)


class NewProjectRecording(AcceptanceTest):
    def test_record_a_new_project(self):
        s = self.session
        s.start_animation(*ANIMATION)
        program = rec.start(s)
        screen = rec.start_screen(program)
        faults = [f"start screen: {f}" for f in s.text_faults(screen)]

        b = rec.new_project(s, program)
        path = rec.project_path(program, b)
        self.assertTrue(path.startswith(s.home + os.sep), f"new project {path} outside the home folder")
        self.assertTrue(os.path.isfile(path), f"the project the bar names, {path}, does not exist")
        faults += [f"bar: {f}" for f in s.text_faults(b)]

        rec.start_recording(s, program, b)
        rec.record_for(s, program, b, 3, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, program, b, 4, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, program, b, RECORD_SECONDS, rec.wiggle_pointer(s, ANIMATION))
        s.screenshot("recording")
        rec.stop_recording(s, program, b)
        s.screenshot("stopped")
        self.assertTrue(program.running(), "the recorder ended after the recording")

        self.assertEqual(rec.qvm_files(s.home), [path], "the recording went to another file than the bar names")
        m = probe(path)
        self.assertEqual(m["core_verify"], 1, "the core library's verify refuses the project")
        self.assertEqual(m["reader_rule"], "", "the test reader finds a broken rule")
        self.assertGreaterEqual(m["duration_ms"], (RECORD_SECONDS - 1) * 1000)
        self.assertLess(m["duration_ms"], (RECORD_SECONDS + 15) * 1000)
        for kind in ("FRAME", "AUDIO", "CURSOR", "CURSOR_PIC"):
            self.assertGreater(m["records"].get(kind, 0), 0, f"no {kind} records")
        # Sound is the clock: it runs from the start to the end.
        self.assertEqual(m["first_audio_ms"], 0)
        self.assertGreaterEqual(m["last_audio_ms"], m["duration_ms"] - 128)
        # Changing pixels give more than the key frames alone.
        self.assertGreater(m["records"]["FRAME"], m["index_count"] + 10)

        self.assertIn("project", m["blocks"], "the project file is not embedded")
        items = rec.project_items(m["blocks"]["project"])
        self.assertEqual(len(items), 3, f"index items {items}: one at the start and one per F9")
        positions = [pos for _, pos in items]
        self.assertEqual(positions[0], 0)
        self.assertEqual(positions, sorted(positions))
        self.assertTrue(all(p <= m["duration_ms"] for p in positions), positions)
        self.assertGreaterEqual(positions[1], 2000, "the first F9 came after 3 s of recording")
        self.assertEqual(faults, [], "texts a user would call broken")


class NewProjectWithoutDocuments(NewProjectRecording):
    documents = False
