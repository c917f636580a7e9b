"""What every export scenario starts from: a recording with three index
items made by the recorder, and the working folder the recorder extracts
from it when it opens the project."""
import os
import subprocess
import xml.etree.ElementTree as ET

from harness.media import probe

from recorder import bar as rec

ANIMATION = (700, 120, 320, 240)


def record_three_items(test, seconds=(3, 6, 10)):
    """Records with F9 at the first two marks; returns (media path, probe
    facts, [(title, ms)] of the index)."""
    s = test.session
    s.start_animation(*ANIMATION)
    recorder = rec.start(s)
    b = rec.new_project(s, recorder)
    media = rec.project_path(recorder, b)
    rec.start_recording(s, recorder, b)
    for i, mark in enumerate(seconds):
        rec.record_for(s, recorder, b, mark, rec.wiggle_pointer(s, ANIMATION))
        if i < len(seconds) - 1:
            s.press("F9")
    rec.stop_recording(s, recorder, b)
    test.assertEqual(rec.exit_program(s, recorder, b), 0)
    facts = probe(media)
    items = rec.project_items(facts["blocks"]["project"])
    test.assertEqual(len(items), 3, f"the recording's index: {items}")
    return media, facts, items


def working_folder(session, media):
    """The project folder the recorder works in, extracted from the
    recording as the recorder does when it opens a project."""
    folder = os.path.join(session.root, "work")
    os.makedirs(os.path.join(folder, "icons"))
    blocks = probe(media)["blocks"]
    with open(os.path.join(folder, "project.zqp"), "wb") as f:
        f.write(blocks["project"])
    photo = ET.fromstring(blocks["project"].decode("utf-8")).findtext(".//photo") or "photo.gif"
    for name, key in (("icons/cursor.gif", "cursor"), (photo, "photo"), ("inteIndex.txt", "points")):
        if key in blocks:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(blocks[key])
    return folder


def ffprobe(*args):
    r = subprocess.run(["ffprobe", "-v", "error", *args], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise AssertionError(f"ffprobe {args} failed: {r.stderr}")
    return r.stdout


def decoded_picture(media, ms, out):
    """The frame decoder's picture of the recording at ms, as a PPM file;
    returns (width, height, pixel bytes)."""
    subprocess.run([os.environ["BRV_FIRST_FRAME"], media, out, str(ms)], check=True, timeout=120,
                   env={**os.environ, "BRV_BIN_DIR": os.environ["BRV_BIN_DIR"]})
    with open(out, "rb") as f:
        data = f.read()
    magic, w, h, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and depth == b"255", "not a binary PPM"
    return int(w), int(h), pixels
