#!/usr/bin/env python3
"""Compares our decoder's raw 16-bit PCM with a reference decoder's.

compare_pcm.py mp3 <ours.raw> <reference.raw> <channels> <samples per frame>
    lengths within one frame, correlation above 0.99
compare_pcm.py exact <ours.raw> <reference.raw>
    same sample count, every sample within 1 LSB
"""
import array
import math
import sys


def load(path):
    a = array.array("h")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    if sys.byteorder != "little":
        a.byteswap()
    return a


def main():
    mode, ours_path, ref_path = sys.argv[1:4]
    ours, ref = load(ours_path), load(ref_path)
    if mode == "mp3":
        channels, frame = int(sys.argv[4]), int(sys.argv[5])
        diff = abs(len(ours) - len(ref)) // channels
        n = min(len(ours), len(ref))
        sx = sum(ours[i] for i in range(n)) / n
        sy = sum(ref[i] for i in range(n)) / n
        cov = vx = vy = 0.0
        for i in range(n):
            dx, dy = ours[i] - sx, ref[i] - sy
            cov += dx * dy
            vx += dx * dx
            vy += dy * dy
        corr = cov / math.sqrt(vx * vy) if vx and vy else 0.0
        print(f"{ours_path}: {len(ours) // channels} frames of samples, reference {len(ref) // channels}, "
              f"difference {diff}, correlation {corr:.5f}")
        ok = diff <= frame and corr > 0.99
    else:
        worst = max((abs(a - b) for a, b in zip(ours, ref)), default=0)
        print(f"{ours_path}: {len(ours)} samples, reference {len(ref)}, largest difference {worst}")
        ok = len(ours) == len(ref) and len(ours) > 0 and worst <= 1
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
