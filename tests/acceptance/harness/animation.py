"""A test window whose pixels change every frame: a bar sweeps across it and
its colour cycles, so that every screen grab differs from the one before.
Usage: animation.py X Y WIDTH HEIGHT"""
import sys
import time

from Xlib import X, Xatom, display as xdisplay


def main():
    x, y, w, h = (int(v) for v in sys.argv[1:5])
    d = xdisplay.Display()
    screen = d.screen()
    win = screen.root.create_window(x, y, w, h, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                    background_pixel=screen.black_pixel, event_mask=X.ExposureMask,
                                    override_redirect=False)
    win.set_wm_name("Test animation")
    win.change_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"), 8, b"Test animation")
    win.set_wm_normal_hints(flags=1 | 2, x=x, y=y)  # USPosition | USSize: openbox keeps the place
    win.change_property(d.intern_atom("WM_CLASS"), Xatom.STRING, 8, b"animation\0Animation\0")
    win.map()
    gc = win.create_gc()
    frame = 0
    while True:
        while d.pending_events():
            d.next_event()
        colour = ((frame * 7) % 256) << 16 | ((frame * 13) % 256) << 8 | (frame * 3) % 256
        gc.change(foreground=screen.black_pixel)
        win.fill_rectangle(gc, 0, 0, w, h)
        gc.change(foreground=colour)
        bar = w // 8
        win.fill_rectangle(gc, (frame * 6) % (w + bar) - bar, 0, bar, h)
        win.fill_rectangle(gc, 0, (frame * 4) % h, w, 6)
        d.flush()
        frame += 1
        time.sleep(0.04)


if __name__ == "__main__":
    main()
