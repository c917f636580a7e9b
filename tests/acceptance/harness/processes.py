"""Child processes of a test: each in a process group of its own, so that
teardown ends it with everything it started, and only that."""
import os
import signal
import subprocess
import time


class Child:
    def __init__(self, name, argv, env, log_path, stdin=None, stdout=None, pass_fds=(), cwd=None):
        self.name = name
        self.argv = argv
        self.log_path = log_path
        self._log = open(log_path, "ab")
        self.proc = subprocess.Popen(
            argv, env=env, stdin=stdin if stdin is not None else subprocess.DEVNULL,
            stdout=stdout if stdout is not None else self._log, stderr=self._log,
            start_new_session=True, pass_fds=pass_fds, cwd=cwd)

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def signal_group(self, sig):
        try:
            os.killpg(self.proc.pid, sig)
        except ProcessLookupError:
            pass

    def kill(self, sig=signal.SIGTERM, grace=5.0):
        """Ends the group: sig first, SIGKILL after grace seconds."""
        if self.running():
            self.signal_group(sig)
            try:
                self.proc.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                pass
        # Whatever the group still holds goes too, even when its leader is gone.
        self.signal_group(signal.SIGKILL)
        try:
            self.proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
        self._log.close()

    def log_text(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""


# Called at every turn of a wait (the accessibility events are handed on
# there, so that they never pile up).
IDLE = []


def idle():
    for f in IDLE:
        f()


def wait_for(condition, timeout, what, interval=0.1, fail_fast=()):
    """Polls condition until it gives a true value (returned) or timeout
    seconds pass (AssertionError naming what was awaited).  Exceptions of
    the fail_fast kinds end the wait at once; others count as not yet."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        idle()
        try:
            value = condition()
            if value:
                return value
        except fail_fast:
            raise
        except Exception as e:  # a control that vanished while being read
            last_error = e
        if time.monotonic() >= deadline:
            extra = f" (last error: {last_error!r})" if last_error else ""
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}{extra}")
        time.sleep(interval)
