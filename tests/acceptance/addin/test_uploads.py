"""A teacher uploads the recording of a presentation from Impress's Quorvel
menu, clicked as a user clicks it: Upload sends it to the course content
server and gives the title and author typed in the dialog to the
presentation itself; Advanced > YouTube Upload sends it to the video site.
Both run their dialogs in the add-in and leave no working copy behind."""
import os

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from addin.impress import choose, open_impress
from addin.test_publish import talk_beside, working_copies
from upload.sites import Site
from upload.test_upload import PASSWORD, Dialog, content_site, record

TITLE, AUTHOR = "Optics, week one", "Ann Teacher"


class UploadsFromImpress(AcceptanceTest):
    def test_content_server_and_video_site(self):
        s = self.session
        media = record(s)
        site = content_site(s)
        videos = Site(s, "video")
        addin, client, frame = open_impress(s, talk_beside(media))
        model = frame.getController().getModel()

        choose(s, frame, "Quorvel", "Upload")
        d = Dialog(s, addin)
        self.assertEqual(s.text_faults(d.w), [], "texts a user would call broken")
        s.screenshot("upload-dialog")
        d.type_into("Title", TITLE)
        d.type_into("Author", AUTHOR)
        d.log_in(site.host, "teacher", PASSWORD, remember=False)
        d.logged_in()
        wait_for(d.folder_path, WAIT, "the first uploadable folder")
        s.click(d.control("Start Upload"))
        s.answer_box(addin, "OK", text_re="Finished", timeout=WAIT * 8)
        addin.gone(d.w)
        wait_for(lambda: not working_copies(s), WAIT, "the working copy to go")
        self.assertEqual(site.dump()["uploads"], 1)
        sent = os.path.join(s.root, "sent.qvm")
        with open(sent, "wb") as f:
            f.write(site.upload(1))
        self.assertEqual(probe(sent, extract=False)["core_verify"], 1)
        props = model.getDocumentProperties()
        self.assertEqual((props.Title, props.Author), (TITLE, AUTHOR))

        choose(s, frame, "Quorvel", "Advanced", "YouTube Upload")
        w = addin.window(name="YouTube Upload", timeout=WAIT * 2)
        self.assertEqual(s.text_faults(w), [], "texts a user would call broken")
        s.screenshot("ytupload-dialog")

        def type_into(name, text, role="text"):
            box = addin.control(name, role, window=w)
            s.click(box)
            s.press("a", ("Control_L",))
            s.press("BackSpace")
            s.screen.type_text(text)

        type_into("Account", "ann@example.org")
        type_into("Password", "v1deo-Pass", "password text")
        s.click(addin.control("Log in", "push button", window=w))
        addin.control("Refresh", "push button", window=w)
        s.click(addin.control("Start Upload", "push button", window=w))
        s.answer_box(addin, "OK", text_re="Upload is complete", timeout=WAIT * 8)
        addin.gone(w)
        wait_for(lambda: not working_copies(s), WAIT, "the working copy to go")
        self.assertEqual(videos.dump()["uploads"], 1)
