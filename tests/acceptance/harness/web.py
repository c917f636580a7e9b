"""Debian's lighttpd on 127.0.0.1 serving a folder of the test's own, over
HTTP or over HTTPS with a certificate made for the run (as
tests/support/net/web_server.cpp starts it for the unit tests)."""
import os
import socket
import subprocess
import time

from .processes import Child

LIGHTTPD = next((p for p in ("/usr/sbin/lighttpd", "/usr/bin/lighttpd") if os.access(p, os.X_OK)), None)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class WebServer:
    def __init__(self, session, doc_root, tls=False, name="lighttpd", extra_lines=()):
        if LIGHTTPD is None:
            raise RuntimeError("lighttpd is not installed (scripts/install-deps.sh)")
        self.tls = tls
        conf_dir = os.path.join(session.root, name)
        os.makedirs(conf_dir, exist_ok=True)
        lines = [f'server.document-root = "{doc_root}"', 'server.bind = "127.0.0.1"',
                 f'server.errorlog = "{os.path.join(session.out, name + "-error.log")}"',
                 'mimetype.assign = (".html" => "text/html", ".png" => "image/png", ".js" => "text/javascript", '
                 '".css" => "text/css", ".jpg" => "image/jpeg", ".mp4" => "video/mp4", '
                 '"" => "application/octet-stream")']
        lines += list(extra_lines)
        if tls:
            key, cert = os.path.join(conf_dir, "key.pem"), os.path.join(conf_dir, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                           check=True, capture_output=True, timeout=60)
            lines += ['server.modules += ("mod_openssl")', 'ssl.engine = "enable"', f'ssl.pemfile = "{cert}"',
                      f'ssl.privkey = "{key}"']
        # A port picked now may be taken before lighttpd binds it: try a few.
        for _ in range(5):
            self.port = free_port()
            conf = os.path.join(conf_dir, "lighttpd.conf")
            with open(conf, "w") as f:
                f.write("\n".join(lines + [f"server.port = {self.port}"]) + "\n")
            child = session.start_helper(name, [LIGHTTPD, "-D", "-f", conf])
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and child.running():
                if answers(self.port):
                    return
                time.sleep(0.05)
            child.kill()
        raise RuntimeError("lighttpd did not answer (see its log)")

    def url(self, path):
        return f"{'https' if self.tls else 'http'}://127.0.0.1:{self.port}{path}"
