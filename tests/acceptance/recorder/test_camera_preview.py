"""The camera in the recorder with the test cameras: the device dialog (from
the bar's camera button and from its menu) and the options dialog show the
camera's moving pattern in their preview; a camera pulled out while its
preview shows is told as a camera that cannot be opened, and the dialogs
stay usable; a recording with the camera on carries a webcam track that
ffmpeg decodes into the same pattern."""
import subprocess
import time

import pyatspi

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from . import bar as rec

PATTERN = "Test pattern camera"
UNPLUGS = "Test camera (unplugs)"
FAILED = "Fail to open video device"
FRAME_RATES = ("best", "high", "medium", "low")
# Where each dialog's preview box sits from its Video check box (x, y, w, h).
DEVICE_PREVIEW = (2, 28, 240, 180)
OPTIONS_PREVIEW = (0, -142, 160, 120)


def pattern_faults(pixels, w, h, step):
    """What in a picture (rows of B, G, R with `step` bytes a pixel) is not
    the test camera's pattern: blue grows to the right, green downwards, red
    stays about 96, the moving bright square aside."""
    faults, seen = [], 0
    for gy in range(1, 5):
        for gx in range(1, 5):
            x, y = gx * w // 5, gy * h // 5
            i = (y * w + x) * step
            b, g, r = pixels[i], pixels[i + 1], pixels[i + 2]
            if min(b, g, r) > 200:
                continue
            seen += 1
            if abs(r - 96) > 24 or abs(b - gx * 51) > 45 or abs(g - gy * 51) > 45:
                faults.append(f"({x},{y}) B{b} G{g} R{r}")
    if seen < 12:
        faults.append(f"only {seen} samples off the square")
    return faults


class CameraPreview(AcceptanceTest):
    def setUp(self):
        super().setUp()
        self.session.env["BRIVANTA_TEST_DEVICES"] = "1"
        # A webcam, not the DV camera a device choice would always prefer.
        self.session.env["BRIVANTA_TEST_CAMERAS"] = "pattern,unplugs"

    # --- helpers ---------------------------------------------------------
    def checked(self, acc):
        return acc.getState().contains(pyatspi.STATE_CHECKED)

    def settled(self, program, dialog, filled=None):
        """Waits for the dialog's device check to end; filled, a test on a
        combo box's name, waits first for the list the first check fills."""
        a11y = self.session.a11y
        if filled:
            wait_for(lambda: any(filled(a11y.name(c)) for c in a11y.find_all(dialog, role_="combo box")), WAIT * 2,
                     "the dialog's first device check")
        wait_for(lambda: not a11y.find(dialog, role_="label", name_re=r"(Checking|Refreshing|Initializing)"),
                 WAIT * 2, "the device check to end")

    def preview_box(self, program, dialog, offset):
        x, y, _, _ = self.session.a11y.extents(program.control("Video", "check box", window=dialog))
        return x + offset[0], y + offset[1], offset[2], offset[3]

    def pixels(self, box):
        return self.session.screen.pixels(*box)

    def expect_moving_pattern(self, program, dialog, offset, label):
        """The preview shows the pattern, and 2 s later another picture of it."""
        box = self.preview_box(program, dialog, offset)
        last = [None]

        def showing():
            last[0] = self.pixels(box)
            return not pattern_faults(last[0], box[2], box[3], 4)

        try:
            wait_for(showing, WAIT, f"the {label} preview to show the camera")
        except AssertionError:
            self.session.screenshot(f"{label}-no-pattern")
            self.fail(f"{label}: the preview is not the camera's pattern: "
                      f"{pattern_faults(last[0], box[2], box[3], 4)}")
        first = last[0]
        time.sleep(2)
        later = self.pixels(box)
        self.assertNotEqual(first, later, f"{label}: the preview stood still for 2 s")
        self.assertEqual(pattern_faults(later, box[2], box[3], 4), [], label)
        self.session.screenshot(f"{label}-preview")

    def open_device_dialog(self, program, b, road):
        s = self.session
        if road == "button":
            s.click(program.control(role="push button", desc="Camera recording", window=b))
        else:
            rec.choose(s, program, rec.open_menu(s, program, b), "Advanced", "Device")
        dialog = program.window("Device Settings")
        self.settled(program, dialog, lambda name: name in (PATTERN, UNPLUGS))
        return dialog

    def video_on(self, program, dialog):
        video = program.control("Video", "check box", window=dialog)
        if not self.checked(video):
            self.session.click(video)
            wait_for(lambda: self.checked(video), WAIT, "Video to be ticked")
            self.settled(program, dialog)

    def pick_camera(self, program, dialog, name):
        """Chooses the camera in the dialog's video list by the keyboard in
        its open list."""
        s, a11y = self.session, self.session.a11y
        combo = next(c for c in a11y.find_all(dialog, role_="combo box") if a11y.name(c) in (PATTERN, UNPLUGS))
        if a11y.name(combo) == name:
            return
        s.click(combo)
        s.press("Down" if name == UNPLUGS else "Up")
        s.press("Return")
        wait_for(lambda: a11y.find(dialog, name, "combo box"), WAIT, f"{name} to be chosen")
        self.settled(program, dialog)

    # --- the scenario ----------------------------------------------------
    def test_previews_unplugging_and_the_recorded_camera(self):
        s, a11y = self.session, self.session.a11y
        program = rec.start(s)
        b = rec.new_project(s, program)

        # The device dialog by either road, the pattern camera chosen.
        for road in ("button", "menu"):
            dialog = self.open_device_dialog(program, b, road)
            self.video_on(program, dialog)
            self.pick_camera(program, dialog, PATTERN)
            self.expect_moving_pattern(program, dialog, DEVICE_PREVIEW, f"device-{road}")
            self.assertEqual(s.text_faults(dialog), [])
            if road == "button":
                s.click(program.control("Cancel", "push button", window=dialog))
                program.gone(dialog)
        # Saved with the camera on: the options dialog opens with it.
        s.click(program.control("Save", "push button", window=dialog))
        program.gone(dialog)
        rec.choose(s, program, rec.open_menu(s, program, b), "Configure")
        options = program.window("Configure General")
        self.settled(program, options, lambda name: name in FRAME_RATES)
        self.assertTrue(self.checked(program.control("Video", "check box", window=options)),
                        "the camera saved on is not on in the options")
        self.expect_moving_pattern(program, options, OPTIONS_PREVIEW, "options")
        s.click(program.control("Cancel", "push button", window=options))
        program.gone(options)

        # A short recording with the camera: its track decodes into the pattern.
        rec.start_recording(s, program, b)
        rec.record_for(s, program, b, 3)
        rec.stop_recording(s, program, b)
        m = probe(rec.project_path(program, b))
        self.assertEqual(m["core_verify"], 1)
        self.assertEqual(m["reader_rule"], "")
        self.assertGreater(m["records"].get("VIDEO", 0), 0, "no camera key pictures")
        self.assertGreater(m["records"].get("VIDEX", 0), 5, "hardly any camera pictures")
        decoded = subprocess.run(["ffmpeg", "-v", "error", "-f", "m4v", "-i", "-", "-f", "rawvideo", "-pix_fmt",
                                  "bgr24", "-s", "160x120", "-"], input=m["camera"], capture_output=True, timeout=60)
        self.assertEqual(decoded.returncode, 0, decoded.stderr.decode(errors="replace"))
        frame = 160 * 120 * 3
        frames = [decoded.stdout[i:i + frame] for i in range(0, len(decoded.stdout) - frame + 1, frame)]
        self.assertGreater(len(frames), 10, "ffmpeg decoded hardly any camera pictures")
        self.assertEqual(pattern_faults(frames[-1], 160, 120, 3), [], "the last camera picture")
        self.assertEqual(pattern_faults(frames[len(frames) // 2], 160, 120, 3), [], "a middle camera picture")
        self.assertNotEqual(frames[-1], frames[len(frames) // 2], "the camera track stands still")

        # The camera pulled out while the device dialog shows it.
        dialog = self.open_device_dialog(program, b, "menu")
        self.video_on(program, dialog)
        self.pick_camera(program, dialog, UNPLUGS)
        box = self.preview_box(program, dialog, DEVICE_PREVIEW)
        wait_for(lambda: not pattern_faults(self.pixels(box), box[2], box[3], 4), WAIT, "the preview to show")
        wait_for(lambda: a11y.find(dialog, FAILED, "label"), WAIT, f"{FAILED!r} over the preview")
        s.screenshot("device-unplugged")
        self.assertTrue(pattern_faults(self.pixels(box), box[2], box[3], 4), "the lost camera's picture stays")
        video = program.control("Video", "check box", window=dialog)
        self.assertFalse(self.checked(video))
        self.assertEqual(s.text_faults(dialog), [])
        s.click(program.control("Save", "push button", window=dialog))
        program.gone(dialog)

        # And while the options dialog shows it: its message, then the photo.
        # Ticking Video there takes the first camera, so the recorder starts
        # again with the unplugging one alone.
        self.assertEqual(rec.exit_program(s, program, b), 0)
        s.env["BRIVANTA_TEST_CAMERAS"] = "unplugs"
        program = rec.start(s)
        b = rec.new_project(s, program)
        rec.choose(s, program, rec.open_menu(s, program, b), "Configure")
        options = program.window("Configure General")
        self.settled(program, options, lambda name: name in FRAME_RATES)
        video = program.control("Video", "check box", window=options)
        if not self.checked(video):
            s.click(video)
        box = self.preview_box(program, options, OPTIONS_PREVIEW)
        wait_for(lambda: not pattern_faults(self.pixels(box), box[2], box[3], 4), WAIT, "the options preview to show")
        s.answer_box(program, "OK", text_re=FAILED, timeout=WAIT * 2)
        wait_for(lambda: not self.checked(video), WAIT, "Video to be cleared")
        s.screenshot("options-unplugged")
        self.assertFalse(video.getState().contains(pyatspi.STATE_ENABLED), "Video stays open to a lost camera")
        self.assertTrue(pattern_faults(self.pixels(box), box[2], box[3], 4), "the photo is not back")
        s.click(program.control("Cancel", "push button", window=options))
        program.gone(options)
        rec.bar(program)
        self.assertTrue(program.running())
