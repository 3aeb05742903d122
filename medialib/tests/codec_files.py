#!/usr/bin/env python3
"""The file of the codec tests' format choice checked by outside tools: ffprobe must find the
chosen bitrate, rate and channels, and mpg123 must decode it without complaint."""
import os
import subprocess
import sys

OUT = sys.argv[1]
fails = []


def check(cond, what):
    print(('ok   ' if cond else 'FAIL ') + what, flush=True)
    if not cond:
        fails.append(what)


lines = open(os.path.join(OUT, 'select.txt')).read().split('\n')
for line in filter(None, lines):
    name, bitrate, rate, channels = line.split()
    path = os.path.join(OUT, name)
    probe = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'a:0', '-show_entries',
                            'stream=codec_name,bit_rate,sample_rate,channels', '-of', 'default=nw=1', path],
                           capture_output=True, text=True, timeout=60)
    found = dict(l.split('=', 1) for l in probe.stdout.split() if '=' in l)
    check(probe.returncode == 0 and found.get('codec_name') == 'mp3', f'{name}: ffprobe sees MP3 ({found})')
    check(found.get('bit_rate') == bitrate, f'{name}: bitrate {found.get("bit_rate")} is the chosen {bitrate}')
    check(found.get('sample_rate') == rate and found.get('channels') == channels, f'{name}: {rate} Hz, {channels} ch')
    dec = subprocess.run(['mpg123', '-q', '-t', path], capture_output=True, text=True, timeout=60)
    check(dec.returncode == 0 and 'error' not in dec.stderr.lower(), f'{name}: mpg123 decodes it ({dec.stderr.strip()[:200]})')
sys.exit(1 if fails else 0)
