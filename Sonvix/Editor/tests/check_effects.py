#!/usr/bin/env python3
"""Checks the editor page's effects, undo, redo and paste (effects.txt: "<file> <kind> <sel>")
against what sox makes of media/sweep.wav. The middle selection is where the invert on the
middle changed the sweep. Reverse, invert and silence must be exact; level, fades and
normalise within 1 LSB; everything outside the selection unchanged. Undo gives the sweep
back, redo the effect's file again, and a paste of the middle makes the sweep longer by
exactly the selection.

    check_effects.py WORKDIR   (run with /usr/bin/python3: numpy)
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        ch = w.getnchannels()
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, ch).astype(np.int32)


def write(path, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(frames.shape[1])
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(frames.astype("<i2").tobytes())


def sox(frames, args, tmp):
    src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.wav")
    write(src, frames)
    subprocess.run(["sox", "-D", "-q", src, dst] + args, check=True, stderr=subprocess.DEVNULL)
    return read(dst)


def expected(kind, seg, tmp):
    n = len(seg)
    if kind == "silence":
        return np.zeros_like(seg)
    if kind == "norm80":
        return sox(seg, ["norm", "%.4f" % (20 * np.log10(0.8))], tmp)
    args = {"reverse": ["reverse"], "invert": ["vol", "-1"], "level120": ["vol", "1.2"], "level80": ["vol", "0.8"],
            "fadein": ["fade", "t", "%ds" % n], "fadeout": ["fade", "t", "0", "%ds" % n, "%ds" % n]}[kind]
    return sox(seg, args, tmp)


def main():
    work = sys.argv[1]
    out = os.path.join(work, "out")
    sweep = read(os.path.join(work, "media", "sweep.wav"))
    with open(os.path.join(work, "effects.txt")) as f:
        rows = [l.split() for l in f if l.strip()]
    failures = []
    selection = None
    inverted = os.path.join(out, "mid_invert.wav")
    if os.path.exists(inverted):
        changed = np.nonzero(np.any(read(inverted) != sweep, axis=1))[0]
        if len(changed):
            selection = (int(changed[0]), int(changed[-1]) + 1)
            print("middle selection: frames %d..%d" % selection)
    with tempfile.TemporaryDirectory() as tmp:
        for name, kind, where in rows:
            got = read(os.path.join(out, name))
            if kind == "undo":
                if not np.array_equal(got, sweep):
                    failures.append("%s: undo does not give the sweep back" % name)
                continue
            if kind.startswith("redo:"):
                if not np.array_equal(got, read(os.path.join(out, kind[5:]))):
                    failures.append("%s: redo differs from the effect" % name)
                continue
            if selection is None and where == "middle":
                failures.append("%s: no middle selection found" % name)
                continue
            a, b = (0, len(sweep)) if where == "whole" else selection
            if kind == "paste":
                n = b - a
                if len(got) != len(sweep) + n:
                    failures.append("%s: %d frames, expected %d" % (name, len(got), len(sweep) + n))
                    continue
                diff = np.nonzero(np.any(got[:len(sweep)] != sweep, axis=1))[0]
                c = int(diff[0]) if len(diff) else len(sweep)
                if not (np.array_equal(got[c:c + n], sweep[a:b]) and np.array_equal(got[c + n:], sweep[c:])):
                    failures.append("%s: the pasted part is not the selection" % name)
                continue
            if len(got) != len(sweep):
                failures.append("%s: %d frames, expected %d" % (name, len(got), len(sweep)))
                continue
            if not (np.array_equal(got[:a], sweep[:a]) and np.array_equal(got[b:], sweep[b:])):
                failures.append("%s: changed outside the selection" % name)
            want = expected(kind, sweep[a:b], tmp)
            tolerance = 0 if kind in ("reverse", "invert", "silence") else 1
            worst = int(np.max(np.abs(got[a:b] - want))) if b > a else 0
            if worst > tolerance:
                failures.append("%s: differs from sox by %d LSB" % (name, worst))
    for f in failures:
        print("FAIL " + f)
    print("%d file(s) checked, %d failure(s)" % (len(rows), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
