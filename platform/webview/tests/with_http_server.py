#!/usr/bin/env python3
"""Runs a test program under Wine beside Python's HTTP server on a free loopback port.
The server serves the folder given (pages of the test); every request path is appended
to a request log; a path without a file gets a small page naming it. The program learns both through its environment:
  SV_HTTP_BASE  http://127.0.0.1:<port>
  SV_HTTP_LOG   the request log (Windows path, Z: drive)
Usage: with_http_server.py <pages folder> <program> [arguments...]"""
import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading


def main():
    pages, program, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    log_dir = tempfile.mkdtemp(prefix="svhttp")
    log_path = os.path.join(log_dir, "requests.log")
    open(log_path, "w").close()
    lock = threading.Lock()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            with lock, open(log_path, "a") as f:
                f.write(self.path + "\n")
            if os.path.isfile(self.translate_path(self.path)):
                super().do_GET()
                return
            # Any other path: a small page naming it (tests navigate to odd paths).
            body = ("<html><body><p>Seite %s</p></body></html>" % self.path).encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=pages))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy", "all_proxy")}
    env["SV_HTTP_BASE"] = "http://127.0.0.1:%d" % server.server_address[1]
    env["SV_HTTP_LOG"] = "Z:" + log_path.replace("/", "\\")
    wine_run = os.path.join(os.environ["SV_SOURCE_DIR"], "scripts", "wine-run.sh")
    rc = subprocess.run([wine_run, program] + args, env=env).returncode
    server.shutdown()
    sys.exit(rc)


main()
