#!/usr/bin/env python3
"""Archives, dates, file search and internet files of the MFC-compatible layer against
independent references: a Python writer of the archive layout, Python's datetime,
os.walk, and Python's HTTP server on a loopback port with a request log.

usage: check_afx_data.py <afx_data_probe.exe> archive|dates|find|url"""
import datetime
import http.server
import os
import random
import socket
import struct
import subprocess
import sys
import tempfile
import threading

probe, what = sys.argv[1], sys.argv[2]
os.environ.setdefault("SV_BUILD", os.environ["SV_BINARY_DIR"])
wine_run = os.path.join(os.environ["SV_SOURCE_DIR"], "scripts", "wine-run.sh")
failures = []


def check(name, ok, detail=""):
    print(("ok: " if ok else "FAILED: ") + name + ("" if ok else " " + str(detail)[:400]))
    if not ok:
        failures.append(name)


def win(path):
    return "Z:" + path.replace("/", "\\")


def run(*args, env=None):
    out = subprocess.run([wine_run, "--limit", "120", probe] + list(args), capture_output=True,
                         timeout=120 + 60, env=env)
    return out.returncode, out.stdout.decode("cp1252", "replace")


# ---- archives ---------------------------------------------------------------------------
def ar_string(s):
    data = s.encode("cp1252")
    n = len(data)
    if n < 0xFF:
        head = struct.pack("<B", n)
    elif n < 0xFFFE:
        head = struct.pack("<BH", 0xFF, n)
    else:
        head = struct.pack("<BHI", 0xFF, 0xFFFF, n)
    return head + data


def table_string(n):
    return "".join("ä" if i == 0 else chr(ord("a") + i % 26) for i in range(n))


LENGTHS = [0, 254, 255, 65533, 65534, 70000]


def archive_reference():
    data = struct.pack("<BHiiIqfd", 0xAB, 0xBEEF, -1, -123456789, 0xDEADBEEF, -1234567890123456789, 0.1,
                       3.141592653589793)
    for n in LENGTHS:
        data += ar_string(table_string(n))
    return data


def check_archive():
    with tempfile.TemporaryDirectory() as d:
        ref = archive_reference()
        with open(os.path.join(d, "ref.bin"), "wb") as f:
            f.write(ref)
        rc, out = run("archive", win(d), win(os.path.join(d, "ref.bin")))
        check("probe ran", rc == 0, out)
        for name in ("file.bin", "mem.bin", "again.bin"):
            path = os.path.join(d, name)
            got = open(path, "rb").read() if os.path.exists(path) else b""
            first = next((i for i, (a, b) in enumerate(zip(got, ref)) if a != b), min(len(got), len(ref)))
            check(f"{name} equals the Python writer's bytes", got == ref,
                  f"{len(got)} vs {len(ref)} bytes, first difference at {first}")
        lines = out.splitlines()
        check("numbers read back", lines and lines[0] == "171 48879 -1 -123456789 3735928559 -1234567890123456789 "
              "0.100000001 3.1415926535897931", lines[:1])
        want = [f"string {n} equal" for n in LENGTHS]
        check("strings read back", lines[1:7] == want, lines[1:7])


# ---- dates ------------------------------------------------------------------------------
EPOCH = datetime.datetime(1899, 12, 30)


def ole_date(dt):
    lin = (dt - EPOCH) / datetime.timedelta(days=1)
    if lin >= 0:
        return lin
    day = int(lin // 1)
    return day - (lin - day)


def random_parts(rng):
    return [rng.randint(100, 9999), rng.randint(1, 12), rng.randint(1, 31), rng.randint(0, 23), rng.randint(0, 59),
            rng.randint(0, 59)]


def make(p):
    try:
        return datetime.datetime(*p)
    except ValueError:
        return None


def text(d):
    return f"{d.year:04d}-{d.month:02d}-{d.day:02d} {d.hour:02d}:{d.minute:02d}:{d.second:02d}"


def check_dates():
    rng = random.Random(20251214)
    cases = []
    for i in range(1000):
        a = random_parts(rng)
        if i % 10 == 0:
            a[0] = rng.randint(1898, 1901)  # around the epoch, where the fraction turns
        b = random_parts(rng)
        if i % 7 == 0:
            b = a[:3] + random_parts(rng)[3:]  # same day
        while make(b) is None:
            b[2] -= 1
        span = [rng.randint(-400000, 400000), rng.randint(-30, 30), rng.randint(-100, 100), rng.randint(-100, 100)]
        cases.append((a, b, span))
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "in.txt"), "w") as f:
            for a, b, s in cases:
                f.write(" ".join(str(x) for x in a + b + s) + "\n")
        rc, out = run("dates", win(os.path.join(d, "in.txt")), win(os.path.join(d, "out.txt")))
        check("probe ran", rc == 0, out)
        rows = open(os.path.join(d, "out.txt"), encoding="cp1252").read().splitlines()
    check("one answer per case", len(rows) == len(cases), len(rows))
    bad = []
    for (a, b, s), row in zip(cases, rows):
        da, db = make(a), make(b)
        if da is None:
            if row != "invalid":
                bad.append((a, row))
            continue
        span = datetime.timedelta(days=s[0], hours=s[1], minutes=s[2], seconds=s[3])
        try:
            total = da + span
            ok_sum = total >= datetime.datetime(100, 1, 1)
        except OverflowError:
            total, ok_sum = None, False
        want = [ole_date(da), text(da), str(da.isoweekday() % 7 + 1),
                str(da.timetuple().tm_yday), text(db), text(total) if ok_sum else "invalid",
                str(int((da - db).total_seconds())),
                str((da.date() > db.date()) - (da.date() < db.date())), str((da > db) - (da < db))]
        got = row.split("|")
        if len(got) != len(want) or abs(float(got[0]) - want[0]) > 1e-8 or got[1:] != want[1:]:
            bad.append((a, b, s, row, want))
    check("1000 random dates, sums, differences, weekdays and day order agree with Python", not bad, bad[:3])
    check("some cases were invalid dates", sum(r == "invalid" for r in rows) > 5)


# ---- file search ------------------------------------------------------------------------
def check_find():
    with tempfile.TemporaryDirectory() as d:
        rng = random.Random(5)
        for sub in ["", "a", "a/b", "leer", "Übung", "a/b/c.d"]:
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        for i, sub in enumerate(["", "a", "a/b", "Übung", "a/b/c.d", "a"]):
            for k in range(3):
                name = os.path.join(d, sub, f"datei{i}{k}" + [".txt", ".wav", ""][k])
                with open(name, "wb") as f:
                    f.write(os.urandom(rng.randint(0, 5000)))
        with open(os.path.join(d, "Größe ä.txt"), "wb") as f:
            f.write(b"x" * 1234)
        want = []
        dirs = 1
        for root, dnames, fnames in os.walk(d):
            rel = os.path.relpath(root, d)
            rel = "" if rel == "." else rel + "/"
            for n in dnames:
                want.append(rel + n + "/")
                dirs += 1
            for n in fnames:
                want.append(f"{rel}{n} {os.path.getsize(os.path.join(root, n))}")
        rc, out = run("find", win(d))
        check("probe ran", rc == 0, out)
        lines = out.splitlines()
        got = [l for l in lines if not l.startswith(("dots ", "missing ", "bad path"))]
        check("CFileFind lists what Python lists", sorted(got) == sorted(want),
              set(got) ^ set(want))
        check("paths are root plus name", not any(l.startswith("bad path") for l in lines))
        check("every folder shows its two dot entries", f"dots {2 * dirs}" in lines, lines[-3:])
        check("a pattern without matches finds nothing", "missing 0" in lines)


# ---- internet files ---------------------------------------------------------------------
def check_url():
    body = os.urandom(300 * 1024)
    log = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            log.append(self.path)
            if self.path == "/data.bin":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            else:
                self.send_error(404)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    env = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy", "all_proxy")}
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        closed = s.getsockname()[1]  # bound, never listening: connections are refused
        with tempfile.TemporaryDirectory() as d:
            out_path = os.path.join(d, "out.bin")
            rc, out = run("url", f"http://127.0.0.1:{port}/data.bin", win(out_path), env=env)
            check("300 KB file: status 200", out.startswith(f"status 200 bytes {len(body)}"), out)
            got = open(out_path, "rb").read() if os.path.exists(out_path) else b""
            check("300 KB file is byte-equal", got == body, len(got))
            check("one request for the open", log == ["/data.bin"], log)
            rc, out = run("url", f"http://127.0.0.1:{port}/missing.bin", win(out_path), env=env)
            check("missing file: status 404", out.startswith("status 404"), out)
            check("one request for the second open", log == ["/data.bin", "/missing.bin"], log)
            rc, out = run("url", f"http://127.0.0.1:{closed}/data.bin", win(out_path), env=env)
            check("closed port: CInternetException with WinINet's code 12029", out.startswith("error 12029 "), out)
            check("the exception has a message", len(out.strip().split(" ", 2)) == 3, out)
    server.shutdown()


{"archive": check_archive, "dates": check_dates, "find": check_find, "url": check_url}[what]()
sys.exit(1 if failures else 0)
