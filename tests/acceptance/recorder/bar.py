"""The recorder as a user drives it: the start screen, the bar found by its
buttons' tooltips, recording with the hot keys, the bar's menu."""
import os
import re
import xml.etree.ElementTree as ET

from harness import WAIT, wait_for

PROGRAM = "Quorvel"
START_TIP = "Start recording"
STOP_TIP = "Stop recording"


def start(session, *args, cwd=None):
    return session.start(PROGRAM, *args, cwd=cwd)


def start_screen(program):
    return program.window(containing="New Project")


def bar(program, timeout=WAIT):
    """The bar: the window with the record (or stop) button."""
    a11y = program.session.a11y

    def look():
        if not program.running():
            raise AssertionError(f"{program.name} ended with {program.exit_code()}: {program.stderr()[-2000:]}")
        for w in program.windows():
            if a11y.find(w, role_="push button", desc_=START_TIP) or a11y.find(w, role_="push button",
                                                                                   desc_=STOP_TIP):
                return w
        for w in program.windows():
            if a11y.role(w) == "alert":
                raise AssertionError(f"a message box instead of the bar: {program.session.texts(w)}")
        return None

    return wait_for(look, timeout, "the recorder bar", fail_fast=AssertionError)


def status_label(program, bar_window):
    """The bar's time display; its tooltip names the project and its path."""
    a11y = program.session.a11y
    return wait_for(lambda: next((l for l in a11y.find_all(bar_window, role_="label")
                                  if ".qvm" in a11y.description(l)), None), WAIT, "the bar's time display")


def status(program, bar_window):
    return program.session.a11y.name(status_label(program, bar_window)).strip()


def project_path(program, bar_window):
    tip = program.session.a11y.description(status_label(program, bar_window))
    m = re.search(r"\((/.*\.qvm)\)\s*$", tip)
    if not m:
        raise AssertionError(f"the bar's tooltip {tip!r} names no project path")
    return m.group(1)


def recorded_seconds(program, bar_window):
    """The seconds of "Rec H:MM:SS" while recording, else None."""
    m = re.match(r"Rec\s+(\d+):(\d\d):(\d\d)", status(program, bar_window))
    if not m:
        return None
    h, mi, s = (int(g) for g in m.groups())
    return h * 3600 + mi * 60 + s


def new_project(session, program):
    """Clicks New Project on the start screen; returns the bar."""
    screen = start_screen(program)
    session.click(program.control("New Project", "label", window=screen))
    return bar(program)


def start_recording(session, program, bar_window):
    """F12; the volume check a new project shows first is answered Rec."""
    session.press("F12")
    a11y = session.a11y

    def recording_or_volume():
        if a11y.find(bar_window, role_="push button", desc_=STOP_TIP) is not None:
            return "recording"
        for w in program.windows():
            if a11y.find(w, "Mute", "check box") and a11y.find(w, "Rec", "push button"):
                return w
        return None

    state = wait_for(recording_or_volume, WAIT, "the recording to start or the volume check")
    if state != "recording":
        session.click(program.control("Rec", "push button", window=state))
    program.control(role="push button", desc=STOP_TIP, window=bar_window)
    wait_for(lambda: recorded_seconds(program, bar_window) is not None, WAIT, "the bar to show Rec")


def record_for(session, program, bar_window, seconds, while_waiting=None):
    """Waits until the bar shows seconds recorded, calling while_waiting at
    every turn (to move the pointer, say)."""

    def long_enough():
        if while_waiting:
            while_waiting()
        t = recorded_seconds(program, bar_window)
        if t is None:
            raise AssertionError(f"the bar left the recording state: {status(program, bar_window)!r}")
        return t >= seconds

    wait_for(long_enough, seconds + WAIT, f"{seconds} s of recording")


def stop_recording(session, program, bar_window):
    """F12; the title question after a recording is answered OK; returns
    once the bar is ready to record again."""
    session.press("F12")
    a11y = session.a11y

    def stopped_or_title():
        for w in program.windows():
            if a11y.find(w, "Presentation Title", "label") and a11y.find(w, "OK", "push button"):
                return w
        if a11y.find(bar_window, role_="push button", desc_=START_TIP) is not None and \
                not status(program, bar_window).startswith(("Rec", "Stopping")):
            return "stopped"
        return None

    state = wait_for(stopped_or_title, WAIT * 2, "the recording to stop")
    if state != "stopped":
        session.click(program.control("OK", "push button", window=state))
        wait_for(lambda: not status(program, bar_window).startswith(("Rec", "Stopping")), WAIT * 2,
                 "the bar to finish saving")


def wiggle_pointer(session, box):
    """A pointer step inside box (x, y, w, h) at every call: cursor records."""
    state = {"i": 0}
    x, y, w, h = box

    def step():
        state["i"] += 1
        i = state["i"]
        session.screen.move(x + (i * 17) % w, y + (i * 11) % h)

    return step


MENU_TIP = "Menu"


def _menu_button(session, bar_window):
    """The drop-down button by its name, else the overflow arrow (the
    rightmost button without a name) that hides it."""
    a11y = session.a11y
    shown = [b for b in a11y.find_all(bar_window, role_="push button") if a11y.extents(b)[2] > 0]
    named = [b for b in shown if a11y.name(b) == MENU_TIP or a11y.description(b) == MENU_TIP]
    if named:
        return named[0], False
    unnamed = [b for b in shown if not a11y.name(b) and not a11y.description(b)]
    if not unnamed:
        raise AssertionError("the bar shows no drop-down button")
    return max(unnamed, key=lambda b: a11y.extents(b)[0]), True


def open_menu(session, program, bar_window):
    """Opens the bar's menu with its drop-down button; returns the menu.
    A button hidden behind the tool bar's overflow arrow is reached through
    the overflow popup (a second click)."""
    a11y = session.a11y
    before = a11y.popup_menus()
    button, overflow = _menu_button(session, bar_window)
    session.click(button)
    menu = session.popup_menu(program, newer_than=before)
    if overflow or a11y.find(menu, "Exit", "menu item") is None:
        hidden = [i for i in a11y.find_all(menu, role_="menu item") if a11y.name(i) == MENU_TIP] or \
            [i for i in a11y.find_all(menu, role_="menu item") if not a11y.name(i)]
        if not hidden:
            raise AssertionError("the drop-down button opened no menu with Exit")
        session.click(hidden[-1])
        menu = session.popup_menu(program, containing="Exit", newer_than=before + [menu])
    return menu


def menu_reachable_in_one_click(session, program, bar_window):
    """Whether one click on the bar opens the menu (no overflow arrow)."""
    a11y = session.a11y
    before = a11y.popup_menus()
    button, overflow = _menu_button(session, bar_window)
    if overflow:
        return False
    session.click(button)
    menu = session.popup_menu(program, newer_than=before)
    one_click = a11y.find(menu, "Exit", "menu item") is not None
    session.press("Escape")
    wait_for(lambda: not a11y.showing(menu), WAIT, "the menu to close")
    return one_click


def choose(session, program, menu, *path):
    """Clicks the menu item path[0] of menu, then the items of the submenus
    it opens."""
    a11y = session.a11y
    for i, name in enumerate(path):
        item = wait_for(lambda: a11y.find(menu, name, "menu item"), WAIT, f"the menu item {name!r}")
        if i + 1 < len(path):
            before = a11y.popup_menus()
            session.click(item)
            menu = session.popup_menu(program, containing=path[i + 1], newer_than=before)
        else:
            session.click(item)


def find_item(session, program, menu, *path):
    """The menu item at path, opening the submenus before it."""
    a11y = session.a11y
    for i, name in enumerate(path):
        item = wait_for(lambda: a11y.find(menu, name, "menu item"), WAIT, f"the menu item {name!r}")
        if i + 1 == len(path):
            return item
        before = a11y.popup_menus()
        session.click(item)
        menu = session.popup_menu(program, containing=path[i + 1], newer_than=before)


def project_items(project_xml):
    """(title, pos) of each index item of a project file's bytes."""
    root = ET.fromstring(project_xml.decode("utf-8"))
    index = root.find("./project/index")
    if index is None:
        return []
    return [(i.findtext("title"), int(i.findtext("pos"))) for i in index.findall("item")]


def qvm_files(home):
    out = []
    for folder, dirs, files in os.walk(home):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        out += [os.path.join(folder, f) for f in files if f.endswith(".qvm")]
    return out


def record_short_project(session, program, seconds=2):
    """New Project and a short recording; returns the bar and the project's
    path."""
    b = new_project(session, program)
    start_recording(session, program, b)
    record_for(session, program, b, seconds)
    stop_recording(session, program, b)
    return b, project_path(program, b)


def exit_program(session, program, bar_window):
    """The menu's Exit; the question whether to save a new project under
    another name is answered No (it stays where it is).  Returns the
    program's exit code."""
    menu = open_menu(session, program, bar_window)
    choose(session, program, menu, "Exit")
    a11y = session.a11y

    def ended_or_question():
        if not program.running():
            return "ended"
        for w in program.windows():
            if a11y.role(w) == "alert" and a11y.find(w, "No", "push button"):
                return w
        return None

    state = wait_for(ended_or_question, WAIT, "the recorder to end or ask")
    if state != "ended":
        session.click(a11y.find(state, "No", "push button"))
    return program.wait_exit()


DEVICE_LOST_TEXT = r"(?i)device|sound|microphone"


def device_lost_message(session, program, bar):
    """The recorder's own message (not a system alert) that says its sound
    device is gone, or None."""
    a11y = session.a11y
    for w in program.windows():
        if w != bar and a11y.find(w, "OK", "push button") and \
                any(re.search(DEVICE_LOST_TEXT, t) for t in session.texts(w)):
            return w
    return None
