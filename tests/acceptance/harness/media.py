"""The media file as the tests' own reader sees it (zq_probe)."""
import json
import os
import subprocess
import tempfile

BLOCK_NAMES = {1: "project", 2: "cursor", 3: "photo", 4: "points"}


def probe(path, extract=True):
    """A dict of the file's facts (see tools/zq_probe.cpp); with extract,
    "blocks" maps the ExtendData block names to their bytes and "camera" holds
    the webcam track as an MPEG-4 elementary stream (b"" without one)."""
    tool = os.environ.get("BRV_ZQ_PROBE")
    if not tool:
        raise RuntimeError("BRV_ZQ_PROBE must name the zq_probe tool")
    with tempfile.TemporaryDirectory() as out:
        r = subprocess.run([tool, path, out] if extract else [tool, path], capture_output=True, text=True,
                           timeout=120)
        if r.returncode != 0:
            raise AssertionError(f"zq_probe {path} failed: {r.stderr}")
        facts = json.loads(r.stdout)
        facts["blocks"] = {}
        facts["camera"] = b""
        if os.path.exists(os.path.join(out, "camera.m4v")):
            with open(os.path.join(out, "camera.m4v"), "rb") as f:
                facts["camera"] = f.read()
        for n, label in BLOCK_NAMES.items():
            p = os.path.join(out, f"block{n}")
            if os.path.exists(p):
                with open(p, "rb") as f:
                    facts["blocks"][label] = f.read()
    return facts
