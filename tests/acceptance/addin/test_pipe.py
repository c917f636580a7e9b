"""The add-in's pipe to Impress is private: a socket another program made
under the name the pipe once had is never connected to, a dead Impress's
pipe is cleared, and a second launcher still joins the Impress of the
first."""
import os
import socket
import stat

from harness import WAIT, AcceptanceTest, wait_for

from addin.impress import PROGRAM, open_impress, pipe_name, record_path, socket_path, write_presentation
from addin.test_impress import processes_of


def predictable_name(env):
    """The name the pipe had when it was made from the user id and the
    runtime folder."""
    h = 1469598103934665603
    for c in env["XDG_RUNTIME_DIR"].rstrip("/").encode():
        h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return f"brivanta_quorvel_addin_{os.getuid()}_{h:016x}"


def listening_socket(path):
    if os.path.exists(path):
        os.unlink(path)
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    s.listen(8)
    s.setblocking(False)
    return s


def connections(s):
    n = 0
    while True:
        try:
            c, _ = s.accept()
        except BlockingIOError:
            return n
        c.close()
        n += 1


class PrivatePipe(AcceptanceTest):
    def test_planted_socket_is_ignored_and_launchers_share_one_impress(self):
        s = self.session
        # Someone was first at the old name; and a dead Impress left its
        # socket and the record of its pipe behind.
        planted = listening_socket(socket_path(predictable_name(s.env)))
        self.addCleanup(lambda: (planted.close(), os.unlink(socket_path(predictable_name(s.env)))))
        stale = "brivanta_quorvel_" + "0" * 32
        dead = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        dead.bind(socket_path(stale))
        dead.close()
        self.addCleanup(lambda: os.path.exists(socket_path(stale)) and os.unlink(socket_path(stale)))
        os.makedirs(os.path.dirname(record_path(s.env)), mode=0o700, exist_ok=True)
        with open(record_path(s.env), "w") as f:
            f.write(f"{stale}\n999999\n")

        talk = os.path.join(s.home, "Documents", "talk.odp")
        write_presentation(talk, ["One"])
        # Fails unless Impress comes up with the add-in's toolbar and menu.
        addin, client, frame = open_impress(s, talk)
        s.screenshot("impress-on-private-pipe")

        name = pipe_name(s.env)
        self.assertNotIn(name, (stale, predictable_name(s.env)))
        self.assertRegex(name, r"^brivanta_quorvel_[0-9a-f]{32}$")
        self.assertEqual(stat.S_IMODE(os.stat(record_path(s.env)).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(record_path(s.env))).st_mode), 0o700)
        self.assertFalse(os.path.exists(socket_path(stale)), "the dead Impress's socket is still there")

        # A second launcher hands its file to the same Impress and ends.
        second = os.path.join(s.home, "Documents", "second.odp")
        write_presentation(second, ["Two"])
        again = s.start(PROGRAM, second)
        self.assertEqual(again.wait_exit(WAIT * 2), 0, again.stderr()[-2000:])
        wait_for(lambda: any(f.getController().getModel().getURL().endswith("/second.odp")
                             and client.toolbar_items(f) for f in client.presentation_frames()),
                 WAIT * 2, "the second presentation in the first Impress, with the toolbar")
        offices = [a for _, a in processes_of(s.home) if a and os.path.basename(a[0]) == "soffice.bin"]
        self.assertEqual(len(offices), 1, offices)
        self.assertEqual(pipe_name(s.env), name)

        self.assertEqual(connections(planted), 0, "the planted socket was connected to")

        # Impress's end ends the add-in, and the record goes with them.
        try:
            client.desktop.terminate()
        except Exception:
            pass  # the bridge may go before the call's answer
        self.assertEqual(addin.wait_exit(WAIT * 2), 0, addin.stderr()[-2000:])
        self.assertFalse(os.path.exists(record_path(s.env)))
        self.assertEqual(connections(planted), 0, "the planted socket was connected to")
