#!/usr/bin/env python3
"""Scripted update server for the update check tests, on a free loopback port.

    update_server.py PORTFILE LOGFILE

Each case is a path prefix: GET /<case>/software/sonvix.ini answers with that case's
status and body. Every request line is appended to LOGFILE. The port is written to
PORTFILE (through a temporary name, so a reader never sees half of it)."""
import http.server
import os
import time
import sys

CASES = {
    "current": (200, b"[sonvix_2_1033];1.9;http://dl.example.com/en;\r\n[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;\r\n"),
    "newer": (200, b"[sonvix_2_1031];2.0.0.2;http://dl.example.com/neu;\r\n"),
    "language": (200, b"[sonvix_2_1033];2.0.0.2;http://dl.example.com/en;\r\n"),
    # error pages whose bodies look like records: they are no update file
    "e404": (404, b"[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;"),
    "e500": (500, b"[sonvix_2_1031];2.0.0.2;http://dl.example.com/fehler;"),
    "padding": (200, b"#" * 5000 + b"[sonvix_2_1031];2.0.0.2;http://dl.example.com/spaet;"),
    "nosemi": (200, b"[sonvix_2_1031];2.0.0.2;http://dl.example.com/rest\r\n"),
    "fileurl": (200, b"[sonvix_2_1031];2.0.0.2;file:///C:/windows/notepad.exe;"),
    "slow": (200, b"[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;"),  # answered after 1.5 s
    "big": (200, b"[sonvix_2_1031];2.0.0.2;http://dl.example.com/gross;\r\n" + b"x" * 3000000),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(LOG, "a") as f:
            f.write("%s %s\n" % (self.command, self.path))
        parts = self.path.split("/", 2)
        case = parts[1] if len(parts) > 2 else ""
        status, body = CASES.get(case, (404, b"nicht gefunden"))
        if parts[2:] != ["software/sonvix.ini"]:
            status, body = 404, b"nicht gefunden"
        if case == "slow":
            time.sleep(1.5)
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    portfile, LOG = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(portfile + ".tmp", portfile)
    server.serve_forever()
