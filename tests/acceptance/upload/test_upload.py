"""A teacher sends a recording to the course content server with
`zqTool upload`: logs in (the server gets the digest, never the password),
picks a folder in the tree, uploads with re-compression; the server gets a
media file that verifies, the project keeps the server's ids, the link is
shown, and a second upload asks about overwriting.  The endings: a wrong
password, a cancel mid-upload and a server that goes away mid-upload leave
the project as it was and nothing behind.  No password is kept in the
clear anywhere under the account."""
import hashlib
import os
import re
import stat
import time
import xml.etree.ElementTree as ET

import pyatspi

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from export.test_mp4_export import working_folder
from recorder import bar as rec
from upload.sites import Site

PROGRAM = "zqTool"
CAPTION = "Configure / Upload Server"
PASSWORD = "Sesame-42"
ANIMATION = (700, 120, 320, 240)


def record(session, seconds=5, animation=ANIMATION):
    """A recording made by the recorder from the fresh account."""
    moving = session.start_animation(*animation)
    recorder = rec.start(session)
    b = rec.new_project(session, recorder)
    media = rec.project_path(recorder, b)
    rec.start_recording(session, recorder, b)
    rec.record_for(session, recorder, b, seconds, rec.wiggle_pointer(session, animation))
    rec.stop_recording(session, recorder, b)
    if rec.exit_program(session, recorder, b) != 0:
        raise AssertionError("the recorder did not end cleanly")
    moving.kill()
    return media


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def digest(password):
    return hashlib.md5(hashlib.md5(password.encode()).hexdigest().encode()).hexdigest()


def content_site(session, tls=False):
    site = Site(session, "content", tls=tls)
    site.ask(f"account teacher {PASSWORD} 1")
    return site


def server_ids(folder):
    root = ET.parse(os.path.join(folder, "project.zqp")).getroot()
    server = root.find("./project/norvinfo/server")
    if server is None:
        server = root.find("./norvinfo/server")
    if server is None:
        return None
    return tuple((server.findtext(k) or "").strip() for k in ("url", "folderID", "contentID"))


def files_under(folder):
    found = set()
    for base, dirs, names in os.walk(folder):
        for n in names + dirs:
            found.add(os.path.relpath(os.path.join(base, n), folder))
    return found


class Dialog:
    """The upload dialog as the user sees it."""

    def __init__(self, session, tool):
        self.s, self.tool = session, tool
        self.w = tool.window(name=CAPTION, timeout=WAIT * 2)

    def control(self, name, role="push button"):
        return self.tool.control(name, role, window=self.w)

    def type_into(self, name, text):
        box = self.control(name, "password text" if name == "Password" else "text")
        self.s.click(box)
        self.s.press("a", ("Control_L",))
        self.s.press("BackSpace")
        self.s.screen.type_text(text)
        wait_for(lambda: self.s.a11y.name(box) is not None, WAIT, f"the {name} box")

    def log_in(self, host, account, password, remember):
        self.type_into("Server", host)
        self.type_into("Account", account)
        self.type_into("Password", password)
        box = self.control("Remember account and password", "check box")
        if checked(box) != remember:
            self.s.click(box)
        self.s.click(self.control("Log In"))

    def logged_in(self):
        return wait_for(lambda: self.s.a11y.find(self.w, "Refresh", "push button"), WAIT * 2, "the login")

    def folder_path(self):
        labels = [self.s.a11y.name(l) for l in self.s.a11y.find_all(self.w, role_="label")]
        return next((t for t in labels if t.startswith("Lectures/") or t == "Drafts"), None)

    def choose_folder(self, *path):
        self.s.click(self.control("Choose folder"))
        for name in path:
            item = wait_for(lambda: next((a for a in self.s.a11y.walk(self.w) if self.s.a11y.name(a) == name
                                          and self.s.a11y.role(a) in ("tree item", "table cell", "list item")),
                                         None), WAIT, f"the folder {name!r} in the tree")
            self.s.click(item)
        return wait_for(lambda: self.folder_path() == "/".join(path) and self.folder_path(), WAIT,
                        f"the folder path to read {'/'.join(path)!r}")

    def compress(self, on):
        box = self.control("Compress the project before uploading", "check box")
        if checked(box) != on:
            self.s.click(box)
        wait_for(lambda: checked(box) == on, WAIT, "the compress box")


class ContentServerUpload(AcceptanceTest):
    def test_login_folder_compress_upload_link_and_overwrite(self):
        s = self.session
        media = record(s)
        folder = working_folder(s, media)
        original = open(media, "rb").read()
        # Shared with the group only: the re-compressed recording keeps that.
        os.chmod(media, 0o640)
        site = content_site(s)

        tool = s.start(PROGRAM, "upload", folder, media)
        d = Dialog(s, tool)
        self.assertEqual(s.text_faults(d.w), [], "texts a user would call broken")
        s.screenshot("upload-dialog")
        d.log_in(site.host, "teacher", PASSWORD, remember=True)
        d.logged_in()
        self.assertEqual(wait_for(d.folder_path, WAIT, "the first uploadable folder"), "Lectures/Week 1")
        d.choose_folder("Lectures", "Week 2")
        s.screenshot("folder-chosen")
        d.compress(True)
        s.click(d.control("Start Upload"))
        texts = s.answer_box(tool, "OK", text_re="Finished", timeout=WAIT * 8)
        self.assertIn("http://127.0.0.1/course/view?id=100", texts, f"the link is not shown: {texts}")
        self.assertEqual(tool.wait_exit(), 0)

        counts = site.dump()
        self.assertEqual(counts["uploads"], 1)
        self.assertEqual(counts["plain"], 0, "the password went to the server in the clear")
        requests = site.requests()
        self.assertTrue(requests)
        self.assertTrue(all(r["form"].get("password") == digest(PASSWORD) for r in requests),
                        "every request carries the digest")
        version = [r for r in requests if r["path"] == "/norv/getVersion/"]
        self.assertEqual([r["form"]["folderID"] for r in version], ["14"])
        # What went up is a whole, re-compressed recording of the same length.
        sent = os.path.join(s.root, "sent.qvm")
        with open(sent, "wb") as f:
            f.write(site.upload(1))
        facts, before = probe(sent, extract=False), probe(media, extract=False)
        self.assertEqual(facts["core_verify"], 1)
        self.assertNotEqual(site.upload(1), original, "the recording was not re-compressed")
        self.assertEqual(oct(stat.S_IMODE(os.stat(media).st_mode)), oct(0o640), "the compression changed the permissions")
        self.assertLess(abs(facts["duration_ms"] - before["duration_ms"]), 100)
        self.assertEqual(server_ids(folder), (site.host, "14", "100"))
        self.assertFalse(os.path.exists(os.path.join(folder, "norvfile.zip")))

        # Again: the remembered login, the stored folder, and the question.
        site.ask("overwrite 1")
        as_it_is = open(media, "rb").read()
        tool = s.start(PROGRAM, "upload", folder, media)
        d = Dialog(s, tool)
        d.logged_in()
        self.assertEqual(wait_for(d.folder_path, WAIT, "the stored folder"), "Lectures/Week 2")
        d.compress(False)
        s.click(d.control("Start Upload"))
        texts = s.answer_box(tool, "Yes", text_re="uploaded to this folder before", timeout=WAIT * 2)
        s.screenshot("overwrite-answered")
        s.answer_box(tool, "OK", text_re="Finished", timeout=WAIT * 4)
        self.assertEqual(tool.wait_exit(), 0)
        counts = site.dump()
        self.assertEqual(counts["uploads"], 2)
        blocks = [r for r in site.requests() if r["path"] == "/norv/putFile/"]
        self.assertEqual(blocks[-1]["form"]["contentID"], "100", "Yes replaces the content the server holds")
        self.assertEqual(site.upload(2), as_it_is, "the second upload is the recording as it is")
        self.assertEqual(server_ids(folder), (site.host, "14", "100"))

        # No password in the clear anywhere under the account.
        for base, _, names in os.walk(s.home):
            for n in names:
                p = os.path.join(base, n)
                if os.path.isfile(p) and not os.path.islink(p):
                    with open(p, "rb") as f:
                        self.assertNotIn(PASSWORD.encode(), f.read(), f"the password in the clear in {p}")


class ContentServerEndings(AcceptanceTest):
    def test_wrong_password_cancel_and_server_gone(self):
        s = self.session
        # Large enough for more than one block, so that a cancel and a
        # server going away come while the upload runs.
        media = record(s, seconds=7, animation=(400, 40, 870, 670))
        print(f"recording: {os.path.getsize(media)} bytes")
        folder = working_folder(s, media)
        zqp = open(os.path.join(folder, "project.zqp"), "rb").read()
        recording = open(media, "rb").read()
        tmp = s.env["TMPDIR"]
        site = content_site(s)
        site.ask("hold")

        # A wrong password: refused, still logged out, then the right one.
        tool = s.start(PROGRAM, "upload", folder, media)
        d = Dialog(s, tool)
        d.log_in(site.host, "teacher", "not-the-password", remember=False)
        texts = s.answer_box(tool, "OK", text_re="password is wrong")
        self.assertIn("The account or the password is wrong.", texts)
        self.assertIsNotNone(d.control("Log In"))
        self.assertFalse(enabled(d.control("Start Upload")))
        d.type_into("Password", PASSWORD)
        s.click(d.control("Log In"))
        d.logged_in()

        # A cancel while a block is on its way.
        temp_before = files_under(tmp)
        d.compress(False)
        s.click(d.control("Start Upload"))
        wait_for(lambda: site.held() > 0, WAIT * 2, "a block on its way to the server")
        s.screenshot("uploading")
        cancel = d.control("Cancel")
        s.click(cancel)
        # The dialog takes the cancel (its button greys while the control's
        # worker ends, or the box says so); then the server reads on.
        wait_for(lambda: not enabled(cancel) or any(s.a11y.role(w) == "alert" for w in tool.windows()), WAIT,
                 "the cancel to be taken")
        site.ask("release")
        s.answer_box(tool, "OK", text_re="Upload canceled", timeout=WAIT * 2)
        self.assertEqual(tool.wait_exit(WAIT * 2), 0)
        counts = site.dump()
        self.assertEqual(counts["uploads"], 0)
        self.assertEqual(counts["cancelled"], 1)
        self.assertEqual(open(os.path.join(folder, "project.zqp"), "rb").read(), zqp)
        self.assertEqual(open(media, "rb").read(), recording)
        self.assertFalse(os.path.exists(os.path.join(folder, "norvfile.zip")))
        self.assertEqual(files_under(tmp) - temp_before, set(), "left in the temporary folder")

        # The server goes away in the middle of a block.
        # Over TLS, as a deployment's server would run.
        gone = content_site(s, tls=True)
        gone.ask("hold")
        tool = s.start(PROGRAM, "upload", folder, media)
        d = Dialog(s, tool)
        d.log_in(gone.url, "teacher", PASSWORD, remember=False)
        d.logged_in()
        d.compress(False)
        s.click(d.control("Start Upload"))
        wait_for(lambda: gone.held() > 0, WAIT * 2, "a block on its way to the server")
        gone.stop()
        texts = s.answer_box(tool, "OK", timeout=WAIT * 5)
        print(f"server gone: {texts}")
        self.assertFalse(any("Finished" in t for t in texts), texts)
        self.assertTrue(any(re.search("did not answer|broke off|cannot be reached", t) for t in texts),
                        f"the box does not say what happened: {texts}")
        s.screenshot("server-gone-answered")
        # The dialog ends the job; it closes or offers the upload again.
        def settled():
            if not tool.running():
                return "ended"
            for w in tool.windows():
                if s.a11y.role(w) == "alert":
                    return None
            return "open" if s.a11y.find(d.w, "Start Upload", "push button") else None
        if wait_for(settled, WAIT, "the dialog to settle") == "open":
            s.click(d.control("Exit"))
        self.assertEqual(tool.wait_exit(WAIT * 2), 0)
        self.assertEqual(open(os.path.join(folder, "project.zqp"), "rb").read(), zqp)
        self.assertEqual(open(media, "rb").read(), recording)
        self.assertFalse(os.path.exists(os.path.join(folder, "norvfile.zip")))
        self.assertEqual(files_under(tmp) - temp_before, set(), "left in the temporary folder")


class ContentServerWaits(AcceptanceTest):
    def test_failed_refresh_keeps_the_folder_and_cancel_ends_the_wait(self):
        s = self.session
        media = record(s)
        folder = working_folder(s, media)
        zqp = open(os.path.join(folder, "project.zqp"), "rb").read()
        recording = open(media, "rb").read()
        site = content_site(s)

        tool = s.start(PROGRAM, "upload", folder, media)
        d = Dialog(s, tool)
        d.log_in(site.host, "teacher", PASSWORD, remember=False)
        d.logged_in()
        d.choose_folder("Lectures", "Week 2")

        # A refresh the server refuses: the folder chosen stays shown, and
        # Start Upload is enabled only while a folder is.
        site.ask("account teacher Changed-7 1")
        s.click(d.control("Refresh"))
        s.answer_box(tool, "OK", text_re="password is wrong")
        wait_for(lambda: enabled(d.control("Refresh")), WAIT, "the refresh to end")
        s.screenshot("refresh-failed")
        self.assertEqual(d.folder_path(), "Lectures/Week 2", "the folder box after a failed refresh")
        self.assertTrue(enabled(d.control("Start Upload")))

        # Cancel while the server has not answered the first question yet
        # ends the wait at once, and says so.
        site.ask(f"account teacher {PASSWORD} 1")
        site.ask("hold version")
        d.compress(False)
        s.click(d.control("Start Upload"))
        wait_for(lambda: site.held() > 0, WAIT, "the version query at the server")
        s.click(d.control("Cancel"))
        clicked = time.monotonic()
        texts = s.answer_box(tool, "OK", text_re="Upload canceled", timeout=WAIT)
        self.assertLess(time.monotonic() - clicked, 8, f"the cancel waited for the server: {texts}")
        self.assertFalse(any("server" in t.lower() and "cancel" not in t.lower() for t in texts), texts)
        site.ask("release")
        self.assertEqual(tool.wait_exit(WAIT * 2), 0)
        counts = site.dump()
        self.assertEqual(counts["uploads"], 0)
        self.assertEqual([r["path"] for r in site.requests()].count("/norv/putFile/"), 0)
        self.assertEqual(open(os.path.join(folder, "project.zqp"), "rb").read(), zqp)
        self.assertEqual(open(media, "rb").read(), recording)
