#!/usr/bin/env python3
"""Label templates against the independent codec.

    plakdor_labels_fixtures.py labels TESTEXE

Writes the seed template file with the codec, runs the test program under Wine with
PLAKDOR_FIXTURES naming the folder, then checks the file the program wrote: byte for byte
what the codec makes of the expected templates."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "codec"))
import labels_codec as lc  # noqa: E402

SOURCE = os.environ.get("SV_SOURCE_DIR", os.path.join(HERE, "..", ".."))


def run_exe(exe, folder):
    env = dict(os.environ)
    env["PLAKDOR_FIXTURES"] = "Z:" + folder.replace("/", "\\")
    rc = subprocess.call([os.path.join(SOURCE, "scripts", "wine-run.sh"), exe, "--gtest_brief=1"], env=env)
    if rc != 0:
        sys.exit("test program failed (%d)" % rc)


def seed_template():
    t = lc.new_template(b"Alt")
    t.update(calibrationLeft=-12.5, calibrationTop=30.0, aLeft=10.0, aTop=20.0, cLeft=250.5, cTop=1300.0,
             spare1=7, spare2=-3, calibrationLeft2=-12.5, calibrationTop2=30.0, aType=2, bType=0, cType=4)
    return t


def check_labels(exe):
    with tempfile.TemporaryDirectory(prefix="plakdor-labels-") as folder:
        seed = [seed_template()]
        with open(os.path.join(folder, "seed.cde"), "wb") as f:
            f.write(lc.encode_labels(seed))
        run_exe(exe, folder)
        written = open(os.path.join(folder, "written.cde"), "rb").read()
        new = lc.new_template(b"Etikettenbogen mit CD und Rand")
        new.update(bType=4, bLeft=1200.0, bTop=100.0)
        expected = lc.encode_labels(seed + [new])
        decoded, end = lc.decode_labels(written)
        if end != len(written):
            sys.exit("%d bytes after the last template" % (len(written) - end))
        if written != expected:
            for i, (got, want) in enumerate(zip(decoded, seed + [new])):
                for k in want:
                    if got.get(k) != want[k]:
                        print("template %d %s: %r, codec %r" % (i, k, got.get(k), want[k]))
            sys.exit("labels.cde differs from the codec's bytes (%d vs %d bytes)" % (len(written), len(expected)))
        print("labels.cde: %d bytes, equal to the codec" % len(written))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "labels":
        sys.exit(__doc__)
    check_labels(sys.argv[2])
