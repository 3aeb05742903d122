"""Helpers of the DVD source comparison tests: fixtures, the capture program under Wine,
title extraction from the video object files, and ffmpeg/ffprobe references."""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.environ.get('SV_SOURCE_DIR', os.path.abspath(os.path.join(HERE, '..', '..', '..')))
BIN = os.environ.get('SV_BIN_DIR') or os.path.join(os.environ.get('SV_BINARY_DIR', ''), 'bin')
WINE_RUN = os.path.join(SRC, 'scripts', 'wine-run.sh')
# The authored PAL and NTSC folders of the build, made once by the test "dvdsource_fixtures".
DVD_FIXTURES = os.path.join(os.environ.get('SV_BINARY_DIR', os.path.join(SRC, 'build')), 'dvdsource_fx')


def winpath(p):
    return 'Z:' + os.path.abspath(p).replace('/', '\\')


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout


def capture_many(ifo, outdir, sels):
    """Runs DvdCapture once for several selections ("T", "T:C", "T:lpcm"); returns
    {sel: ({tag: (data bytes, [(size, time or None)])}, duration)}."""
    if os.path.isdir(outdir):
        shutil.rmtree(outdir)
    os.makedirs(outdir)
    out = subprocess.run([WINE_RUN, os.path.join(BIN, 'DvdCapture.exe'), winpath(ifo), winpath(outdir)] +
                         ['sel=' + s for s in sels], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    res = {}
    for s in sels:
        sub = s.replace(':', '_')
        if out.returncode != 0 or ('[%s] result 0x00000000 code 1 ' % sub) not in out.stdout:
            raise AssertionError('capture failed (%s %s):\n%s' % (ifo, s, out.stdout))
        duration = int(out.stdout.split('[%s] duration ' % sub)[1].split()[0])
        folder = os.path.join(outdir, sub)
        got = {}
        for f in sorted(os.listdir(folder)):
            if f.endswith('.bin'):
                tag = f[:-4]
                data = open(os.path.join(folder, f), 'rb').read()
                samples = []
                for line in open(os.path.join(folder, tag + '.txt')):
                    n, t = line.split()
                    samples.append((int(n), None if t == '-' else int(t)))
                got[tag] = (data, samples)
        res[s] = (got, duration)
    return res


def nav_packs(vob_bytes):
    """(offset, vob id, cell id, VOBU start time) of every navigation pack."""
    res = []
    for off in range(0, len(vob_bytes) - 2047, 2048):
        p = vob_bytes[off:off + 2048]
        k = p.find(b'\x00\x00\x01\xbf')
        if 0 <= k < 64 and p[k + 6] == 0:
            l1 = (p[k + 4] << 8 | p[k + 5]) + 6
            d = k + l1
            if p[d:d + 4] == b'\x00\x00\x01\xbf' and p[d + 6] == 1:
                dsi = d + 7
                pci = k + 7
                vobu = int.from_bytes(p[pci + 12:pci + 16], 'big')
                res.append((off, p[dsi + 24] << 8 | p[dsi + 25], p[dsi + 27], vobu))
    return res


def extract(vob_path, vob_id, out_path, cells=None):
    """The packs of one VOB id (and of the given cell ids) as their own file; returns the
    first VOBU start time (90 kHz)."""
    data = open(vob_path, 'rb').read()
    navs = {off: (v, c, t) for off, v, c, t in nav_packs(data)}
    cur = None
    first = None
    res = bytearray()
    for off in range(0, len(data), 2048):
        if off in navs:
            cur = navs[off]
        if cur and cur[0] == vob_id and (cells is None or cur[1] in cells):
            if first is None:
                first = cur[2]
            res += data[off:off + 2048]
    with open(out_path, 'wb') as f:
        f.write(res)
    return first


def ff_stream(vob, sid, out_path, args=('-c', 'copy', '-f', 'data')):
    run(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-i', vob, '-map', '0:i:%s' % sid] + list(args) + [out_path])
    return open(out_path, 'rb').read()


def ff_packets(vob, sid):
    """[(pts 90 kHz or None, size)] of one stream in file order."""
    out = run(['ffprobe', '-v', 'error', '-select_streams', 'i:%s' % sid, '-show_entries', 'packet=pts,size',
               '-of', 'json', vob])
    res = []
    for p in json.loads(out).get('packets', []):
        pts = p.get('pts')
        res.append((int(pts) if pts is not None else None, int(p['size'])))
    return res


def to100ns(t90k):
    return t90k * 10000000 // 90000


# Our tag (hex stream or sub-stream id) -> ffmpeg's stream id.
def ff_id(tag):
    v = int(tag[-2:], 16)
    if 0xE0 <= v <= 0xEF or 0xC0 <= v <= 0xDF:
        return hex(0x100 | v)
    return hex(v)


def fail(msg):
    print('FAIL: ' + msg)
    sys.exit(1)
