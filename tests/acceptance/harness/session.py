"""One acceptance test's world: a fresh account, its own X display with a
window manager, session and accessibility buses and sound server, the
programs it starts from the build's program folder, and teardown of all of
it.  A failure leaves a screenshot, the accessibility tree and every
program's stderr in the test's output folder."""
import os
import re
import shutil
import signal
import tempfile
import time
import unittest

from .processes import IDLE, Child, idle, wait_for
from .screen import Screen
from .services import Display, SessionBus, SoundServer, make_account

# Waits are generous: a loaded two-core machine starts a Qt program in
# seconds, not milliseconds.  They end as soon as the awaited thing shows.
WAIT = float(os.environ.get("BRV_ACCEPT_WAIT", "30"))
HERE = os.path.dirname(os.path.abspath(__file__))


def bin_dir():
    d = os.environ.get("BRV_BIN_DIR")
    if not d or not os.path.isdir(d):
        raise RuntimeError("BRV_BIN_DIR must name the build's program folder")
    return d


class Program:
    """A program started from the program folder by its path."""

    def __init__(self, session, name, args, log_path, cwd=None):
        self.session = session
        self.name = name
        self.path = os.path.join(bin_dir(), name)
        # Started as a desktop launcher starts it: in the home folder; or as
        # from a shell in the folder cwd.
        self.child = Child(name, [self.path, *args], session.env, log_path, cwd=cwd or session.home)
        self._app = None

    @property
    def pid(self):
        return self.child.pid

    def running(self):
        return self.child.running()

    def exit_code(self):
        return self.child.proc.poll()

    def wait_exit(self, timeout=WAIT):
        wait_for(lambda: not self.running(), timeout, f"{self.name} to end")
        return self.exit_code()

    def stderr(self):
        return self.child.log_text()

    def app(self, timeout=WAIT):
        """Its accessible application, once it has registered."""
        a11y = self.session.a11y

        def registered():
            if not self.running():
                raise AssertionError(f"{self.name} ended with {self.exit_code()} before it showed a window:\n"
                                     + self.stderr()[-3000:])
            apps = a11y.applications(self.pid)
            return apps[0] if apps else None

        if self._app is None:
            self._app = wait_for(registered, timeout, f"{self.name} on the accessibility bus")
        return self._app

    def windows(self):
        return self.session.a11y.top_windows(self.app())

    def window(self, name=None, name_re=None, role=None, containing=None, timeout=WAIT):
        """Waits for a showing top window by its caption or role, or by a
        control with the name containing."""
        a11y = self.session.a11y

        def look():
            if not self.running():
                raise _Ended(self)
            for w in self.windows():
                if not a11y.matches(w, name, role, name_re):
                    continue
                if containing is not None and a11y.find(w, containing) is None:
                    continue
                return w
            return None

        what = " ".join(f"{k}={v!r}" for k, v in (("name", name), ("name_re", name_re), ("role", role),
                                                   ("containing", containing)) if v is not None)
        return _wait_alive(look, timeout, f"a window of {self.name} with {what}")

    def control(self, name=None, role=None, name_re=None, window=None, desc=None, timeout=WAIT):
        """Waits for a showing control anywhere in the program (or in one of
        its windows)."""
        a11y = self.session.a11y

        def look():
            if not self.running():
                raise _Ended(self)
            roots = [window] if window is not None else self.windows()
            for w in roots:
                found = a11y.find(w, name, role, name_re, desc_=desc)
                if found is not None:
                    return found
            return None

        what = " ".join(f"{k}={v!r}" for k, v in (("name", name), ("role", role), ("name_re", name_re),
                                                   ("tooltip", desc)) if v is not None)
        return _wait_alive(look, timeout, f"a control of {self.name} with {what}")

    def gone(self, acc_window, timeout=WAIT):
        """Waits until a window no longer shows."""
        a11y = self.session.a11y

        def closed():
            return not self.running() or not a11y.showing(acc_window)

        wait_for(closed, timeout, f"the window {a11y.name(acc_window)!r} to close")

    def kill(self, sig=signal.SIGTERM):
        self.child.kill(sig)


class _Ended(Exception):
    def __init__(self, program):
        super().__init__(f"{program.name} ended with {program.exit_code()}:\n{program.stderr()[-3000:]}")


def _wait_alive(look, timeout, what):
    """wait_for, but a program that ended fails at once."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        idle()
        try:
            value = look()
            if value is not None:
                return value
        except _Ended as e:
            raise AssertionError(str(e)) from None
        except Exception as e:
            last = e
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}"
                                 + (f" (last error: {last!r})" if last else ""))
        time.sleep(0.1)


class Session:
    def __init__(self, test_id, documents=True, microphone=True, screen_size="1280x720"):
        self.root = tempfile.mkdtemp(prefix="brv-acc-")
        out_base = os.environ.get("BRV_ACCEPT_OUT") or os.path.join(tempfile.gettempdir(), "brv-accept-out")
        self.out = os.path.join(out_base, test_id)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self._children = []
        self.programs = []
        self.display = self.bus = self.sound = self.screen = None
        self._shots = 0
        try:
            self._start(documents, microphone, screen_size)
        except BaseException:
            self.close()
            raise

    def _start(self, documents, microphone, screen_size):
        account = make_account(self.root, documents)
        self.home = account["HOME"]
        # A clean environment: nothing of the caller's desktop, build or test
        # runner (ctest sets an offscreen Qt platform for unit tests).
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "USER": "tester",
                    "LOGNAME": "tester", "SHELL": "/bin/sh", **account}
        self.display = Display(self.out, self.env, screen_size)
        self.env["DISPLAY"] = self.display.name
        self.display.start_window_manager(self.env, self.out)
        self.bus = SessionBus(self.out, self.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.bus.start_accessibility(self.env, self.out)
        self.sound = SoundServer(self.root, self.out, self.env, microphone=microphone)
        self.env.update(self.sound.env)
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # Running as root, as CI does, Qt WebEngine needs these.
        if os.geteuid() == 0:
            self.env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
            self.env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
        # This process's AT-SPI client binds to the test's buses on import.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        from . import a11y  # noqa: E402  (bound to the buses just set)
        self.a11y = a11y
        IDLE.append(a11y.pump)
        self.screen = Screen(self.display.name)
        wait_for(self._wm_running, WAIT, "the window manager")

    def _wm_running(self):
        from Xlib import X  # noqa: F401
        atom = self.screen.d.intern_atom("_NET_SUPPORTING_WM_CHECK")
        prop = self.screen.root.get_full_property(atom, 0)
        return prop is not None and len(prop.value) > 0

    # --- programs --------------------------------------------------------
    def start(self, name, *args, cwd=None):
        n = sum(1 for p in self.programs if p.name == name) + 1
        program = Program(self, name, list(args), os.path.join(self.out, f"{name}-{n}.stderr.log"), cwd=cwd)
        self.programs.append(program)
        return program

    def start_helper(self, name, argv):
        child = Child(name, argv, self.env, os.path.join(self.out, f"{name}.log"))
        self._children.append(child)
        return child

    def start_animation(self, x=700, y=80, w=320, h=240):
        """A window of the test's own whose pixels change all the time."""
        return self.start_helper("animation", ["/usr/bin/python3", os.path.join(HERE, "animation.py"),
                                               str(x), str(y), str(w), str(h)])

    # --- acting as the user ----------------------------------------------
    def click(self, acc):
        """Clicks the centre of a control once it stands still: a window
        just mapped moves when the window manager places it."""
        a11y = self.a11y
        last = [None]

        def settled():
            box = a11y.extents(acc)
            still = box == last[0] and box[2] > 0 and box[3] > 0
            last[0] = box
            return box if still else None

        x, y, w, h = wait_for(settled, WAIT, f"{a11y.role(acc)} {a11y.name(acc)!r} to stand still", interval=0.15)
        self.screen.click(x + w // 2, y + h // 2)

    def press(self, key, modifiers=()):
        self.screen.key(key, modifiers)

    def close_by_keys(self, window):
        """Alt+F4 once the window manager has made window the active one:
        keys pressed while it still hands the focus back from a closed box
        go nowhere."""
        title = self.a11y.name(window)
        wait_for(lambda: self.screen.active_window_name() == title, WAIT, f"{title!r} to be the active window")
        self.press("F4", ("Alt_L",))

    def answer_box(self, program, button, text_re=None, timeout=WAIT):
        """Waits for a message box of program with the button named button
        (and a text matching text_re), returns the box's texts and clicks
        the button."""
        a11y = self.a11y

        def look():
            if not program.running():
                raise _Ended(program)
            for w in program.windows():
                b = a11y.find(w, button, "push button")
                if b is None:
                    continue
                texts = self.texts(w)
                if text_re is not None and not any(re.search(text_re, t) for t in texts):
                    continue
                return w, b, texts
            return None

        w, b, texts = _wait_alive(look, timeout, f"a box of {program.name} with the button {button!r}"
                                  + (f" and a text like {text_re!r}" if text_re else ""))
        self.click(b)
        program.gone(w)
        return texts

    def texts(self, acc):
        """The names of the showing text controls below acc."""
        return [self.a11y.name(a) for a in self.a11y.walk(acc)
                if self.a11y.role(a) in self.a11y.TEXT_ROLES | {"text", "alert", "dialog"}
                and self.a11y.name(a)]

    def error_boxes(self, program, wanted_windows=()):
        """Showing windows of program that look like message boxes."""
        return [w for w in program.windows() if self.a11y.role(w) in ("alert",) and w not in wanted_windows]

    def popup_menu(self, program, containing=None, newer_than=(), timeout=WAIT):
        """Waits for a showing popup menu (with an item named containing)
        that is not among newer_than."""
        a11y = self.a11y

        def look():
            if not program.running():
                raise _Ended(program)
            for m in reversed(a11y.popup_menus()):
                if m in newer_than:
                    continue
                if containing is None or a11y.find(m, containing, "menu item") is not None:
                    return m
            return None

        return _wait_alive(look, timeout, f"a popup menu of {program.name}"
                           + (f" with the item {containing!r}" if containing else ""))

    def text_faults(self, acc):
        return self.a11y.text_faults(acc)

    # --- records -----------------------------------------------------------
    def screenshot(self, label="shot"):
        self._shots += 1
        path = os.path.join(self.out, f"{self._shots:02d}-{label}.png")
        try:
            self.screen.screenshot(path)
        except Exception as e:  # a dead X server leaves no picture
            print(f"screenshot failed: {e!r}")
            return None
        print(f"screenshot: {path}")
        return path

    def record_failure(self):
        self.screenshot("failure")
        tree = os.path.join(self.out, "accessibility-tree.txt")
        try:
            with open(tree, "w") as f:
                for p in self.programs:
                    if p.running():
                        f.write(f"== {p.name} (pid {p.pid})\n")
                        for w in p.windows():
                            f.write(self.a11y.describe(w) + "\n")
            print(f"accessibility tree: {tree}")
        except Exception as e:
            print(f"accessibility tree failed: {e!r}")
        for p in self.programs:
            text = p.stderr()
            print(f"--- stderr of {p.name} (pid {p.pid}, {p.child.log_path}), last lines:")
            print("\n".join(text.splitlines()[-40:]))

    def close(self):
        if getattr(self, "a11y", None) and self.a11y.pump in IDLE:
            IDLE.remove(self.a11y.pump)
        for p in reversed(self.programs):
            p.kill()
        for c in reversed(self._children):
            c.kill()
        if self.screen:
            try:
                self.screen.close()
            except Exception:
                pass
        for service in (self.sound, self.bus, self.display):
            if service:
                try:
                    service.stop()
                except Exception as e:
                    print(f"stopping {service!r}: {e!r}")
        shutil.rmtree(self.root, ignore_errors=True)


class AcceptanceTest(unittest.TestCase):
    """A test with its own Session; class attributes choose its account and
    devices."""

    documents = True
    microphone = True

    def setUp(self):
        self.session = Session(self.id().split(".", 1)[-1].replace(".", "-"), documents=self.documents,
                               microphone=self.microphone)
        self.addCleanup(self._finish)

    def _failed(self):
        # Each part of a test (set-up, body, clean-up) starts with a fresh
        # success flag; the result already holds what failed.
        result = self._outcome.result
        return any(test is self for test, _ in result.failures + result.errors)

    def _finish(self):
        if self._failed():
            self.session.record_failure()
        self.session.close()
