#!/usr/bin/env python3
"""Writes what `lsdvd -x` says of an authored DVD-Video folder as plain lines for the
media detector's test:
    title <number from 0> <length ms> <chapter count> <audio stream ids...>
    chapter <title> <chapter from 0> <length ms>

    lsdvd_expect.py <DVD folder> <output file>
"""
import ast
import subprocess
import sys

folder, target = sys.argv[1], sys.argv[2]
out = subprocess.run(["lsdvd", "-x", "-Oy", folder], capture_output=True, text=True, check=True).stdout
disc = ast.literal_eval(out[out.index("lsdvd = ") + len("lsdvd = "):])
lines = []
for t, track in enumerate(disc["track"]):
    ids = [str(int(a["streamid"], 16)) for a in track.get("audio", [])]
    chapters = track.get("chapter", [])
    lines.append(" ".join(["title", str(t), str(round(track["length"] * 1000)), str(len(chapters))] + ids))
    for c, chapter in enumerate(chapters):
        lines.append(f"chapter {t} {c} {round(chapter['length'] * 1000)}")
with open(target + ".tmp", "w") as f:
    f.write("\n".join(lines) + "\n")
import os
os.replace(target + ".tmp", target)
