"""Impress as the add-in's host, seen from the test: a presentation written
as an ODF package by the test itself, and a UNO client of the test's own on
the add-in's pipe, which reads Impress's windows as Impress has them."""
import os
import time
import zipfile

from harness import WAIT, wait_for

COMMAND = "vnd.brivanta.quorvel:"
TOOLBAR = "private:resource/toolbar/custom_quorvel"
MENUBAR = "private:resource/menubar/menubar"


def write_presentation(path, titles):
    """An Impress presentation with one slide per title, each title in the
    slide's title placeholder."""
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
          'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')
    # A frame of class "title" is the slide's title placeholder only with a
    # presentation style (Impress reads it as a plain text box otherwise).
    pages = "".join(
        f'<draw:page draw:name="page{i}"><draw:frame presentation:class="title" presentation:style-name="pr1" draw:layer="layout" svg:x="2cm" svg:y="1cm" '
        f'svg:width="24cm" svg:height="3cm"><draw:text-box><text:p>{t}</text:p></draw:text-box></draw:frame>'
        f'</draw:page>' for i, t in enumerate(titles, 1))
    content = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {ns} office:version="1.2">'
               f'<office:body><office:presentation>{pages}</office:presentation></office:body>'
               f'</office:document-content>')
    manifest = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
                'manifest:version="1.2">'
                '<manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.presentation"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.presentation",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/manifest.xml", manifest, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("content.xml", content, compress_type=zipfile.ZIP_DEFLATED)


def record_path(env):
    """The session's record of the add-in's pipe: its name, then the pid of
    the add-in that started that Impress."""
    return os.path.join(env["XDG_RUNTIME_DIR"], "Brivanta5", "addin-pipe")


def pipe_name(env):
    """The add-in's pipe as its record gives it (None before there is one)."""
    try:
        with open(record_path(env)) as f:
            return f.readline().strip() or None
    except OSError:
        return None


def socket_path(name):
    return f"/tmp/OSL_PIPE_{os.getuid()}_{name}"


class Client:
    """The test's own UNO connection to the Impress the add-in started."""

    def __init__(self, env, timeout=WAIT * 4):
        import uno  # Debian's python3-uno
        self.uno = uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)

        def connected():
            name = pipe_name(env)
            if not name:
                return None
            try:
                return resolver.resolve(f"uno:pipe,name={name};urp;StarOffice.ComponentContext")
            except Exception:
                return None

        self.ctx = wait_for(connected, timeout, "Impress on the add-in's pipe", interval=0.5)
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)

    def presentation_frames(self):
        frames = self.desktop.getFrames()
        out = []
        for i in range(frames.getCount()):
            f = frames.getByIndex(i)
            c = f.getController()
            if c and c.getModel() and c.getModel().supportsService(
                    "com.sun.star.presentation.PresentationDocument"):
                out.append(f)
        return out

    def toolbar_items(self, frame):
        el = frame.LayoutManager.getElement(TOOLBAR)
        if el is None:
            return None
        s = el.getSettings(False)
        return [{p.Name: p.Value for p in s.getByIndex(i)} for i in range(s.getCount())]

    def menu(self, frame, caption):
        """The items of the menu bar's pop-up with the caption: (command,
        label) pairs, sub-menus as lists."""
        bar = frame.LayoutManager.getElement(MENUBAR).getSettings(False)

        def items(container):
            out = []
            for i in range(container.getCount()):
                props = {p.Name: p.Value for p in container.getByIndex(i)}
                sub = props.get("ItemDescriptorContainer")
                out.append((props.get("CommandURL", ""), props.get("Label", ""), items(sub) if sub else None))
            return out

        for command, label, sub in items(bar):
            if label == caption:
                return sub
        return None

    def toolbar_button_on_screen(self, frame, label):
        """Where the toolbar's button stands on the screen, as Impress's
        accessibility interface gives it: (x, y, w, h)."""
        window = frame.LayoutManager.getElement(TOOLBAR).RealInterface
        ctx = window.getAccessibleContext()
        for i in range(ctx.getAccessibleChildCount()):
            child = ctx.getAccessibleChild(i).getAccessibleContext()
            if child.getAccessibleName() == label:
                p = child.getLocationOnScreen()
                s = child.getSize()
                return p.X, p.Y, s.Width, s.Height
        return None

    def dispatch(self, frame, command_id):
        """The command as a click on its menu item sends it: through the
        frame's dispatch chain."""
        helper = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.DispatchHelper", self.ctx)
        helper.executeDispatch(frame, COMMAND + command_id, "", 0, ())

    def show_running(self, frame):
        return frame.getController().getModel().getPresentation().isRunning()


PROGRAM = "QuorvelAddin"


def open_impress(session, talk):
    """Starts the add-in's program on a presentation and waits for Impress's
    window with the add-in's toolbar and menu (the add-in puts them in one
    after the other); returns the program, the bridge client and that
    window's frame."""
    addin = session.start(PROGRAM, talk)
    client = Client(session.env)

    def window_with_bars():
        if not addin.running():
            raise AssertionError(f"{PROGRAM} ended ({addin.exit_code()}):\n{addin.stderr()[-3000:]}")
        for f in client.presentation_frames():
            if client.toolbar_items(f) and client.menu(f, "Quorvel") is not None:
                return f
        return None

    frame = wait_for(window_with_bars, WAIT * 4, "the add-in's toolbar and menu in Impress's window", interval=0.5)
    return addin, client, frame


MENU_BAR_ROLE = 35  # com.sun.star.accessibility.AccessibleRole.MENU_BAR


def choose(session, frame, *path):
    """Clicks through Impress's menu bar as a user does: the menu, then each
    entry where Impress shows it (Impress's own accessibility tree gives the
    places)."""
    frame.getContainerWindow().toFront()
    ctx = frame.getContainerWindow().getAccessibleContext()
    container = next(c for c in (ctx.getAccessibleChild(i).getAccessibleContext()
                                 for i in range(ctx.getAccessibleChildCount()))
                     if c.getAccessibleRole() == MENU_BAR_ROLE)
    for name in path:
        def shown(container=container, name=name):
            for i in range(container.getAccessibleChildCount()):
                c = container.getAccessibleChild(i).getAccessibleContext()
                if c.getAccessibleName() == name:
                    size = c.getSize()
                    if size.Width > 0 and size.Height > 0:
                        p = c.getLocationOnScreen()
                        return c, (p.X, p.Y, size.Width, size.Height)
            return None

        container, (x, y, w, h) = wait_for(shown, WAIT, f"the menu entry {name!r} on the screen")
        session.screen.click(x + w // 2, y + h // 2)
