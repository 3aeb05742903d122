#!/usr/bin/env python3
"""Checks the recording the editor page saved (out/recorded.wav): the fed 1 kHz tone at
-6 dBFS (its first 0.2 s left out), at least 2.7 s long (the test held the recording 3 s
after it saw the server's recording stream) and at most 0.3 s longer than the time from the
press of "Aufnahme" to the end of the stream seen (recorded.txt: those seconds). The clicks'
way to the program takes what a loaded machine gives it, so the length is bounded, not fixed.

    check_recorded.py WORKDIR
"""
import os
import sys
import wave

import numpy as np


def main():
    work = sys.argv[1]
    most = float(open(os.path.join(work, "recorded.txt")).read())
    w = wave.open(os.path.join(work, "out", "recorded.wav"))
    rate = w.getframerate()
    pcm = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, w.getnchannels())
    seconds = len(pcm) / rate
    left = pcm[int(0.2 * rate):, 0]
    crossings = np.count_nonzero((left[:-1] < 0) & (left[1:] >= 0))
    hz = crossings * rate / max(len(left), 1)
    level = 20 * np.log10(np.sqrt(2 * np.mean(left ** 2)) / 32768.0) if len(left) else -99
    print("recorded %.3f s (from the press to the end seen %.3f s), %.1f Hz at %.2f dBFS" % (seconds, most, hz, level))
    failures = []
    if seconds < 2.7 or seconds > most + 0.3:
        failures.append("length")
    if abs(hz - 1000) > 10:
        failures.append("frequency")
    if abs(level + 6) > 1:
        failures.append("level")
    if failures:
        print("FAIL recorded.wav: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
