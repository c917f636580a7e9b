"""A course's page plays its recording in a browser: a 10 s recording made
with the recorder (moving content, the pointer, the sine microphone, three
index items) published as the project's page with the recording beside it
as "media.zq", served by lighttpd and opened in Chromium.  The page plays
with its clock, pictures that match the desktop decoder's, sound, chapters
and byte-range reads only; a damaged recording shows the page's message; a
locked one asks for its password.  The recorder's Web Preview entry shows
the page through zqPreviewer, whose opener hands the address to the test's
browser."""
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.web import WebServer

from export.recording import ANIMATION, working_folder
from export.test_mp4_export import stand_in_opener
from recorder import bar as rec

HERE = os.path.dirname(os.path.abspath(__file__))
UNLOCK_CONSTANT = 0x5D3A91C7


def lock_digest(password):
    h = 2166136261
    for c in password.encode("utf-8"):
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    return h % UNLOCK_CONSTANT


def player_xml(project_zqp):
    """project.xml as the page reads it: the project file with its project
    level lifted to the root, and the recorded cursor shapes asked for."""
    root = ET.fromstring(project_zqp.decode("utf-8"))
    project = root.find("project")
    if project is not None:
        at = list(root).index(project)
        for i, child in enumerate(list(project)):
            root.insert(at + i, child)
        root.remove(project)
    configure = root.find("configure")
    if configure is None:
        configure = ET.SubElement(root, "configure")
    for name, value in (("showcursor", "1"), ("realcursor", "1")):
        node = configure.find(name)
        if node is None:
            node = ET.SubElement(configure, name)
        node.text = value
    return ET.tostring(root, encoding="utf-8", xml_declaration=True)


def publish(session, media, name, change=None):
    """The project folder as published: the working folder, the program
    folder's page template and page scripts, project.xml and the media."""
    bin_dir = os.environ["BRV_BIN_DIR"]
    folder = os.path.join(session.root, "site", name)
    shutil.copytree(working_folder_once(session, media), folder)
    for part in ("template/default", "encfiles"):
        shutil.copytree(os.path.join(bin_dir, part), folder, dirs_exist_ok=True)
    with open(os.path.join(folder, "project.zqp"), "rb") as f:
        xml = player_xml(f.read())
    with open(os.path.join(folder, "project.xml"), "wb") as f:
        f.write(xml)
    target = os.path.join(folder, "media.zq")
    shutil.copyfile(media, target)
    if change:
        with open(target, "r+b") as f:
            change(f)
    return folder


_working = {}


def working_folder_once(session, media):
    if media not in _working:
        _working[media] = working_folder(session, media)
    return _working[media]


def site_page(folder):
    """The program folder's page and scripts in a folder, with the new
    project's settings as its project.xml."""
    bin_dir = os.environ["BRV_BIN_DIR"]
    for part in ("template/default", "encfiles"):
        shutil.copytree(os.path.join(bin_dir, part), folder, dirs_exist_ok=True)
    with open(os.path.join(bin_dir, "default.zqp"), "rb") as f:
        with open(os.path.join(folder, "project.xml"), "wb") as out:
            out.write(player_xml(f.read()))


def split(folder, media):
    """The split form of a published folder: "0.bin" with the header, the
    index entries past 200 and the embedded files, then "k.bin" with the
    records of index entry k's interval; the program folder's player files
    of that form as "zqc.js" and "outline.html"; no "media.zq"."""
    with open(media, "rb") as f:
        data = f.read()
    end_of_data, count = struct.unpack_from("<Qi", data, 12)
    offsets = []
    for i in range(count):
        at = 96 + i * 20 if i < 200 else end_of_data + (i - 200) * 20
        offsets.append(struct.unpack_from("<I", data, at + 4)[0])
    with open(os.path.join(folder, "0.bin"), "wb") as f:
        f.write(data[:4096] + data[end_of_data:])
    for k, start in enumerate(offsets, 1):
        stop = offsets[k] if k < len(offsets) else end_of_data
        with open(os.path.join(folder, f"{k}.bin"), "wb") as f:
            f.write(data[start:stop])
    os.remove(os.path.join(folder, "media.zq"))
    bin_dir = os.environ["BRV_BIN_DIR"]
    shutil.copyfile(os.path.join(bin_dir, "zqctrl_bin.js"), os.path.join(folder, "zqc.js"))
    shutil.copyfile(os.path.join(bin_dir, "outline_bin.html"), os.path.join(folder, "outline.html"))
    return len(offsets)


def requests_of(log_path, folder):
    """(path, status) of each request for a file of the folder."""
    out = []
    with open(log_path) as f:
        for line in f:
            m = re.match(r'"GET (\S+) [^"]*" (\d+)', line.strip())
            if m and m.group(1).startswith(f"/{folder}/"):
                out.append((m.group(1), int(m.group(2))))
    return out


def web_server(session, name="lighttpd"):
    """lighttpd over the session's "site" folder, logging each request's
    line, status and Range header."""
    log = os.path.join(session.out, name + "-access.log")
    web = WebServer(session, os.path.join(session.root, "site"), name=name, extra_lines=[
        'server.modules += ("mod_accesslog")', f'accesslog.filename = "{log}"',
        'accesslog.format = "\\"%r\\" %s \\"%{Range}i\\""',
        'mimetype.assign += (".wasm" => "application/wasm", ".xml" => "application/xml", '
        '".gif" => "image/gif")'])
    return web, log


def page_check(session, *args):
    r = subprocess.run(["node", os.path.join(HERE, "page_check.js"), *args], capture_output=True, text=True,
                       timeout=300, cwd=HERE)
    if r.returncode != 0:
        raise AssertionError(f"page_check {args[0]}: {r.stderr}")
    seen = json.loads(r.stdout)
    print(f"page {args[0]}: {json.dumps(seen)}")
    return seen


def previewers(media):
    """The pids of the previewers serving this media file."""
    out = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].endswith(b"zqPreviewer") and media.encode() in argv:
            out.append(int(pid))
    return out


def media_requests(log_path):
    """(range header, status) of each request for the media in the access log."""
    out = []
    with open(log_path) as f:
        for line in f:
            m = re.match(r'"GET (\S+) [^"]*" (\d+) "([^"]*)"', line.strip())
            if m and m.group(1).endswith("/media.zq"):
                out.append((m.group(3), int(m.group(2))))
    return out


class WebPage(AcceptanceTest):
    def record(self):
        s = self.session
        self.opened = stand_in_opener(s)
        s.start_animation(*ANIMATION)
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        media = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, 3, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, recorder, b, 6, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, recorder, b, 10, rec.wiggle_pointer(s, ANIMATION))
        rec.stop_recording(s, recorder, b)
        self.web_preview(recorder, b, media)
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
        return media

    def web_preview(self, recorder, bar, media):
        """Web Preview from the bar's menu: the page at the previewer's own
        loopback address plays the recording just made."""
        s = self.session
        menu = rec.open_menu(s, recorder, bar)
        rec.choose(s, recorder, menu, "Web Preview")
        wait_for(lambda: os.path.exists(self.opened), WAIT, "the previewer to open the page")
        url = open(self.opened).read().split()[0]
        self.assertRegex(url, r"^http://127\.0\.0\.1:\d+/[0-9a-f]{32}/index\.html\?zqpreview$")
        port = int(re.match(r"^http://127\.0\.0\.1:(\d+)/", url).group(1))
        # A browser's pre-connect: a connection that never sends a request
        # stays open all through the page's visit.
        idle = socket.create_connection(("127.0.0.1", port))
        try:
            started = time.monotonic()
            seen = page_check(s, "preview", url, s.out)
            self.assertLess(time.monotonic() - started, 30, "the page was held up by the idle connection")
            # Without the page's token nothing of the folder is served.
            bare = urllib.request.Request(f"http://127.0.0.1:{port}/index.html")
            with self.assertRaises(urllib.error.HTTPError) as refused:
                urllib.request.urlopen(bare, timeout=10)
            self.assertEqual(refused.exception.code, 404)
            # The browser has closed the page: the previewer ends by itself.
            wait_for(lambda: not previewers(media), WAIT, "the previewer to end after its page has gone")
        finally:
            idle.close()
            for pid in previewers(media):
                os.kill(pid, 15)
        self.assertEqual(seen["errors"], [])
        self.assertTrue(seen.get("played"), seen)
        self.assertEqual(len(seen["chapterMenu"]), 3, seen["chapterMenu"])
        self.assertGreater(seen["energy"], 1e-3, "no sound in the preview")

    def test_page_plays_the_recording(self):
        s = self.session
        media = self.record()
        facts = probe(media)
        items = rec.project_items(facts["blocks"]["project"])
        self.assertEqual(len(items), 3, f"the recording's index: {items}")
        with open(media, "rb") as f:
            header = f.read(64)
        duration = struct.unpack_from("<I", header, 8)[0]

        publish(s, media, "course")

        def damage(f):
            # The first record's head: a screen record shorter than its head.
            f.seek(4096)
            f.write(bytes([0xFF, 3, 0, 0, 0, 0, 0, 0, 0]))
        publish(s, media, "damaged", damage)

        def not_a_recording(f):
            f.truncate(0)
            f.write(b"<html><body>moved</body></html>\n")
        publish(s, media, "not-media", not_a_recording)

        def lock(f):
            f.seek(56)
            f.write(struct.pack("<I", (duration + lock_digest("Quorvel-7")) & 0xFFFFFFFF))
        publish(s, media, "locked", lock)

        pieces = split(publish(s, media, "split"), media)
        web, log = web_server(s)

        seen = page_check(s, "play", web.url("/course/index.html"), s.out, os.environ["BRV_FRAME_AT"], media)
        self.assertEqual(seen["errors"], [])
        self.assertEqual(seen["duration"], duration)
        self.assertTrue(seen["time"].endswith("/ 0:%02d" % (duration // 1000)), seen["time"])
        self.assertGreater(seen["clockRate"], 0.9, "the page's clock runs slow")
        self.assertLess(seen["clockRate"], 1.1, "the page's clock runs fast")
        for picture, at in zip(seen["pictures"], (1000, 3000, 5000)):
            self.assertGreaterEqual(picture["shownAt"], at)
            self.assertIsNotNone(picture["psnr"], f"the canvas {picture['size']} is not the recording's size")
            self.assertGreater(picture["psnr"], 35, f"the picture at {picture['shownAt']} ms")
        for e in seen["playingEnergy"]:
            self.assertGreater(e, 1e-3, "no sound while playing")
        self.assertLess(seen["pausedEnergy"], 1e-6, "sound while paused")
        self.assertEqual([re.sub(r" \(\d+:\d\d\)$", "", t) for t in seen["chapterMenu"]], [t for t, _ in items])
        self.assertEqual(seen["chapterValues"], [p for _, p in items])
        self.assertEqual(seen["chapterPicture"]["shownAt"], items[2][1])
        self.assertGreater(seen["chapterPicture"]["psnr"], 35, "the picture at the third chapter")
        self.assertEqual(seen["arrowRight"], 5000)
        self.assertTrue(seen["spacePlays"] and seen["spacePauses"], seen)
        self.assertEqual(seen["fullScreen"], "player")

        requests = wait_for(lambda: media_requests(log) or None, WAIT, "lighttpd to log the page's reads")
        for range_header, status in requests:
            self.assertRegex(range_header, r"^bytes=\d+-\d+$", "a read of the recording without a range")
            self.assertEqual(status, 206)

        # The split form: the ordinary page and the outline page read the
        # pieces, no byte ranges.
        for page in ("index.html", "outline.html"):
            seen = page_check(s, "preview", web.url("/split/" + page), s.out)
            self.assertEqual(seen["errors"], [])
            self.assertTrue(seen.get("played"), seen)
            self.assertEqual(len(seen["chapterMenu"]), 3, seen["chapterMenu"])
            self.assertGreater(seen["energy"], 1e-3, "no sound from the split form")
        def split_reads():
            r = requests_of(log, "split")
            return r if ("/split/0.bin", 200) in r and ("/split/1.bin", 200) in r else None
        read = wait_for(split_reads, WAIT, "lighttpd to log the split form's reads")
        self.assertFalse([r for r in read if r[0].endswith(".bin") and r[1] != 200], read)
        self.assertLessEqual({p for p, _ in read if p.endswith(".bin")},
                             {f"/split/{k}.bin" for k in range(pieces + 1)})

        seen = page_check(s, "message", web.url("/damaged/index.html"), s.out)
        self.assertEqual(seen["errors"], [])
        self.assertIn("cannot be played", seen["message"])
        seen = page_check(s, "message", web.url("/not-media/index.html"), s.out)
        self.assertEqual(seen["errors"], [])
        self.assertIn("cannot be played", seen["message"])

        seen = page_check(s, "password", web.url("/locked/index.html"), s.out, "wrong")
        self.assertEqual(seen["prompt"], "Please input the password")
        self.assertEqual(seen["message"], "Wrong password! Please check your input and try again.")
        seen = page_check(s, "password", web.url("/locked/index.html"), s.out, "Quorvel-7")
        self.assertEqual(seen["message"], "")
        self.assertTrue(seen.get("played"), seen)
        self.assertEqual(seen["errors"], [])


class LongRecording(AcceptanceTest):
    def test_each_block_kind_decodes_as_on_the_desktop(self):
        s = self.session
        folder = os.path.join(s.root, "site", "kinds")
        os.makedirs(folder)
        media = os.path.join(folder, "media.zq")
        times = subprocess.run([os.environ["BRV_KINDS_RECORDING"], media], check=True, timeout=60,
                               capture_output=True, text=True).stdout.split()
        self.assertEqual(len(times), 4, "zlib, raw, JPEG and LZMA key frames")
        site_page(folder)
        web, _ = web_server(s)
        # The last first: a seek back over intervals of other kinds.  Each a
        # record after the key frame, once the cursor has moved in the
        # interval (a seek keeps the cursor where it was until it moves).
        order = [str(int(t) + 64) for t in list(reversed(times)) + [times[1]]]
        seen = page_check(s, "kinds", web.url("/kinds/index.html"), s.out, os.environ["BRV_FRAME_AT"], media,
                          ",".join(order))
        self.assertEqual(seen["errors"], [])
        for picture, t, kind in zip(seen["pictures"], order, ("LZMA", "JPEG", "raw", "zlib", "raw")):
            self.assertEqual(picture["shownAt"], int(t))
            self.assertGreater(picture["psnr"], 45, f"the {kind} key frame at {t} ms")


    def test_every_template_fits_from_a_phone_to_a_large_screen(self):
        """No sideways scroll and every control of the player on screen, at
        two phone sizes and two desktop ones, for both page templates."""
        s = self.session
        media = os.path.join(s.root, "long.zq")
        subprocess.run([os.environ["BRV_LONG_RECORDING"], media], check=True, timeout=60)
        bin_dir = os.environ["BRV_BIN_DIR"]
        for template in ("default", "outline"):
            folder = os.path.join(s.root, "site", template)
            os.makedirs(folder)
            site_page(folder)
            shutil.copyfile(os.path.join(bin_dir, "template", template, "index.html"),
                            os.path.join(folder, "index.html"))
            shutil.copyfile(media, os.path.join(folder, "media.zq"))
        web, _ = web_server(s)
        for template in ("default", "outline"):
            seen = page_check(s, "layout", web.url(f"/{template}/index.html"), s.out, "layout-" + template)
            self.assertEqual(seen["errors"], [])
            self.assertEqual(len(seen["sizes"]), 4)
            for size in seen["sizes"]:
                at = f"{template} at {size['width']}x{size['height']}"
                self.assertLessEqual(size["scrollWidth"], size["clientWidth"], f"{at}: the page scrolls sideways")
                for label, box in size["controls"].items():
                    self.assertIsNotNone(box, f"{at}: no {label} control")
                    left, top, right, bottom = box
                    self.assertGreater(right - left, 0, f"{at}: {label} has no width")
                    self.assertGreaterEqual(left, 0, f"{at}: {label} starts off screen: {box}")
                    self.assertLessEqual(right, size["innerWidth"], f"{at}: {label} ends off screen: {box}")
                    self.assertGreaterEqual(top, 0, f"{at}: {label} is above the screen: {box}")
                    self.assertLessEqual(bottom, size["innerHeight"], f"{at}: {label} is below the screen: {box}")

    def test_going_back_reads_nothing_again(self):
        s = self.session
        media = os.path.join(s.root, "long.zq")
        subprocess.run([os.environ["BRV_LONG_RECORDING"], media], check=True, timeout=60)
        folder = os.path.join(s.root, "site", "back")
        os.makedirs(folder)
        site_page(folder)
        shutil.move(media, os.path.join(folder, "media.zq"))
        web, _ = web_server(s)
        seen = page_check(s, "back", web.url("/back/index.html"), s.out)
        self.assertEqual(seen["errors"], [])
        start, middle, back, middle_again, back_again = seen["fetched"]
        self.assertGreater(middle, start, "the seek read nothing")
        self.assertEqual(back, middle, "going back to the start read the start again")
        self.assertEqual(middle_again, middle, "going back to the middle read it again")
        self.assertEqual(back_again, middle)

    def test_a_picture_the_file_cannot_hold_is_refused_in_little_memory(self):
        """A file of a few kilobytes whose header claims 8192 x 8192: the page
        says it cannot be played, and its module stays small."""
        s = self.session
        folder = os.path.join(s.root, "site", "huge")
        os.makedirs(folder)
        site_page(folder)
        size = 6 * 1024
        header = struct.pack("<HHHHIQi", 0x0800, 24, 8192, 8192, 1000, size, 0).ljust(4096, b"\0")
        delimiter = b"\0" + struct.pack("<I", 0xFFFFFF00)
        with open(os.path.join(folder, "media.zq"), "wb") as f:
            f.write(header + b"\0" * (size - 4096 - len(delimiter)) + delimiter)
        web, _ = web_server(s)
        seen = page_check(s, "message", web.url("/huge/index.html"), s.out)
        self.assertEqual(seen["errors"], [])
        self.assertIn("cannot be played", seen["message"])
        self.assertLess(seen["heap"], 500 * 1024 * 1024, "the module grew for the claim")

    def test_a_seek_reads_little_of_a_long_recording(self):
        s = self.session
        media = os.path.join(s.root, "long.zq")
        subprocess.run([os.environ["BRV_LONG_RECORDING"], media], check=True, timeout=60)
        folder = os.path.join(s.root, "site", "long")
        os.makedirs(folder)
        site_page(folder)
        shutil.move(media, os.path.join(folder, "media.zq"))
        web, log = web_server(s)

        seen = page_check(s, "seek", web.url("/long/index.html"), s.out)
        self.assertEqual(seen["errors"], [])
        self.assertEqual(seen["duration"], 300 * 2048)
        self.assertEqual(seen["time"], "5:07 / 10:14")
        self.assertEqual(seen["size"], os.path.getsize(os.path.join(folder, "media.zq")))
        self.assertLess(seen["fetched"], seen["size"] / 4, "the seek read too much of the recording")
        # lighttpd writes its log in bursts.
        requests = wait_for(lambda: (lambda r: r if len(r) >= 3 else None)(media_requests(log)), WAIT,
                            "lighttpd to log the header, overflow index and interval reads")
        for range_header, status in requests:
            self.assertRegex(range_header, r"^bytes=\d+-\d+$")
            self.assertEqual(status, 206)
