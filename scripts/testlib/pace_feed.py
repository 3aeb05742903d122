#!/usr/bin/env python3
"""Writes raw 16-bit stereo 44.1 kHz audio into a pipe at the real-time rate, then silence
until it is ended: pace_feed.py <raw file> <pipe>.

The pipe holds one page only. A short delay (a busy machine) is made up for at once; when the
reader stopped reading for more than 0.2 s (a blocked write: nobody captured), that
time is not made up for, so a capture that starts gets no burst of old sound."""
import fcntl
import os
import sys
import time

RATE = 44100
FRAME = 4
CHUNK = RATE // 100 * FRAME  # 10 ms
F_SETPIPE_SZ = 1031


def main():
    data = open(sys.argv[1], "rb").read()
    fd = os.open(sys.argv[2], os.O_WRONLY)
    try:
        fcntl.fcntl(fd, F_SETPIPE_SZ, 4096)
    except OSError:
        pass
    silence = bytes(CHUNK)
    start = time.monotonic()
    sent = 0      # bytes of the timeline passed (written or skipped)
    written = 0   # bytes of the file written
    while True:
        due = start + sent / (RATE * FRAME)
        now = time.monotonic()
        if due > now:
            time.sleep(due - now)
        elif now - due > 0.2:
            # The reader had stopped reading: carry on from now, without a burst.
            start = now - sent / (RATE * FRAME)
        chunk = data[written:written + CHUNK] if written < len(data) else silence
        if len(chunk) < CHUNK:
            chunk += bytes(CHUNK - len(chunk))
        os.write(fd, chunk)
        if written < len(data) <= written + CHUNK:
            print(f"feed: the file ended after {time.monotonic() - start:.3f} s", flush=True)
        written += CHUNK
        sent += CHUNK


if __name__ == "__main__":
    main()
