#!/usr/bin/env python3
"""Checks the files the editor page saved, line by line of manifest.txt
("<file> <rate> <channels> <tag|notag>"): ffprobe shows the rate and the channels, and
the file ends in the tag of media/tagged.mp3 exactly when the line says "tag".

    check_saved.py WORKDIR
"""
import json
import os
import subprocess
import sys


def main():
    work = sys.argv[1]
    with open(os.path.join(work, "media", "tagged.mp3"), "rb") as f:
        tag = f.read()[-128:]
    assert tag.startswith(b"TAG")
    failures = 0
    with open(os.path.join(work, "manifest.txt")) as f:
        lines = [l.split() for l in f if l.strip()]
    for name, rate, channels, tagged in lines:
        path = os.path.join(work, "out", name)
        probe = json.loads(subprocess.run(
            ["ffprobe", "-v", "error", "-show_streams", "-select_streams", "a", "-of", "json", path],
            capture_output=True, text=True).stdout or "{}")
        streams = probe.get("streams", [])
        if not streams:
            print("FAIL %s: no audio stream" % name)
            failures += 1
            continue
        s = streams[0]
        if int(s["sample_rate"]) != int(rate) or int(s["channels"]) != int(channels):
            print("FAIL %s: %s Hz, %s channels (expected %s, %s)" % (name, s["sample_rate"], s["channels"], rate,
                                                                     channels))
            failures += 1
        with open(path, "rb") as f:
            ends_in_tag = f.read()[-128:] == tag
        if ends_in_tag != (tagged == "tag"):
            print("FAIL %s: %s" % (name, "ends in the tag" if ends_in_tag else "lacks the tag"))
            failures += 1
    if not lines:
        print("FAIL: nothing saved")
        failures += 1
    print("%d file(s) checked, %d failure(s)" % (len(lines), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
