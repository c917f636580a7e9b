"""The X side of a test: XTest clicks and keys, window geometry, and a PNG of
the root window."""
import struct
import time
import zlib

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest


class Screen:
    def __init__(self, display_name):
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        if not self.d.query_extension("XTEST"):
            raise RuntimeError("the X server has no XTEST")

    def close(self):
        self.d.close()

    @property
    def size(self):
        s = self.d.screen()
        return s.width_in_pixels, s.height_in_pixels

    def active_window_name(self):
        """The title of the window the window manager has made active
        (_NET_ACTIVE_WINDOW), or None."""
        d = self.d
        prop = self.root.get_full_property(d.intern_atom("_NET_ACTIVE_WINDOW"), X.AnyPropertyType)
        if prop is None or not prop.value or not prop.value[0]:
            return None
        try:
            w = d.create_resource_object("window", prop.value[0])
            name = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        except Exception:
            return None
        return name.value.decode("utf-8", "replace") if name is not None else None

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))
        self.d.sync()

    def click(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.05)
        xtest.fake_input(self.d, X.ButtonPress, button)
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def _keycode(self, name):
        sym = XK.string_to_keysym(name)
        if sym == 0 and len(name) == 1:
            sym = ord(name)
        code = self.d.keysym_to_keycode(sym)
        if not code:
            raise ValueError(f"no key for {name!r}")
        return code

    def key(self, name, modifiers=()):
        """Presses and releases a key by its X name ("F9", "Escape",
        "Return", "a"), holding modifiers ("Control_L", ...)."""
        mods = [self._keycode(m) for m in modifiers]
        for m in mods:
            xtest.fake_input(self.d, X.KeyPress, m)
        code = self._keycode(name)
        xtest.fake_input(self.d, X.KeyPress, code)
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, X.KeyRelease, code)
        for m in reversed(mods):
            xtest.fake_input(self.d, X.KeyRelease, m)
        self.d.sync()

    def type_text(self, text):
        for ch in text:
            name = {" ": "space", ".": "period", "/": "slash", "-": "minus", "_": "underscore", ":": "colon",
                    "@": "at"}.get(ch, ch)
            shifted = ch.isupper() or ch in "_:@"
            self.key(name, ("Shift_L",) if shifted else ())

    def pixels(self, x=0, y=0, w=None, h=None):
        """Raw BGRX bytes of a part of the root window."""
        sw, sh = self.size
        w = sw - x if w is None else w
        h = sh - y if h is None else h
        return self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def screenshot(self, path):
        w, h = self.size
        raw = self.pixels(0, 0, w, h)
        rows = bytearray()
        for row in range(h):
            line = raw[row * w * 4:(row + 1) * w * 4]
            rows.append(0)
            rgb = bytearray(w * 3)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
            rows += rgb

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
            f.write(chunk(b"IEND", b""))
        return path
