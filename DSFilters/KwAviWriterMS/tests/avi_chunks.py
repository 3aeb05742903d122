#!/usr/bin/env python3
"""Reads the structure of an AVI file: RIFF parts, stream headers, the chunks of every
'movi' list, 'idx1', the OpenDML super indexes and the standard indexes they point to."""
import struct
import sys


class Avi:
    def __init__(self, path):
        self.path = path
        self.riffs = []          # (form type, position, size)
        self.chunks = []         # movi data chunks: (ckid, header position, size)
        self.idx1 = []           # (ckid, flags, offset, size)
        self.idx1_pos = None
        self.movi_pos = []       # position of each 'movi' LIST header
        self.strh = []           # stream headers (dict)
        self.strf = []           # raw format blocks
        self.indx = []           # per stream: list of (qwOffset, dwSize, dwDuration) or None
        self.indx_chunk_id = []
        self.ix = {}             # fcc -> list of (base, entries [(offset, size)])
        self.junk_in_strl = []
        self.avih = None
        self.dmlh_frames = None
        with open(path, 'rb') as f:
            self.data_len = f.seek(0, 2)
            f.seek(0)
            self.f = f
            pos = 0
            while pos + 12 <= self.data_len:
                f.seek(pos)
                fcc, size, form = struct.unpack('<4sI4s', f.read(12))
                if fcc != b'RIFF':
                    raise ValueError('no RIFF at %d' % pos)
                self.riffs.append((form, pos, size))
                self._walk(pos + 12, pos + 8 + size, top=True)
                pos += 8 + size + (size & 1)
            self._read_ix()
            del self.f

    def _walk(self, start, end, top=False, in_movi=False, in_strl=False):
        f = self.f
        pos = start
        while pos + 8 <= end:
            f.seek(pos)
            fcc, size = struct.unpack('<4sI', f.read(8))
            if fcc == b'LIST':
                lt = f.read(4)
                if lt == b'movi':
                    self.movi_pos.append(pos)
                    self._walk(pos + 12, pos + 8 + size, in_movi=True)
                elif lt == b'strl':
                    self.junk_in_strl.append(False)
                    self.indx.append(None)
                    self.indx_chunk_id.append(None)
                    self._walk(pos + 12, pos + 8 + size, in_strl=True)
                else:
                    self._walk(pos + 12, pos + 8 + size)
            elif in_movi:
                self.chunks.append((fcc, pos, size))
            elif fcc == b'avih':
                self.avih = struct.unpack('<14I', f.read(56))
            elif fcc == b'strh':
                v = struct.unpack('<4s4sIHHIIIIIIIIhhhh', f.read(56))
                keys = ['fccType', 'fccHandler', 'dwFlags', 'wPriority', 'wLanguage', 'dwInitialFrames',
                        'dwScale', 'dwRate', 'dwStart', 'dwLength', 'dwSuggestedBufferSize', 'dwQuality',
                        'dwSampleSize', 'left', 'top', 'right', 'bottom']
                self.strh.append(dict(zip(keys, v)))
            elif fcc == b'strf':
                self.strf.append(f.read(size))
            elif fcc == b'JUNK' and in_strl:
                self.junk_in_strl[-1] = True
            elif fcc == b'indx' and in_strl:
                hdr = f.read(24)
                longs, sub, typ, n, ckid = struct.unpack('<HBBI4s', hdr[:12])
                entries = [struct.unpack('<QII', f.read(16)) for _ in range(n)]
                self.indx[-1] = entries
                self.indx_chunk_id[-1] = ckid
            elif fcc == b'dmlh':
                self.dmlh_frames = struct.unpack('<I', f.read(4))[0]
            elif fcc == b'idx1':
                self.idx1_pos = pos
                raw = f.read(size)
                self.idx1 = [struct.unpack_from('<4sIII', raw, i) for i in range(0, len(raw), 16)]
            pos += 8 + size + (size & 1)

    def _read_ix(self):
        f = self.f
        for s, entries in enumerate(self.indx):
            for (off, size, dur) in entries or []:
                f.seek(off)
                fcc, cb, longs, sub, typ, n, ckid, base, _ = struct.unpack('<4sIHBBI4sQI', f.read(32))
                items = [struct.unpack('<II', f.read(8)) for _ in range(n)]
                self.ix.setdefault(fcc, []).append((base, items, ckid, dur))

    def stream_chunks(self, ckid):
        return [c for c in self.chunks if c[0] == ckid]


def read_chunk(path, pos, size):
    with open(path, 'rb') as f:
        f.seek(pos + 8)
        return f.read(size)


if __name__ == '__main__':
    a = Avi(sys.argv[1])
    print('riffs', [(r[0], r[1], r[2]) for r in a.riffs])
    print('chunks', len(a.chunks), 'idx1', len(a.idx1), 'ix', {k: sum(len(x[1]) for x in v) for k, v in a.ix.items()})
    print('indx', [len(x) if x else None for x in a.indx], 'junk', a.junk_in_strl)
    for h in a.strh:
        print(h)
