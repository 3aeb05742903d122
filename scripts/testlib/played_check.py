#!/usr/bin/env python3
"""Whether a WAV file's samples reached a raw recording of the sound output (s16le, 44.1 kHz
stereo): played_check.py <file.wav> <recording.raw> [<marker> <seconds>]

A loaded machine starves Wine's sound output even when the program handed it every frame
at once: the sink then plays silence between runs of sound, and the output can skip a few
dozen frames without a silence. So the sound is taken run by run: each run must be the
file's samples (each within 1 LSB) at their places, in order; a short skip inside a run
starts a new run at the frame that follows; together the runs must hold at least 98 % of
the file and reach its end.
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


def matched(want, at, part):
    """How many frames of the part follow the file from frame `at` on, each within 1 LSB."""
    n = min(len(part), len(want) - at)
    bad = np.flatnonzero(np.any(np.abs(want[at:at + n] - part[:n]) > 1, axis=1))
    return int(bad[0]) if len(bad) else n


def runs(want, part, least=16, give_up=256):
    """The part's runs of the file's frames: (file frame, frames) each, in the part's order.
    Frames that start no run of `least` frames are passed over; after `give_up` of them in a
    row the rest of the part is not the file."""
    found, pos, missed = [], 0, 0
    while pos < len(part) and missed < give_up:
        best = (0, -1)
        for at in np.flatnonzero(np.all(np.abs(want - part[pos]) <= 1, axis=1)):
            best = max(best, (matched(want, int(at), part[pos:]), int(at)))
        if best[0] >= least:
            found.append((best[1], best[0]))
            pos += best[0]
            missed = 0
        else:
            pos += 1
            missed += 1
    return found


def played(want, raw):
    got = np.frombuffer(open(raw, "rb").read(), "<i2").astype(np.int32)
    got = got[:len(got) // 2 * 2].reshape(-1, 2)
    # The file's runs in order; the count starts again at a run that goes back (a new play).
    covered, last = 0, -1
    for a, b in pieces(got):
        for at, n in runs(want, got[a:b]):
            if at < last:
                covered = 0
            covered += n
            last = at + n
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
