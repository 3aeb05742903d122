#!/usr/bin/env python3
"""Processor time of the program in its copy phases, for copy_bench.sh.

    copy_cpu.py sample <samples file> <program path fragment>    (runs until killed)
    copy_cpu.py report <samples file> <bench log>

`sample` records ten times a second the user + system seconds of every process whose command
line holds the fragment (the program of this build) and of the wineserver of $WINEPREFIX.
`report` takes the copy phases the bench printed ("copy from <t0> to <t1>", Unix seconds) and
prints, per phase and as the median, the seconds the program and the wineserver computed in
it beside its wall time: the rest of the wall time was spent waiting.
"""
import os
import statistics
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except OSError:
        return None


def server_tag():
    st = os.stat(os.environ["WINEPREFIX"])
    return "server-%x-%x" % (st.st_dev, st.st_ino)


def sample(out, fragment):
    tag, verdict = server_tag(), {}
    with open(out, "a") as f:
        while True:
            # a process is looked at when its number appears (numbers are reused on a busy machine)
            now_running = {pid for pid in os.listdir("/proc") if pid.isdigit()}
            for pid in list(verdict):
                if pid not in now_running:
                    del verdict[pid]
            for pid in now_running:
                if pid in verdict:
                    continue
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as c:
                        cmd = c.read().replace(b"\0", b" ").decode(errors="replace")
                    if fragment.lower() in cmd.lower():
                        verdict[pid] = "program"
                    elif "wineserver" in cmd and os.readlink("/proc/%s/cwd" % pid).endswith(tag):
                        verdict[pid] = "wineserver"
                    else:
                        verdict[pid] = None
                except OSError:
                    verdict[pid] = None
            now = time.time()
            for pid, kind in list(verdict.items()):
                if kind:
                    t = cpu(pid)
                    if t is not None:
                        f.write("%.3f %s %s %.2f\n" % (now, kind, pid, t))
            f.flush()
            time.sleep(0.1)


def report(samples, log):
    rows = []
    with open(samples) as f:
        for line in f:
            t, kind, pid, c = line.split()
            rows.append((float(t), kind, pid, float(c)))
    phases = []
    with open(log) as f:
        for line in f:
            if line.startswith("copy from "):
                _, _, t0, _, t1 = line.split()
                phases.append((float(t0), float(t1)))

    def used(kind, t0, t1):
        # per process: its last reading before the phase (0 if it started later), its first after
        total = 0.0
        for pid in {r[2] for r in rows if r[1] == kind and t0 - 5 <= r[0] <= t1 + 5}:
            mine = [r for r in rows if r[2] == pid and t0 - 10 <= r[0] <= t1 + 10]
            before = [r[3] for r in mine if r[0] <= t0]
            after = [r[3] for r in mine if r[0] >= t1]
            if after:
                total += after[0] - (before[-1] if before else 0.0)
        return total

    got = []
    for t0, t1 in phases:
        p, w = used("program", t0, t1), used("wineserver", t0, t1)
        got.append((t1 - t0, p, w))
        print("copy phase %.2f s: program %.2f s of processor time, wineserver %.2f s" % (t1 - t0, p, w))
    if got:
        print("median: copy phase %.2f s, program %.2f s, wineserver %.2f s (readings 0.1 s apart)"
              % tuple(statistics.median(x[i] for x in got) for i in range(3)))


if __name__ == "__main__":
    if sys.argv[1] == "sample":
        sample(sys.argv[2], sys.argv[3])
    else:
        report(sys.argv[2], sys.argv[3])
