"""A new user's first recording in Impress on a 1920x1080 screen: every
question the recording start asks (the older project's upgrade, the capture
resolution, the volume) comes while Impress's window is in front, before
the full-screen show starts; once answered, the show is recorded.  A show
that Impress starts by itself (auto recording) asks under the show: the
question stays above it when the presenter clicks the show."""
import os
import time

import pyatspi

from harness import WAIT, AcceptanceTest, Session, wait_for
from harness.media import probe

from addin.impress import open_impress, write_presentation
from addin.recording import wait_recording, write_setting
from recorder import bar as rec


class FullHdScreen(AcceptanceTest):
    """A fresh account on a 1920x1080 screen (no scenario of its own)."""

    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"), screen_size="1920x1080")
        self.addCleanup(self._finish)


class FirstRecording(FullHdScreen):
    def click_record(self, client, frame):
        frame.getContainerWindow().toFront()
        x, y, w, h = wait_for(lambda: client.toolbar_button_on_screen(frame, "Quorvel Record"), WAIT,
                              "the Record button")
        self.session.screen.click(x + w // 2, y + h // 2)

    def test_questions_come_before_the_show(self):
        s = self.session
        folder = os.path.join(s.home, "Talks")
        os.makedirs(folder)
        talk = os.path.join(folder, "first.odp")
        write_presentation(talk, ["Intro", "Method"])
        # An older edition's project of the same name beside it.
        older = os.path.join(folder, "first.zqp")
        os.makedirs(older)
        for name in ("project.zqp", "media.zq"):
            open(os.path.join(older, name), "wb").write(b"old")
        addin, client, frame = open_impress(s, talk)

        # The upgrade question comes first; No records nothing.
        self.click_record(client, frame)
        texts = s.answer_box(addin, "No", timeout=WAIT * 2)
        self.assertFalse(client.show_running(frame), "the show started behind the upgrade question")
        self.assertTrue(texts, "the upgrade question has no text")
        time.sleep(1)
        self.assertFalse(client.show_running(frame))
        self.assertEqual([w for w in addin.windows() if s.a11y.name(w) == "Volume Setting"], [])

        # Without the older project: the capture resolution, then the
        # volume, both before the show.
        for name in ("project.zqp", "media.zq"):
            os.unlink(os.path.join(older, name))
        os.rmdir(older)
        self.click_record(client, frame)
        box = addin.window(name="Capture Resolution", timeout=WAIT * 2)
        s.screenshot("capture-resolution")
        self.assertFalse(client.show_running(frame), "the show runs while the capture question waits")
        self.assertEqual(s.text_faults(box), [], "texts a user would call broken")
        s.click(addin.control("Continue", "push button", window=box))
        addin.gone(box)
        volume = addin.window(name="Volume Setting", timeout=WAIT * 2)
        self.assertFalse(client.show_running(frame), "the show runs while the volume dialog waits")
        rec_button = addin.control("Rec", "push button", window=volume)
        wait_for(lambda: rec_button.getState().contains(pyatspi.STATE_ENABLED), WAIT, "Rec to be enabled")
        s.click(rec_button)
        wait_for(lambda: client.show_running(frame), WAIT, "the slide show to start")
        wait_recording(s.env, True)
        # Nothing more is asked under the show.
        time.sleep(1)
        self.assertEqual([s.a11y.name(w) for w in addin.windows() if s.a11y.role(w) in ("alert", "dialog")], [])
        s.screenshot("recording")
        time.sleep(2)
        s.press("Right")
        time.sleep(2)
        frame.getController().getModel().getPresentation().end()
        wait_recording(s.env, False)
        project = os.path.join(folder, "first.qvm")
        wait_for(lambda: os.path.exists(project), WAIT, "the project beside the presentation")
        m = probe(project)
        self.assertEqual(m["core_verify"], 1)
        titles = [t for t, _ in rec.project_items(m["blocks"]["project"])]
        self.assertEqual(titles[:2], ["Intro", "Method"], titles)


class QuestionUnderTheShow(FullHdScreen):
    def test_a_question_under_a_running_show_stays_above_it(self):
        # "Auto recording after starting presentation": the show is Impress's
        # own, so the capture question can only come while it runs.
        s = self.session
        write_setting(s.env, "configure", "chkAutoRecord", "1")
        talk = os.path.join(s.home, "Documents", "auto.odp")
        write_presentation(talk, ["Intro", "Method"])
        addin, client, frame = open_impress(s, talk)
        frame.getController().getModel().getPresentation().start()
        wait_for(lambda: client.show_running(frame), WAIT, "the slide show to start")
        box = addin.window(name="Capture Resolution", timeout=WAIT * 2)
        # The presenter clicks the show (outside the box): the box stays on top.
        s.screen.click(60, 1000)
        time.sleep(1)
        order = stacking(s.screen)
        names = [n for _, n, _ in order]
        shows = [i for i, (_, _, full) in enumerate(order) if full]
        boxes = [i for i, n in enumerate(names) if n == "Capture Resolution"]
        s.screenshot("question-over-the-show")
        self.assertTrue(shows and boxes, order)
        self.assertGreater(boxes[-1], shows[-1], f"the question stands behind the show: {order}")
        s.click(addin.control("Continue", "push button", window=box))
        addin.gone(box)
        wait_recording(s.env, True)
        frame.getController().getModel().getPresentation().end()
        wait_recording(s.env, False)


def stacking(screen):
    """The managed windows from bottom to top: (id, name, full-screen)."""
    d = screen.d
    ids = screen.root.get_full_property(d.intern_atom("_NET_CLIENT_LIST_STACKING"), 0).value
    state, full = d.intern_atom("_NET_WM_STATE"), d.intern_atom("_NET_WM_STATE_FULLSCREEN")
    name = d.intern_atom("_NET_WM_NAME")
    out = []
    for i in ids:
        w = d.create_resource_object("window", i)
        try:
            n = w.get_full_property(name, 0)
            st = w.get_full_property(state, 0)
        except Exception:
            continue
        title = n.value.decode("utf-8", "replace") if n and isinstance(n.value, bytes) else ""
        out.append((i, title, bool(st) and full in st.value))
    return out
