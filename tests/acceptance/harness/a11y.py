"""Finding a program's windows and controls over AT-SPI by the names and
roles a user reads.  Imported only once the test's own session bus and
display are in the environment: the library binds to them on import."""
import re

import pyatspi
from gi.repository import GLib

SHOWING = pyatspi.STATE_SHOWING

# Roles whose name is the text a user reads on the control.
TEXT_ROLES = {"push button", "label", "check box", "radio button", "menu item", "menu", "page tab",
              "toggle button", "check menu item", "radio menu item", "heading"}
# Roles that carry no picture of their own, so an empty name is a blank.
MUST_NAME_ROLES = {"menu item", "check menu item", "radio menu item", "page tab", "check box", "radio button"}


def role(acc):
    return acc.getRoleName()


def name(acc):
    return acc.name or ""


def states(acc):
    return acc.getState()


def showing(acc):
    try:
        return states(acc).contains(SHOWING)
    except Exception:
        return False


def children(acc):
    try:
        n = acc.childCount
    except Exception:
        return []
    out = []
    for i in range(n):
        try:
            c = acc.getChildAtIndex(i)
        except Exception:
            c = None
        if c is not None:
            out.append(c)
    return out


def applications(pid=None):
    desktop = pyatspi.Registry.getDesktop(0)
    apps = children(desktop)
    if pid is None:
        return apps
    out = []
    for a in apps:
        try:
            if a.get_process_id() == pid:
                out.append(a)
        except Exception:
            pass
    return out


def walk(acc, only_showing=True, depth=0, max_depth=40):
    """acc and everything below it, depth first; hidden branches are
    skipped when only_showing."""
    if depth > max_depth:
        return
    yield acc
    for c in children(acc):
        if only_showing and not showing(c):
            continue
        yield from walk(c, only_showing, depth + 1, max_depth)


def description(acc):
    try:
        return acc.description or ""
    except Exception:
        return ""


def matches(acc, name_=None, role_=None, name_re=None, desc_=None):
    if desc_ is not None and description(acc) != desc_:
        return False
    if role_ is not None:
        roles = {role_} if isinstance(role_, str) else set(role_)
        if role(acc) not in roles:
            return False
    n = name(acc)
    if name_ is not None and n != name_:
        return False
    if name_re is not None and not re.search(name_re, n):
        return False
    return True


def find_all(root, name_=None, role_=None, name_re=None, only_showing=True, desc_=None):
    return [a for a in walk(root, only_showing) if matches(a, name_, role_, name_re, desc_)]


def find(root, name_=None, role_=None, name_re=None, only_showing=True, desc_=None):
    for a in walk(root, only_showing):
        if matches(a, name_, role_, name_re, desc_):
            return a
    return None


def top_windows(app):
    return [w for w in children(app) if showing(w)]


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def centre(acc):
    x, y, w, h = extents(acc)
    return x + w // 2, y + h // 2


def describe(acc, only_showing=True):
    """The tree below acc as indented "role 'name' [x,y wxh]" lines."""
    lines = []

    def rec(a, depth):
        try:
            box = extents(a)
        except Exception:
            box = None
        desc = ""
        try:
            desc = a.description or ""
        except Exception:
            pass
        lines.append("  " * depth + f"{role(a)} {name(a)!r}" + (f" desc={desc!r}" if desc else "")
                     + (f" {box}" if box else ""))
        if depth < 40:
            for c in children(a):
                if only_showing and not showing(c):
                    continue
                rec(c, depth + 1)

    rec(acc, 0)
    return "\n".join(lines)


def text_faults(root):
    """What a user would call a broken text among the showing controls below
    root: a stray "&" of a mnemonic, an unnamed control that has no picture
    to stand for it, or a text drawn beyond its control."""
    faults = []
    for a in walk(root):
        r = role(a)
        if r not in TEXT_ROLES:
            continue
        n = name(a)
        where = f"{r} {n!r}"
        if re.search(r"&[^\s&]", n) or n.endswith("&"):
            faults.append(f"{where}: stray '&'")
        if not n.strip() and r in MUST_NAME_ROLES:
            try:
                desc = a.description or ""
            except Exception:
                desc = ""
            if not desc.strip():
                faults.append(f"{r} at {extents(a)}: blank text")
        cut = _text_beyond_control(a)
        if cut:
            faults.append(f"{where}: {cut}")
    return faults


def _text_beyond_control(acc):
    try:
        text = acc.queryText()
    except Exception:
        return None
    try:
        count = text.characterCount
        if count <= 0:
            return None
        x, y, w, h = extents(acc)
        tx, ty, tw, th = text.getRangeExtents(0, count, pyatspi.DESKTOP_COORDS)
    except Exception:
        return None
    if tw <= 0 or w <= 0:
        return None
    if tx + tw > x + w + 1 or tx < x - 1:
        return f"text {tw} px wide drawn in a control {w} px wide"
    return None


# Qt lists no popup window (a menu) among an application's children: menus
# are found through the events that announce them.
_popups = []


def _on_showing(event):
    try:
        if event.detail1 and event.source.getRoleName() == "popup menu":
            _popups.append(event.source)
    except Exception:  # an object gone before its event was read
        pass


pyatspi.Registry.registerEventListener(_on_showing, "object:state-changed:showing")


def pump():
    """Hands the queued accessibility events to their listeners."""
    ctx = GLib.MainContext.default()
    for _ in range(10000):
        if not ctx.pending():
            break
        ctx.iteration(False)


def popup_menus():
    """The popup menus showing now, the newest last."""
    pump()
    alive = [m for m in _popups if showing(m)]
    _popups[:] = alive
    return alive
