"""The recorder killed with -9 at random moments while it publishes from the
bar's Publish menu (SCORM, zip, the web package without byte ranges): after
each kill the project opens again on the bar and verifies, the recording is
the one the user made, and the package published before is either still
there whole or replaced by a whole new one."""
import os
import random
import shutil
import signal
import subprocess
import time
import zipfile

from harness import WAIT, AcceptanceTest, wait_for
from harness.media import probe

from recorder import bar as rec

ANIMATION = (700, 120, 320, 240)
RUNS = 4


def zip_whole(path):
    """The archive's members as (name, size, crc), when unzip finds it whole."""
    if subprocess.run(["unzip", "-tq", path], capture_output=True, timeout=60).returncode != 0:
        return None
    return sorted((i.filename, i.file_size, i.CRC) for i in zipfile.ZipFile(path).infolist())


def pieces_whole(folder, pieces):
    """The split package's files (name, size), when the page and every piece are there."""
    if not os.path.isdir(folder):
        return None
    names = set(os.listdir(folder))
    if "index.html" not in names or not all(f"{k}.bin" in names for k in range(pieces)):
        return None
    return sorted((n, os.path.getsize(os.path.join(folder, n))) for n in names
                  if os.path.isfile(os.path.join(folder, n)))


class PublishKilled(AcceptanceTest):
    def publish(self, recorder, bar, entry):
        """Chooses the entry; returns the window that says when it is done."""
        s = self.session
        menu = rec.open_menu(s, recorder, bar)
        rec.choose(s, recorder, menu, "Publish", entry)

    def finish(self, recorder, entry):
        s = self.session
        if entry == "Web package without byte ranges":
            s.answer_box(recorder, "OK", text_re="Finished!", timeout=WAIT * 4)
            return
        window = recorder.window(containing="Close", timeout=WAIT * 2)
        wait_for(lambda: any(t.startswith("The package is ready: ") for t in s.texts(window)) or None,
                 WAIT * 4, f"{entry} to be packed")
        s.click(recorder.control("Close", "push button", window=window))
        recorder.gone(window)

    def test_a_publish_killed_at_any_moment_keeps_the_project_and_a_whole_package(self):
        s = self.session
        s.start_animation(*ANIMATION)
        recorder = rec.start(s)
        b = rec.new_project(s, recorder)
        media = rec.project_path(recorder, b)
        rec.start_recording(s, recorder, b)
        rec.record_for(s, recorder, b, 2, rec.wiggle_pointer(s, ANIMATION))
        s.press("F9")
        rec.record_for(s, recorder, b, 4, rec.wiggle_pointer(s, ANIMATION))
        rec.stop_recording(s, recorder, b)
        pieces = len(rec.project_items(probe(media)["blocks"]["project"])) + 1
        rng = random.Random(int(os.environ.get("BRV_KILL_SEED", "6907")))

        table = [("Zip package", media + ".zip", zip_whole),
                 ("SCORM package", media + ".scorm.zip", zip_whole),
                 ("Web package without byte ranges", media + ".bin", lambda p: pieces_whole(p, pieces))]
        outcomes = {}
        for entry, package, whole in table:
            # One whole publish: the package the user has, and how long it takes.
            started = time.monotonic()
            self.publish(recorder, b, entry)
            self.finish(recorder, entry)
            took = time.monotonic() - started
            before = whole(package)
            self.assertIsNotNone(before, f"{entry}: the first package is not whole")
            kept = package + ".before"
            (shutil.copytree if os.path.isdir(package) else shutil.copyfile)(package, kept)
            outcomes[entry] = []
            for run in range(RUNS):
                # Opening a project may bring its embedded copy up to date:
                # the publish must leave it as it is now.
                recording = open(media, "rb").read()
                self.publish(recorder, b, entry)
                time.sleep(rng.uniform(0, took * 1.2))
                recorder.kill(signal.SIGKILL)
                recorder.wait_exit()
                what = f"{entry}, run {run}"
                facts = probe(media, extract=False)
                self.assertEqual(facts["core_verify"], 1, f"{what}: the project does not verify")
                self.assertEqual(facts["reader_rule"], "", f"{what}: the test reader finds a broken rule")
                self.assertEqual(open(media, "rb").read(), recording, f"{what}: the recording changed")
                now = whole(package)
                self.assertIsNotNone(now, f"{what}: the package is not whole")
                outcomes[entry].append("old" if now == before else "new")
                # The project opens again on the bar, ready for the next run.
                recorder = rec.start(s, media)
                b = rec.bar(recorder, timeout=60)
                self.assertEqual(rec.project_path(recorder, b), media)
            shutil.rmtree(kept, ignore_errors=True) if os.path.isdir(kept) else os.remove(kept)
        print("kill outcomes:", outcomes)
        self.assertEqual(rec.exit_program(s, recorder, b), 0)
