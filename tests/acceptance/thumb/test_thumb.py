"""The web-page thumbnail tool run as the upload runs it: hidden, with the
seven words, judged only by the picture it leaves.  Pages come from a
lighttpd on loopback; pictures are read back with ffmpeg."""
import glob
import json
import os
import socket
import subprocess
import threading
import time

from harness import AcceptanceTest
from harness.web import WebServer

USAGE = "Example: [url] [saveas] [screenWidth] [screenHeight] [thumbWidth] [thumbHeight] [waitCapture]"
PAGE_COLOUR = (48, 96, 192)
SOLID_PAGE = ("<html><head><title>Lesson</title></head><body style='margin:0;background:#3060c0'>"
              "<h1 style='color:#ffffff;margin:8px'>Lesson one</h1></body></html>")


def picture(path):
    """(width, height, RGB bytes) of a picture file, decoded by ffmpeg."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height,codec_name", "-of", "json", path],
                           capture_output=True, text=True, timeout=60, check=True)
    stream = json.loads(probe.stdout)["streams"][0]
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, timeout=60, check=True).stdout
    assert stream["codec_name"] == "mjpeg", stream
    return stream["width"], stream["height"], raw


def mean_colour(size_and_pixels, x0, y0, x1, y1):
    w, _, raw = size_and_pixels
    sums, n = [0, 0, 0], 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = (y * w + x) * 3
            for c in range(3):
                sums[c] += raw[i + c]
            n += 1
    return tuple(s / n for s in sums)


def lightest(size_and_pixels, x0, y0, x1, y1):
    """The least of R, G, B of the lightest pixel in the box."""
    w, _, raw = size_and_pixels
    return max(min(raw[(y * w + x) * 3:(y * w + x) * 3 + 3]) for y in range(y0, y1) for x in range(x0, x1))


def near(colour, want, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, want))


class SilentServer:
    """Takes connections and never answers: a resource that never loads."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]

    def close(self):
        self.sock.close()


class RawServer:
    """Answers every connection with the same bytes, then closes it."""

    def __init__(self, reply):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.reply = reply
        self.stop = False
        self.thread = threading.Thread(target=self._serve, name="raw-server")
        self.thread.start()

    def _serve(self):
        while not self.stop:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            with conn:
                try:
                    conn.settimeout(2)
                    conn.recv(65536)
                    conn.sendall(self.reply)
                except OSError:
                    pass

    def close(self):
        self.stop = True
        self.thread.join()
        self.sock.close()


class ThumbTest(AcceptanceTest):
    def setUp(self):
        super().setUp()
        self.site = os.path.join(self.session.root, "site")
        os.makedirs(self.site)
        self.pictures = os.path.join(self.session.home, "upload pictures")
        os.makedirs(self.pictures)

    def write_page(self, name, html):
        path = os.path.join(self.site, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(html)
        return path

    def run_thumb(self, *words, timeout=120):
        """Runs thumb to its end; (exit status, stderr, seconds taken)."""
        t0 = time.monotonic()
        program = self.session.start("thumb", *words)
        status = program.wait_exit(timeout)
        return status, program.stderr(), time.monotonic() - t0

    def stray_bitmaps(self):
        return glob.glob(os.path.join(self.pictures, "*.bmp*"))


class PageThumbnail(ThumbTest):
    def test_served_page_into_a_small_picture(self):
        self.write_page("my lesson.html", SOLID_PAGE)
        server = WebServer(self.session, self.site)
        out = os.path.join(self.pictures, "1.jpg")
        # Blanks in the page and the picture's path travel as commas.
        status, err, _ = self.run_thumb(server.url("/my,lesson.html"), out.replace(" ", ","),
                                        "1024", "768", "160", "120", "1000")
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "")
        shot = picture(out)
        self.assertEqual(shot[:2], (160, 120))
        # Below the heading the page is its solid colour.
        below = mean_colour(shot, 10, 40, 150, 115)
        self.assertTrue(near(below, PAGE_COLOUR), f"the picture shows {below}, the page is {PAGE_COLOUR}")
        # The heading's white letters show in the top rows, and only there.
        self.assertGreater(lightest(shot, 0, 0, 100, 12), 150, "no heading in the picture")
        self.assertLess(lightest(shot, 0, 40, 160, 120), 150, "light pixels below the heading")
        self.assertEqual(self.stray_bitmaps(), [])

    def test_picture_paths_keep_what_is_there(self):
        self.write_page("index.html", SOLID_PAGE)
        server = WebServer(self.session, self.site)
        # A bitmap of the user's own where the intermediate one would go.
        mine = os.path.join(self.pictures, "slide.bmp")
        with open(mine, "wb") as f:
            f.write(b"my own picture")
        cases = [os.path.join(self.pictures, "slide.JPG"),  # capitals: still the intermediate's name
                 os.path.join(self.pictures, "slide")]      # no ".jpg": the result stays under its name
        for out in cases:
            with self.subTest(out=out):
                status, err, _ = self.run_thumb(server.url("/index.html"), out.replace(" ", ","),
                                                "800", "600", "64", "48", "300")
                self.assertEqual(status, 0, err)
                shot = picture(out)
                self.assertEqual(shot[:2], (64, 48))
                self.assertTrue(near(mean_colour(shot, 4, 20, 60, 46), PAGE_COLOUR))
        with open(mine, "rb") as f:
            self.assertEqual(f.read(), b"my own picture")
        self.assertEqual(sorted(os.listdir(self.pictures)), ["slide", "slide.JPG", "slide.bmp"])

    def test_dialogs_and_new_windows_do_not_hold_the_capture(self):
        self.write_page("busy.html", SOLID_PAGE.replace(
            "</body>", "<script>alert('Welcome');window.open('about:blank#popup');"
                       "confirm('Stay?');</script></body>"))
        server = WebServer(self.session, self.site)
        out = os.path.join(self.pictures, "busy.jpg")
        status, err, _ = self.run_thumb(server.url("/busy.html"), out.replace(" ", ","),
                                        "800", "600", "120", "90", "500")
        self.assertEqual(status, 0, err)
        shot = picture(out)
        self.assertEqual(shot[:2], (120, 90))
        self.assertTrue(near(mean_colour(shot, 10, 40, 110, 85), PAGE_COLOUR))

    def test_local_page_shows_only_files_of_its_own_folder(self):
        # The page sits in a project folder of its own; a picture beside it
        # shows, one from outside (the user's private file) must not.
        project = os.path.join(self.session.root, "project")
        os.makedirs(os.path.join(project, "html1"))
        private = os.path.join(self.session.home, "private")
        os.makedirs(private)
        green = os.path.join(project, "html1", "inside.png")
        red = os.path.join(private, "secret.png")
        for path, colour in ((green, "0x00ff00"), (red, "0xff0000")):
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"color=c={colour}:s=400x600",
                            "-frames:v", "1", path], check=True, timeout=60)
        page = os.path.join(project, "html1", "index.html")
        with open(page, "w") as f:
            f.write("<html><body style='margin:0;background:#3060c0'>"
                    "<img src='inside.png' style='position:absolute;left:0;top:0'>"
                    f"<img src='file://{red}' style='position:absolute;left:400px;top:0'>"
                    f"<iframe src='file://{red}' style='position:absolute;left:400px;top:300px;"
                    "width:400px;height:300px;border:0'></iframe></body></html>")
        out = os.path.join(self.pictures, "local.jpg")
        status, err, _ = self.run_thumb(page, out.replace(" ", ","), "800", "600", "80", "60", "500")
        self.assertEqual(status, 0, err)
        shot = picture(out)
        left = mean_colour(shot, 2, 2, 38, 58)
        self.assertTrue(near(left, (0, 255, 0), 40), f"the folder's own picture shows as {left}")
        for where, box in (("picture", (42, 2, 78, 28)), ("frame", (42, 32, 78, 58))):
            r, g, b = mean_colour(shot, *box)
            self.assertLess(r - max(g, b), 60, f"the file from outside the folder shows in the {where}: {(r, g, b)}")


class NeverFinishingPage(ThumbTest):
    def test_ends_within_its_deadline_without_a_picture(self):
        silent = SilentServer()
        self.addCleanup(silent.close)
        self.write_page("slow.html", SOLID_PAGE.replace(
            "</body>", f"<img src='http://127.0.0.1:{silent.port}/never.png'></body>"))
        server = WebServer(self.session, self.site)
        out = os.path.join(self.pictures, "slow.jpg")
        status, err, took = self.run_thumb(server.url("/slow.html"), out.replace(" ", ","),
                                           "1024", "768", "160", "120", "2000", timeout=150)
        self.assertNotEqual(status, 0)
        self.assertIn("did not finish loading", err)
        self.assertFalse(os.path.exists(out))
        self.assertEqual(self.stray_bitmaps(), [])
        # The load bound (20 s from the navigation) plus the browser's start.
        self.assertLess(took, 80, f"thumb took {took:.0f} s")


class CommandLineAndFailedLoads(ThumbTest):
    def test_no_arguments_prints_the_usage_text(self):
        status, err, took = self.run_thumb()
        self.assertNotEqual(status, 0)
        self.assertEqual(err.strip(), USAGE)
        self.assertLess(took, 20)

    def test_words_that_cannot_give_a_picture_end_at_once(self):
        out = os.path.join(self.pictures, "x.jpg")
        cases = [
            (("http://127.0.0.1/", out, "800", "600", "160", "120"), "7 arguments"),
            (("http://127.0.0.1/", out, "800", "600", "160", "120", "0"), "waitCapture must be more than 0"),
            (("http://127.0.0.1/", out, "800", "600", "160", "wide", "2000"), "thumbHeight \"wide\""),
            (("", out, "800", "600", "160", "120", "2000"), "url"),
            (("ftp://127.0.0.1/page.html", out, "800", "600", "160", "120", "2000"), "only http and https"),
            (("/etc/../etc/hostname", out, "800", "600", "160", "120", "2000"), ".."),
        ]
        for words, message in cases:
            with self.subTest(words=words):
                status, err, took = self.run_thumb(*words)
                self.assertNotEqual(status, 0)
                self.assertIn(message, err)
                self.assertLess(took, 20)
                self.assertFalse(os.path.exists(out))

    def test_failed_loads_end_with_the_errors_text(self):
        self.write_page("index.html", SOLID_PAGE)
        web = WebServer(self.session, self.site)
        secure = WebServer(self.session, self.site, tls=True, name="lighttpd-tls")
        closed_port = SilentServer()
        closed_port.close()  # nothing listens there any more
        doubled = RawServer(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n"
                            b"Content-Type: text/html\r\n\r\nhello!")
        self.addCleanup(doubled.close)
        cases = [
            (web.url("/missing.html"),
             "OnFileDLResponse - Server error. CODE: Object not found.\nAborting Download..."),
            (f"http://127.0.0.1:{closed_port.port}/index.html",
             "NavigateError - CODE: The attempt to connect to the server failed."),
            (secure.url("/index.html"),
             "Security Problem:\nThe function is unfamiliar with the Certificate Authority that generated "
             "the server's certificate."),
            (f"http://127.0.0.1:{doubled.port}/index.html", "NavigateError - CODE: Unknown status code"),
        ]
        for n, (url, message) in enumerate(cases):
            with self.subTest(url=url):
                out = os.path.join(self.pictures, f"{n}.jpg")
                status, err, _ = self.run_thumb(url, out.replace(" ", ","), "800", "600", "160", "120", "500")
                self.assertNotEqual(status, 0)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(out))
        self.assertEqual(self.stray_bitmaps(), [])
        # A picture folder that does not exist fails the capture itself.
        missing = os.path.join(self.pictures, "no such folder", "x.jpg")
        status, err, _ = self.run_thumb(web.url("/index.html"), missing.replace(" ", ","),
                                        "800", "600", "160", "120", "300")
        self.assertNotEqual(status, 0)
        self.assertIn("Error 2 (No such file or directory) in procedure cmdsaveAsBmp_Click of Form frmMain", err)
