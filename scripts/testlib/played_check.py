#!/usr/bin/env python3
"""Whether a WAV file's samples reached a raw recording of the sound output (s16le, 44.1 kHz
stereo): played_check.py <file.wav> <recording.raw> [<marker> <seconds>]

A loaded machine can starve the stream: the sink then plays silence, and a device that ran
dry may skip a few frames. So the sound between runs of silence is taken piece by piece:
each piece must be the file's samples (each within 1 LSB) at its place, the pieces in order,
and together at least 98 % of the file.
With a marker file and a time, the recording is looked at again as it grows, up to that time,
and the marker is made once the samples are all there."""
import os
import sys
import time
import wave

import numpy as np


def pieces(got):
    """The runs of sound in the recording, split at silences of 64 frames or more."""
    silent = np.all(got == 0, axis=1)
    edges = np.flatnonzero(np.diff(np.concatenate(([1], silent.astype(np.int8), [1]))))
    runs = [[int(a), int(b)] for a, b in zip(edges[::2], edges[1::2])]
    joined = []
    for r in runs:
        if joined and r[0] - joined[-1][1] < 64:
            joined[-1][1] = r[1]
        else:
            joined.append(r)
    return joined


def place(want, part):
    """Where the part stands in the file (its frames each within 1 LSB), or -1."""
    for at in np.flatnonzero(np.all(np.abs(want - part[0]) <= 1, axis=1)):
        if at + len(part) <= len(want) and int(np.max(np.abs(want[at:at + len(part)] - part))) <= 1:
            return int(at)
    return -1


def played(want, raw):
    got = np.frombuffer(open(raw, "rb").read(), "<i2").astype(np.int32)
    got = got[:len(got) // 2 * 2].reshape(-1, 2)
    # The file's pieces, in order; the search starts again at a piece that does not follow.
    covered, last = 0, -1
    for a, b in pieces(got):
        at = place(want, got[a:b])
        if at < 0 or at < last:
            covered, last = 0, -1
            at = place(want, got[a:b]) if at >= 0 else -1
            if at < 0:
                continue
        covered += b - a
        last = at + (b - a)
        if covered >= 0.98 * len(want) and last >= len(want) - 64:
            return "played: %d of %d frames, in order, each within 1 LSB" % (covered, len(want))
    return None


def main():
    w = wave.open(sys.argv[1])
    want = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.int32).reshape(-1, 2)
    raw = sys.argv[2]
    marker = sys.argv[3] if len(sys.argv) > 3 else None
    until = time.monotonic() + (float(sys.argv[4]) if marker else 0)
    size = -1
    while True:
        now = os.path.getsize(raw) if os.path.exists(raw) else 0
        if now != size:
            size = now
            found = played(want, raw)
            if found:
                print(found)
                if marker:
                    open(marker, "w").close()
                return 0
        if time.monotonic() >= until:
            return "the played file is not in the output (%d bytes there)" % size
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
