#!/usr/bin/env python3
"""Per title and chapter: load, select, run to completion. Each chapter's capture is a
piece of the title's capture, in order, and joined they are the title's capture apart
from what the end guard (the final 80 ms of each selection) holds back."""
import os
import subprocess
import sys

from dvdsource_common import *

work = sys.argv[1]
fx = os.path.join(work, 'fixtures')
subprocess.run(['bash', os.path.join(HERE, 'make_dvd_fixtures.sh'), fx], check=True)
ifo = os.path.join(fx, 'pal', 'VIDEO_TS', 'VIDEO_TS.IFO')

TITLES = ((0, 3), (1, 4))
sels = []
for title, chapters in TITLES:
    sels += ['%d' % title] + ['%d:%d' % (title, c) for c in range(chapters)]
caps = capture_many(ifo, os.path.join(work, 'cap'), sels)
for title, chapters in TITLES:
    whole, duration = caps['%d' % title]
    parts = [caps['%d:%d' % (title, c)][0] for c in range(chapters)]
    for tag, (data, samples) in whole.items():
        if not data:
            continue
        rate = len(data) / (duration / 1e7)
        allowed = int(rate * 0.12) + 4096     # 80 ms and one frame or packet per chapter end
        pos = 0
        missing = 0
        for c, got in enumerate(parts):
            piece = got[tag][0] if tag in got else b''
            if not piece:
                continue
            k = data.find(piece, pos)
            if k < 0:
                fail('title %d chapter %d stream %s: not a piece of the title' % (title, c, tag))
            if k - pos > allowed:
                fail('title %d chapter %d stream %s: %d bytes of the title missing before it' % (title, c, tag, k - pos))
            missing += k - pos
            pos = k + len(piece)
        if len(data) - pos > allowed:
            fail('title %d stream %s: %d bytes missing at the end' % (title, tag, len(data) - pos))
        print('title %d stream %s: %d chapters joined cover %d of %d bytes' % (title, tag, chapters,
                                                                            len(data) - missing - (len(data) - pos), len(data)))
# title= and chapter= count as a player shows them: title=2 chapter=1 is the selection "1:0".
out = subprocess.run([WINE_RUN, os.path.join(BIN, 'DvdCapture.exe'), winpath(ifo), '-', 'null', 'title=2', 'chapter=1'],
                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
if '[] duration %d ' % caps['1:0'][1] not in out or '[] result 0x00000000 code 1 ' not in out:
    fail('title=2 chapter=1 is not the second title\'s first chapter:\n%s' % out)
print('OK')
