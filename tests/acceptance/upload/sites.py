"""The tests' content server and video-sharing site (tests/support/norv_site)
run as a program of the test's own, told what to do one line at a time."""
import json
import os
import subprocess

from harness.processes import Child


class Site:
    def __init__(self, session, kind, tls=False):
        self.keep = os.path.join(session.root, f"{kind}-site")
        os.makedirs(self.keep, exist_ok=True)
        argv = [os.environ["BRV_NORV_SITE"], kind, self.keep] + (["tls"] if tls else [])
        # In the test's account: with TLS it trusts the test authority in
        # that account's settings, as an administrator would.
        self.child = Child(f"{kind}-site", argv, session.env, os.path.join(session.out, f"{kind}-site.log"),
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        session._children.append(self.child)
        line = self.child.proc.stdout.readline().decode().strip()
        if not line.startswith("ready "):
            raise RuntimeError(f"the {kind} site did not start: {line!r} {self.child.log_text()}")
        self.url = line.split(" ", 1)[1]
        self.host = self.url.split("://", 1)[1].rstrip("/")

    def ask(self, command):
        self.child.proc.stdin.write((command + "\n").encode())
        self.child.proc.stdin.flush()
        return self.child.proc.stdout.readline().decode().strip()

    def held(self):
        return int(self.ask("held"))

    def dump(self):
        """(counts, received): the reply's numbers by name and the files."""
        words = self.ask("dump").split()
        if not words or words[0] != "uploads":
            raise AssertionError(f"the site could not write what it received: {words}")
        counts = dict(zip(words[0::2], (int(w) for w in words[1::2])))
        return counts

    def requests(self):
        with open(os.path.join(self.keep, "requests.json")) as f:
            return json.load(f)

    def upload(self, n):
        with open(os.path.join(self.keep, f"upload-{n}.bin"), "rb") as f:
            return f.read()

    def video(self, n):
        base = os.path.join(self.keep, f"video-{n}")
        with open(base + ".atom", "rb") as a, open(base + ".bin", "rb") as v, open(base + ".json") as h:
            return a.read().decode("utf-8"), v.read(), json.load(h)

    def stop(self):
        """The server goes away at once, whatever it is doing."""
        self.child.kill()
