#!/usr/bin/env python3
"""A small scripted ICY station on 127.0.0.1 for the faults a real server never makes.

    reader_icy_server.py <port-file> <stream.mp3> [<name>=<file> ...]

Binds a free port, writes it to <port-file>, and serves each connection by the first
part of its request path:
  /ok/<metaint>/<len>[/<rate>]  ICY 200 with in-band metadata every <metaint> bytes;
                        every block has length byte <len> (0..255; the title is cut to
                        fit); sent at <rate> bytes per second (64000)
  /split                the reply header in several TCP writes with pauses
  /metacut              small odd-sized writes, so metadata blocks straddle reads
  /close/<n>            ICY 200, then closes after n audio bytes
  /pause/<n>/<ms>       ICY 200, n audio bytes at once, nothing for ms milliseconds,
                        then the rest of the file
  /steps/<name>/<ms>    ICY 200 alone, then the named file in pieces of 4096 bytes, a
                        pause of ms milliseconds before each piece (one piece per read)
  /icy401 /icy400       ICY error replies
  /html                 an HTML page with HTTP/1.1 200
  /redirect             HTTP 302 to /ok/8192/2
  /loop                 HTTP 302 to itself
  /silent               accepts, reads the request and never answers
Streams send the file once (titles change every 3 metadata blocks) and then close.
"""
import socket
import sys
import threading
import time

stream = b""
files = {}
TITLES = ["Artist One - Song A", "Artist Two - Song B", "Artist Three - Song C"]


def meta_block(title, length_byte):
    text = ("StreamTitle='%s';StreamUrl='';" % title).encode()
    if length_byte == 0:
        return b"\x00"
    size = length_byte * 16
    if length_byte == 255:
        # A full block carries no terminator at all.
        body = (text + b"X" * size)[:size]
    else:
        body = (text[:size - 1] + b"\x00" * size)[:size]
    return bytes([length_byte]) + body


def with_metadata(data, metaint, length_byte):
    """Titles change about every 24 KB, so that each lasts several reads."""
    per = max(3, 24576 // metaint)
    out = bytearray()
    for i, at in enumerate(range(0, len(data), metaint)):
        out += data[at:at + metaint]
        if at + metaint <= len(data):
            out += meta_block(TITLES[(i // per) % len(TITLES)], length_byte)
    return bytes(out)


def icy_header(metaint):
    h = "ICY 200 OK\r\nicy-name:Loopback Station\r\nicy-genre:Test\r\nicy-br:128\r\n" \
        "content-type:audio/mpeg\r\nicy-notice2:scripted server\r\n"
    if metaint:
        h += "icy-metaint:%d\r\n" % metaint
    return (h + "\r\n").encode()


def send_paced(conn, data, piece=4096, rate=64000):
    """Sends at about twice the stream's rate, so a test of seconds sees titles change."""
    for at in range(0, len(data), piece):
        conn.sendall(data[at:at + piece])
        time.sleep(piece / rate)


def serve(conn):
    try:
        request = b""
        while b"\r\n\r\n" not in request and len(request) < 65536:
            part = conn.recv(4096)
            if not part:
                return
            request += part
        path = request.split(b" ")[1].decode() if len(request.split(b" ")) > 1 else "/"
        parts = [p for p in path.split("/") if p]
        kind = parts[0] if parts else ""
        if kind == "ok":
            metaint = int(parts[1]) if len(parts) > 1 else 8192
            length = int(parts[2]) if len(parts) > 2 else 2
            rate = int(parts[3]) if len(parts) > 3 else 64000
            conn.sendall(icy_header(metaint))
            send_paced(conn, with_metadata(stream, metaint, length), rate=rate)
        elif kind == "split":
            header = icy_header(8192)
            for at in range(0, len(header), 7):
                conn.sendall(header[at:at + 7])
                time.sleep(0.02)
            send_paced(conn, with_metadata(stream, 8192, 2))
        elif kind == "metacut":
            conn.sendall(icy_header(1000))
            send_paced(conn, with_metadata(stream, 1000, 3), piece=333)
        elif kind == "close":
            n = int(parts[1]) if len(parts) > 1 else 1000
            conn.sendall(icy_header(0))
            send_paced(conn, stream[:n])
        elif kind == "pause":
            n = int(parts[1]) if len(parts) > 1 else 32768
            ms = int(parts[2]) if len(parts) > 2 else 1500
            conn.sendall(icy_header(0) + stream[:n])
            time.sleep(ms / 1000.0)
            send_paced(conn, stream[n:])
        elif kind == "steps":
            data = files[parts[1]]
            ms = int(parts[2]) if len(parts) > 2 else 250
            conn.sendall(icy_header(0))
            for at in range(0, len(data), 4096):
                time.sleep(ms / 1000.0)
                conn.sendall(data[at:at + 4096])
        elif kind == "icy401":
            conn.sendall(b"ICY 401 Service Unavailable\r\n\r\n")
        elif kind == "icy400":
            conn.sendall(b"ICY 400 Server Full\r\n\r\n")
        elif kind == "html":
            body = b"<html><body>Not a stream</body></html>"
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                         b"Content-Length: %d\r\n\r\n" % len(body) + body)
        elif kind == "redirect":
            conn.sendall(b"HTTP/1.0 302 Found\r\nLocation: /ok/8192/2\r\nContent-Length: 0\r\n\r\n")
        elif kind == "loop":
            conn.sendall(b"HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n")
        elif kind == "silent":
            while conn.recv(4096):
                pass
            return
        else:
            conn.sendall(b"HTTP/1.0 404 Not Found\r\n\r\n")
        time.sleep(0.2)
    except OSError:
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def main():
    global stream
    port_file, source = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        stream = f.read()
    for arg in sys.argv[3:]:
        name, path = arg.split("=", 1)
        with open(path, "rb") as f:
            files[name] = f.read()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(16)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(srv.getsockname()[1]))
    import os
    os.rename(port_file + ".tmp", port_file)
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
