"""A teacher publishes the recording just made from the bar's Publish menu:
a SCORM package that a learning-management system plays to its end (the
test's LMS page in Chromium records the runtime's calls), a zip that plays
once unpacked on a web server, and the web package without byte ranges
that plays from a server that answers no range requests."""
import http.server
import os
import subprocess
import threading
import xml.etree.ElementTree as ET
import zipfile
from functools import partial

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe
from harness.web import WebServer

from recorder import bar as rec
from web.test_web_page import page_check

HERE = os.path.dirname(os.path.abspath(__file__))
ANIMATION = (700, 120, 320, 240)
SCORM_NS = "http://www.imsproject.org/xsd/imscp_rootv1p1p2"


class PlainServer:
    """Python's file server: whole files, every Range header ignored."""

    def __init__(self, root):
        handler = partial(http.server.SimpleHTTPRequestHandler, directory=root)
        handler.log_message = lambda *a: None
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.server.server_address[1]}{path}"

    def close(self):
        self.server.shutdown()


class PublishFromTheBar(AcceptanceTest):
    def publish(self, recorder, bar, entry):
        """The Publish menu's entry; the window packs at once and is closed
        by its Close button once it says where the package is."""
        s = self.session
        menu = rec.open_menu(s, recorder, bar)
        rec.choose(s, recorder, menu, "Publish", entry)
        window = recorder.window(containing="Close", timeout=WAIT * 2)
        texts = wait_for(lambda: [t for t in s.texts(window) if t.startswith("The package is ready: ")] or None,
                         WAIT * 4, f"{entry} to be packed")
        self.assertEqual(s.text_faults(window), [])
        s.screenshot(entry.replace(" ", "_"))
        s.click(recorder.control("Close", "push button", window=window))
        recorder.gone(window)
        return texts[0][len("The package is ready: "):]

    def test_scorm_zip_and_bin_packages(self):
        s = self.session
        s.start_animation(*ANIMATION)
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        media = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, 2, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, recorder, b, 2, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, recorder, b, 2, rec.wiggle_pointer(s, ANIMATION))
        rec.stop_recording(s, recorder, b)
        before = open(media, "rb").read()
        titles = [t for t, _ in rec.project_items(probe(media)["blocks"]["project"])]
        self.assertEqual(len(titles), 3)

        # SCORM: beside the project file, a valid archive with its manifest.
        archive = self.publish(recorder, b, "SCORM package")
        self.assertEqual(archive, media + ".scorm.zip")
        subprocess.run(["unzip", "-tq", archive], check=True, capture_output=True, timeout=60)
        scorm = os.path.join(s.root, "scorm")
        zipfile.ZipFile(archive).extractall(scorm)
        manifest = ET.parse(os.path.join(scorm, "imsmanifest.xml")).getroot()
        item = manifest.find(f".//{{{SCORM_NS}}}item")
        resource = manifest.find(f".//{{{SCORM_NS}}}resource")
        self.assertEqual(item.get("identifierref"), resource.get("identifier"))
        self.assertEqual(resource.get("href"), "scormWrapper.html")
        for name in ("scormWrapper.html", "scripts/APIWrapper.js", "course/index.html", "course/media.zq"):
            self.assertTrue(os.path.isfile(os.path.join(scorm, name)), f"{name} missing from the SCORM package")
        r = subprocess.run(["node", os.path.join(HERE, "scorm_check.js"), "--package", scorm], capture_output=True,
                           text=True, timeout=300,
                           env={**s.env, "NODE_PATH": os.path.join(HERE, "..", "export", "node_modules")})
        print(r.stdout[-2000:])
        self.assertEqual(r.returncode, 0, r.stdout[-3000:] + r.stderr[-2000:])

        # Zip: unpacked on a web server, the page plays with its chapters.
        archive = self.publish(recorder, b, "Zip package")
        self.assertEqual(archive, media + ".zip")
        subprocess.run(["unzip", "-tq", archive], check=True, capture_output=True, timeout=60)
        site = os.path.join(s.root, "site")
        zipfile.ZipFile(archive).extractall(os.path.join(site, "zip"))
        web = WebServer(s, site, extra_lines=['mimetype.assign += (".wasm" => "application/wasm", '
                                              '".xml" => "application/xml")'])
        seen = page_check(s, "preview", web.url("/zip/index.html"), s.out)
        self.assertEqual(seen["errors"], [])
        self.assertTrue(seen.get("played"), seen)
        self.assertEqual(len(seen["chapterMenu"]), 3, seen["chapterMenu"])
        self.assertGreater(seen["energy"], 1e-3, "no sound from the unpacked zip")

        # The web package without byte ranges: the header piece and one
        # piece per index item, no media file; it plays from whole files.
        menu = rec.open_menu(s, recorder, b)
        rec.choose(s, recorder, menu, "Publish", "Web package without byte ranges")
        s.answer_box(recorder, "OK", text_re="Finished!", timeout=WAIT * 4)
        folder = media + ".bin"
        pieces = sorted(n for n in os.listdir(folder) if n.endswith(".bin"))
        self.assertEqual(pieces, [f"{k}.bin" for k in range(len(titles) + 1)])
        self.assertFalse(os.path.exists(os.path.join(folder, "media.zq")))
        plain = PlainServer(folder)
        try:
            seen = page_check(s, "preview", plain.url("/index.html"), s.out)
        finally:
            plain.close()
        self.assertEqual(seen["errors"], [])
        self.assertTrue(seen.get("played"), seen)
        self.assertEqual(len(seen["chapterMenu"]), 3, seen["chapterMenu"])

        self.assertEqual(open(media, "rb").read(), before, "publishing changed the recording")
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
