"""What the test sound server's speakers play, heard through their monitor.

A listener is started before the program is asked to play and waits until
the monitor delivers, so a slow start of parec on a busy machine never cuts
off the beginning of what is to be heard."""
import array
import math
import subprocess
import threading
import time

from .processes import wait_for


class Speakers:
    def __init__(self, session, rate=32000):
        self.rate = rate
        self._pcm = bytearray()
        self._lock = threading.Lock()
        self._p = subprocess.Popen(["parec", "-d", "speakers.monitor", f"--rate={rate}", "--channels=1",
                                    "--format=s16le", "--latency-msec=20"],
                                   env=session.sound._base_env, stdout=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        # The speakers always play (silence at least), so data flows once parec runs.
        wait_for(lambda: self.seconds() >= 0.1 or None, 30, "the speakers' monitor to deliver")

    def _read(self):
        while True:
            chunk = self._p.stdout.read1(4096)
            if not chunk:
                return
            with self._lock:
                self._pcm += chunk

    def seconds(self):
        """How much has been heard so far."""
        with self._lock:
            return len(self._pcm) / 2 / self.rate

    def mark(self):
        """A point in what is heard, for windows(since=...)."""
        return self.seconds()

    def stop(self):
        self._p.terminate()
        self._p.wait(10)
        self._reader.join(10)

    def samples(self, since=0.0):
        with self._lock:
            raw = bytes(self._pcm[int(since * self.rate) * 2:])
        return array.array("h", raw[:len(raw) // 2 * 2])

    def windows(self, since=0.0, ms=100):
        """RMS of each whole window of ms milliseconds heard since a mark."""
        return rms_windows(self.samples(since), self.rate * ms // 1000)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def rms_windows(pcm, n):
    return [math.sqrt(sum(v * v for v in pcm[i:i + n]) / n) for i in range(0, len(pcm) - n + 1, n)]


def rms(pcm):
    return math.sqrt(sum(v * v for v in pcm) / len(pcm)) if pcm else 0.0


def level(session, seconds=1.0):
    """RMS of what the speakers play over the next seconds."""
    with Speakers(session) as sp:
        start = sp.mark()
        time.sleep(seconds)
        return rms(sp.samples(start))


def while_playing(session, seconds, start_playing, rate=32000):
    """Everything the speakers play from just before start_playing() is
    called until seconds after it."""
    with Speakers(session, rate) as sp:
        start = sp.mark()
        start_playing()
        wait_for(lambda: sp.seconds() - start >= seconds or None, seconds + 30, "the speakers to be heard")
        return sp.samples(start)


def loud_stretch(levels, threshold=300):
    """(first, last) index of the loud windows and whether any window between
    them is quiet; None when nothing was loud."""
    loud = [i for i, v in enumerate(levels) if v > threshold]
    if not loud:
        return None
    return loud[0], loud[-1], any(v <= threshold for v in levels[loud[0]:loud[-1] + 1])
