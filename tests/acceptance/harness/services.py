"""The services a desktop account has, started privately for one test: a
fresh account's folders, an X display with a window manager, a session bus
with the accessibility bus, and the test sound server."""
import os
import shutil
import signal
import subprocess
import time

from .processes import Child, wait_for


def make_account(root, documents=True):
    """A new user's folders under root; returns the environment entries."""
    home = os.path.join(root, "home")
    env = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": os.path.join(root, "run"),
        "TMPDIR": os.path.join(root, "tmp"),
    }
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"):
        os.makedirs(env[key], exist_ok=True)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    if documents:
        # What a Debian desktop session does at first log-in.
        subprocess.run(["xdg-user-dirs-update"], env={**os.environ, **env}, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.isdir(os.path.join(home, "Documents")):
            raise RuntimeError("xdg-user-dirs-update made no ~/Documents")
    return env


class Display:
    """Xvfb on a free display number with openbox on it."""

    def __init__(self, out_dir, env, size="1280x720"):
        read_fd, write_fd = os.pipe()
        self.xvfb = Child("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{size}x24",
                                   "-nolisten", "tcp", "-noreset", "+extension", "RANDR"],
                          env, os.path.join(out_dir, "xvfb.log"), pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 30
        os.set_blocking(read_fd, False)
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or not self.xvfb.running():
                os.close(read_fd)
                raise RuntimeError("Xvfb did not start (see xvfb.log)")
            try:
                chunk = os.read(read_fd, 16)
                if not chunk and not self.xvfb.running():
                    continue
                number += chunk
            except BlockingIOError:
                time.sleep(0.05)
        os.close(read_fd)
        self.name = ":" + number.decode().strip()
        self.wm = None

    def start_window_manager(self, env, out_dir):
        self.wm = Child("openbox", ["openbox", "--sm-disable"], env, os.path.join(out_dir, "openbox.log"))

    def stop(self):
        if self.wm:
            self.wm.kill()
        self.xvfb.kill()


class SessionBus:
    """A session bus of the test's own with the accessibility bus on it."""

    def __init__(self, out_dir, env):
        self.daemon = Child("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                            env, os.path.join(out_dir, "dbus.log"), stdout=subprocess.PIPE)
        line = b""
        deadline = time.monotonic() + 30
        os.set_blocking(self.daemon.proc.stdout.fileno(), False)
        while not line.endswith(b"\n"):
            if time.monotonic() > deadline or not self.daemon.running():
                raise RuntimeError("dbus-daemon did not start (see dbus.log)")
            chunk = self.daemon.proc.stdout.read()
            if chunk:
                line += chunk
            else:
                time.sleep(0.05)
        self.address = line.decode().strip()
        self.a11y = None

    def start_accessibility(self, env, out_dir):
        self.a11y = Child("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                          env, os.path.join(out_dir, "at-spi.log"))
        wait_for(lambda: self._a11y_address(env), 30, "the accessibility bus")

    @staticmethod
    def _a11y_address(env):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress"], env=env, capture_output=True, text=True, timeout=10)
        return r.returncode == 0 and "unix:" in r.stdout

    def stop(self):
        if self.a11y:
            self.a11y.kill()
        self.daemon.kill()


class SoundServer:
    """The test sound server: speakers are a null sink; with a microphone,
    the default source "Sine microphone" hears a 440 Hz sine and "Silent
    microphone" silence.  Without one, the server has no capture source."""

    def __init__(self, root, out_dir, env, microphone=True):
        self.dir = os.path.join(root, "pulse")
        os.makedirs(os.path.join(self.dir, "runtime"), exist_ok=True)
        os.makedirs(os.path.join(self.dir, "state"), exist_ok=True)
        self.socket = os.path.join(self.dir, "native")
        with open(os.path.join(self.dir, "client.conf"), "w") as f:
            f.write("autospawn = no\n")
        self.env = {
            "PULSE_SERVER": "unix:" + self.socket,
            "PULSE_RUNTIME_PATH": os.path.join(self.dir, "runtime"),
            "PULSE_CLIENTCONFIG": os.path.join(self.dir, "client.conf"),
        }
        self._out = out_dir
        self._base_env = {**env, **self.env}
        lines = [f"load-module module-native-protocol-unix auth-anonymous=1 socket={self.socket}",
                 "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers"]
        if microphone:
            lines += [
                "load-module module-null-sink sink_name=mic_feed rate=32000 channels=1 "
                "sink_properties=device.description=Microphone-feed",
                "load-module module-remap-source master=mic_feed.monitor source_name=microphone "
                "source_properties='device.description=\"Sine microphone\"'",
                "load-module module-null-sink sink_name=silent_feed rate=32000 channels=1 "
                "sink_properties=device.description=Silence-feed",
                "load-module module-remap-source master=silent_feed.monitor source_name=silent_microphone "
                "source_properties='device.description=\"Silent microphone\"'",
                "set-default-source microphone",
            ]
        lines.append("set-default-sink speakers")
        with open(os.path.join(self.dir, "default.pa"), "w") as f:
            f.write("\n".join(lines) + "\n")
        nice = ["nice", "-n", "-10"] if self._can_raise_priority() else []
        server_env = {**self._base_env, "HOME": self.dir, "PULSE_STATE_PATH": os.path.join(self.dir, "state")}
        self.server = Child("pulseaudio", nice + [
            "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "--disallow-exit",
            "--use-pid-file=false", "--log-target=file:" + os.path.join(out_dir, "pulse.log"), "-n",
            "-F", os.path.join(self.dir, "default.pa")], server_env, os.path.join(out_dir, "pulse-stderr.log"))
        self.feeds = []
        wait_for(lambda: self.pactl("info").returncode == 0, 30, "the sound server")
        feed_log = os.path.join(out_dir, "sound-feeds.log")
        pcm = ["--rate=32000", "--channels=1", "--format=s16le", "--latency-msec=10"]
        if microphone:
            # A 440 Hz sine at half of full scale through one shell pipe: the
            # group ends both ends together.
            self.feeds.append(Child("sine feed", ["sh", "-c",
                                                  " ".join(nice) + " ffmpeg -loglevel error -f lavfi -i "
                                                  "sine=frequency=440:sample_rate=32000 -af volume=4 -f s16le -ac 1 - "
                                                  "| " + " ".join(nice) + " pacat --playback -d mic_feed "
                                                  + " ".join(pcm)], self._base_env, feed_log))
        # Silence keeps a null sink at a sound card's latency; idle, its
        # monitor hands out two seconds at a time.
        for sink in (["speakers", "silent_feed"] if microphone else ["speakers"]):
            self.feeds.append(Child("silence feed", ["sh", "-c", " ".join(nice + ["pacat", "--playback", "-d", sink]
                                                                          + pcm) + " </dev/zero"],
                                    self._base_env, feed_log))
        wait_for(lambda: self.sink_input_count() >= len(self.feeds), 30, "the sound feeds to play")
        if microphone:
            wait_for(self._microphone_in_real_time, 30, "the microphone to deliver in real time", interval=0)

    @staticmethod
    def _can_raise_priority():
        return subprocess.run(["nice", "-n", "-10", "true"], capture_output=True).returncode == 0

    def _microphone_in_real_time(self):
        # A new null sink's monitor comes in bursts for its first seconds.
        r = subprocess.run(["timeout", "0.5", "parec", "-d", "microphone", "--latency-msec=10", "--rate=32000",
                            "--channels=1", "--format=s16le"], env=self._base_env, capture_output=True)
        return len(r.stdout) >= 16000

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self._base_env, capture_output=True, text=True, timeout=20)

    def sink_input_count(self, sink=None):
        r = self.pactl("list", "short", "sink-inputs")
        if r.returncode != 0:
            return 0
        rows = [line.split("\t") for line in r.stdout.splitlines() if line.strip()]
        if sink is None:
            return len(rows)
        sinks = {row[1]: row[0] for row in (line.split("\t") for line in
                                             self.pactl("list", "short", "sinks").stdout.splitlines()) if len(row) > 1}
        index = sinks.get(sink)
        return sum(1 for row in rows if len(row) > 1 and row[1] == index)

    def running(self):
        return self.server.running()

    def kill_server(self):
        """The sound server dies at once, as one does that crashes."""
        self.server.signal_group(signal.SIGKILL)
        self.server.proc.wait(timeout=10)

    def stop(self):
        for feed in self.feeds:
            feed.kill()
        self.server.kill()
        shutil.rmtree(self.dir, ignore_errors=True)
