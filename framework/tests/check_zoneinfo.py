#!/usr/bin/env python3
"""Local times of the framework's time functions against Python's zoneinfo for
Europe/Berlin, around every daylight-saving change from 1996 (since then the EU rule
has not changed, and the system's zone record carries one rule for all years) to 2037.

usage: check_zoneinfo.py <kwf_util_probe.exe>"""
import os
import subprocess
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

probe = sys.argv[1]
os.environ.setdefault("SV_BUILD", os.environ["SV_BINARY_DIR"])
wine_run = os.path.join(os.environ["SV_SOURCE_DIR"], "scripts", "wine-run.sh")
berlin = ZoneInfo("Europe/Berlin")


def offset(t):
    return datetime.fromtimestamp(t, berlin).utcoffset()


def transitions(year):
    """The UTC seconds at which the offset changes during the year, found by scanning
    hourly and narrowing down to the second."""
    found = []
    t = int(datetime(year, 1, 1, tzinfo=timezone.utc).timestamp())
    end = int(datetime(year + 1, 1, 1, tzinfo=timezone.utc).timestamp())
    while t < end:
        if offset(t) != offset(t + 3600):
            lo, hi = t, t + 3600
            while hi - lo > 1:
                mid = (lo + hi) // 2
                if offset(mid) == offset(lo):
                    lo = mid
                else:
                    hi = mid
            found.append(hi)
        t += 3600
    return found


instants = []
for year in range(1996, 2038):
    for change in transitions(year):
        instants += [change - 3600, change - 1, change, change + 1, change + 3599]
    instants += [int(datetime(year, 1, 15, 12, tzinfo=timezone.utc).timestamp()),
                 int(datetime(year, 7, 15, 12, tzinfo=timezone.utc).timestamp())]

out = subprocess.run([wine_run, probe, "time"] + [str(t) for t in instants],
                     capture_output=True, text=True, check=True).stdout
rows = [line.split("|") for line in out.splitlines() if line.count("|") == 4]
if len(rows) != len(instants):
    sys.exit(f"probe answered {len(rows)} of {len(instants)} times:\n{out}")

failures = 0
for t, (echo, system, emulated, daylight, text) in zip(instants, rows):
    local = datetime.fromtimestamp(t, berlin)
    want = local.strftime("%Y-%m-%d %H:%M:%S")
    want_dst = "1" if local.dst() else "0"
    # PrintDateTime uses the locale's short date (German: day.month.year).
    want_text = (f"{local.day}.{local.month}.{local.year} {local:%H:%M:%S}",
                 f"{local:%d.%m.%Y %H:%M:%S}")
    if echo != str(t) or system != want or emulated != want or daylight != want_dst or text not in want_text:
        failures += 1
        print(f"{t} ({datetime.fromtimestamp(t, timezone.utc):%Y-%m-%d %H:%M:%S} UTC): expected {want} "
              f"dst={want_dst}, got system={system} emulated={emulated} dst={daylight} text={text!r}")

print(f"{len(instants)} instants checked, {failures} differ")
sys.exit(1 if failures else 0)
