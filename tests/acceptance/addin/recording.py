"""What the recording scenarios share: the settings store as the test
writes and reads it, the core library's own answers about a recording,
and pictures compared as small grey images."""
import ctypes
import os
import sqlite3
import subprocess
import tempfile
import time

from harness import WAIT, wait_for

SCHEMA = ("CREATE TABLE IF NOT EXISTS settings_values(section TEXT NOT NULL COLLATE NOCASE, "
          "key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, PRIMARY KEY(section, key))")


def settings_db(env):
    return os.path.join(env["XDG_CONFIG_HOME"], "Brivanta5", "settings.db")


def read_setting(env, section, key):
    db = settings_db(env)
    if not os.path.exists(db):
        return None
    with sqlite3.connect(db, timeout=5) as c:
        try:
            row = c.execute("select value from settings_values where section=? and key=?",
                            (section, key)).fetchone()
        except sqlite3.OperationalError:
            return None
        return row[0] if row else None


def write_setting(env, section, key, value):
    db = settings_db(env)
    os.makedirs(os.path.dirname(db), exist_ok=True)
    with sqlite3.connect(db, timeout=5) as c:
        c.execute(SCHEMA)
        c.execute("insert or replace into settings_values(section, key, value) values(?, ?, ?)",
                  (section, key, value))


def recording_flag(env):
    return read_setting(env, "tokens\\PowerPoint", "recording")


def wait_recording(env, on, timeout=WAIT * 2):
    want = "1" if on else "0"
    wait_for(lambda: recording_flag(env) == want, timeout,
             f"the add-in's recording flag to become {want}", interval=0.05)
    return time.monotonic()


class Core:
    """The core library of the build, asked directly."""

    def __init__(self):
        lib = os.path.join(os.environ.get("BRV_BIN_DIR", ""), "libzqLib.so")
        if not os.path.exists(lib):
            lib = os.path.join(os.path.dirname(os.environ["BRV_ZQ_PROBE"]), "libzqLib.so")
        self.lib = ctypes.CDLL(lib)
        self.lib.GetKeyframeDim.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_int32),
                                            ctypes.POINTER(ctypes.c_int32)]
        self.lib.CreateThumbNail.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32,
                                             ctypes.c_int32]

    def key_frame_at(self, media, ms):
        w, h = ctypes.c_int32(), ctypes.c_int32()
        return self.lib.GetKeyframeDim(media.encode(), ms, ctypes.byref(w), ctypes.byref(h)) == 1

    def picture_at(self, media, ms, out, w=320, h=240):
        """The key frame's picture at or after ms, as a JPEG file."""
        return self.lib.CreateThumbNail(media.encode(), out.encode(), ms, w, h) == 1


GREY_W, GREY_H = 96, 72


def grey(path, crop=None):
    """The picture as GREY_W x GREY_H grey values (ffmpeg decodes it)."""
    vf = (f"crop={crop}," if crop else "") + f"scale={GREY_W}:{GREY_H},format=gray"
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", vf, "-f", "rawvideo", "-"],
                       capture_output=True, timeout=60)
    if r.returncode != 0 or len(r.stdout) != GREY_W * GREY_H:
        raise AssertionError(f"ffmpeg cannot read {path}: {r.stderr.decode()[-500:]}")
    return list(r.stdout)


def decoded_grey(path):
    """Width, height and the grey values of the picture at its own size."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                        "-of", "csv=p=0", path], capture_output=True, text=True, timeout=60)
    w, h = [int(v) for v in r.stdout.strip().split(",")[:2]]
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "format=gray", "-f", "rawvideo", "-"],
                       capture_output=True, timeout=60)
    return w, h, r.stdout


def slide_area(path):
    """The white slide inside a picture of the screen (the show puts black
    bars beside it): "w:h:x:y" for ffmpeg's crop."""
    w, h, px = decoded_grey(path)
    rows = [y for y in range(h) if sum(1 for x in range(w) if px[y * w + x] > 235) > w // 2]
    cols = [x for x in range(w) if sum(1 for y in range(h) if px[y * w + x] > 235) > h // 2]
    if not rows or not cols:
        return None
    return f"{cols[-1] - cols[0] + 1}:{rows[-1] - rows[0] + 1}:{cols[0]}:{rows[0]}"


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va == 0 or vb == 0:
        return 0.0
    return cov / (va * vb) ** 0.5


def red_pixels(path, w=320, h=240):
    """How many pixels are clearly red (the pen's stroke)."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"scale={w}:{h},format=rgb24", "-f",
                        "rawvideo", "-"], capture_output=True, timeout=60)
    data = r.stdout
    n = 0
    for i in range(0, len(data) - 2, 3):
        if data[i] > 160 and data[i + 1] < 90 and data[i + 2] < 90:
            n += 1
    return n


def export_slides(client, frame, folder, width=640, height=360):
    """Impress's own pictures of the slides (PNG files, in slide order)."""
    uno = client.uno
    from com.sun.star.beans import PropertyValue  # noqa: E402  (python3-uno)

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pages = frame.getController().getModel().getDrawPages()
    out = []
    for i in range(pages.getCount()):
        path = os.path.join(folder, f"slide{i + 1}.png")
        exporter = client.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.drawing.GraphicExportFilter", client.ctx)
        exporter.setSourceDocument(pages.getByIndex(i))
        data = uno.Any("[]com.sun.star.beans.PropertyValue",
                       (prop("PixelWidth", width), prop("PixelHeight", height)))
        uno.invoke(exporter, "filter", ((prop("URL", uno.systemPathToFileUrl(path)),
                                         prop("MediaType", "image/png"), prop("FilterData", data)),))
        out.append(path)
    return out


def temp_folder(session):
    return tempfile.mkdtemp(prefix="pictures-", dir=session.root)
