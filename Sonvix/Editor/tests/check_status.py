#!/usr/bin/env python3
"""Checks the editor page's format field against the files saved at that moment (status.txt:
"<file in out/>|<the field's text>" per line): the samples it names are the file's (ffprobe),
its seconds the file's length to the hundredth. check_status.py <work folder>"""
import os
import re
import subprocess
import sys


def samples(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=duration_ts,sample_rate", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout.strip()
    rate, count = out.split(",")
    return int(count), int(rate)


def main():
    root = sys.argv[1]
    failures = 0
    for line in open(os.path.join(root, "status.txt"), encoding="cp1252"):
        name, text = line.rstrip("\r\n").split("|", 1)
        m = re.search(r" (\d+\.\d\d) sec; (\d+) Samples$", text)
        count, rate = samples(os.path.join(root, "out", name))
        want = f"{int(count * 100 / rate + 0.5) / 100:.2f} sec; {count} Samples"
        ok = m is not None and int(m.group(2)) == count and abs(float(m.group(1)) - count / rate) <= 0.005 + 1e-9
        print(f"{name}: field '{text}', file {count} samples ({want})" + ("" if ok else "  FAIL"))
        failures += not ok
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
