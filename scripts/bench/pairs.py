#!/usr/bin/env python3
"""Times two commands the way a user meets them: whole processes, back to back.

    pairs.py [-n RUNS] [--warmup W] [--before CMD] [--cpus LIST] NAME_A CMD_A NAME_B CMD_B

Runs W warm-up rounds of both (not counted), then RUNS pairs alternating the order
(A B, B A, A B, ...) so that neither side always runs on a cache the other warmed. Each
command runs in `bash -c`; --before runs (untimed) before every timed command, e.g. to
delete an output file. Per command: wall time, CPU of the process tree (user + system of
every descendant it waited for), peak resident memory of the largest process, and the CPU
the wineserver of $WINEPREFIX spent meanwhile (a project program under Wine makes it work
for its every system call; zero for a native peer). Prints min and median of each side, and
the median of the per-pair ratios A/B for wall time and for CPU including the wineserver.
The machine's load (uptime) is printed before and after: on a shared machine the figures
are only comparable next to it. --cpus 0,1 runs both commands on those processors (taskset)
and moves the wineserver there for the time of the runs (a two-core machine's case); the
environment variable BENCH_CPUS gives the default, so that every bench script takes it.
"""
import argparse
import os
import resource
import shlex
import statistics
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def wineserver_pids():
    """Processes of the wineserver that serves $WINEPREFIX (its working folder is the
    server folder named after the prefix's device and inode)."""
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.path.isdir(prefix):
        return []
    st = os.stat(prefix)
    tag = "server-%x-%x" % (st.st_dev, st.st_ino)
    pids = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % pid) as f:
                if not f.read().strip().startswith("wineserver"):
                    continue
            if os.readlink("/proc/%s/cwd" % pid).endswith(tag):
                pids.append(int(pid))
        except OSError:
            pass
    return pids


def cpu_of(pids):
    total = 0.0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / TICK
        except OSError:
            pass
    return total


MISSED = [0]


def run(cmd, before, cpus=""):
    if before:
        subprocess.run(["bash", "-c", before], check=False)
    servers = wineserver_pids()
    if not servers and os.environ.get("WINEPREFIX"):
        MISSED[0] += 1
    if cpus:
        cmd = "taskset -c %s bash -c %s" % (cpus, shlex.quote(cmd))
    ws0 = cpu_of(servers)
    t0 = time.perf_counter()
    proc = subprocess.Popen(["bash", "-c", cmd], stdout=subprocess.DEVNULL)
    _, status, ru = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - t0
    ws = cpu_of(servers) - ws0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("pairs: command failed (%d): %s" % (os.waitstatus_to_exitcode(status), cmd))
    return {"wall": wall, "cpu": ru.ru_utime + ru.ru_stime, "ws": ws, "rss": ru.ru_maxrss / 1024.0}


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--before", default="")
    ap.add_argument("--cpus", default=os.environ.get("BENCH_CPUS", ""))
    ap.add_argument("name_a")
    ap.add_argument("cmd_a")
    ap.add_argument("name_b")
    ap.add_argument("cmd_b")
    a = ap.parse_args()
    print("load before: %s (%d cores%s)" % (load(), os.cpu_count(), ", runs on processors " + a.cpus if a.cpus else ""))
    servers = wineserver_pids()
    affinity = {}
    if a.cpus:
        cpus = set()
        for part in a.cpus.split(","):
            lo, _, hi = part.partition("-")
            cpus.update(range(int(lo), int(hi or lo) + 1))
        for pid in servers:
            affinity[pid] = os.sched_getaffinity(pid)
            os.sched_setaffinity(pid, cpus)
    try:
        for _ in range(a.warmup):
            run(a.cmd_a, a.before, a.cpus)
            run(a.cmd_b, a.before, a.cpus)
        res = {a.name_a: [], a.name_b: []}
        for i in range(a.n):
            order = [(a.name_a, a.cmd_a), (a.name_b, a.cmd_b)]
            if i % 2:
                order.reverse()
            for name, cmd in order:
                res[name].append(run(cmd, a.before, a.cpus))
    finally:
        for pid, cpus in affinity.items():
            try:
                os.sched_setaffinity(pid, cpus)
            except OSError:
                pass
    print("load after:  %s" % load())
    if MISSED[0]:
        print("note: no wineserver of $WINEPREFIX ran at the start of %d runs (start one with "
              "wineserver -p): its processor time is missing there" % MISSED[0])
    for name in (a.name_a, a.name_b):
        r = res[name]
        def mm(key):
            v = [x[key] for x in r]
            return "%.3f/%.3f" % (min(v), statistics.median(v))
        print("%-28s wall %s s  cpu %s s  wineserver %s s  peak %s MB   (min/median of %d)"
              % (name, mm("wall"), mm("cpu"), mm("ws"), mm("rss"), len(r)))
    ra, rb = res[a.name_a], res[a.name_b]
    wall = statistics.median([x["wall"] / y["wall"] for x, y in zip(ra, rb)])
    cpu = statistics.median([(x["cpu"] + x["ws"]) / max(1e-6, y["cpu"] + y["ws"]) for x, y in zip(ra, rb)])
    spread = lambda r: (max(x["cpu"] + x["ws"] for x in r) - min(x["cpu"] + x["ws"] for x in r)) / \
        max(1e-6, statistics.median([x["cpu"] + x["ws"] for x in r]))
    print("ratio %s/%s (median of per-pair ratios): wall %.2f  cpu incl. wineserver %.2f" % (a.name_a, a.name_b, wall, cpu))
    print("cpu spread (max-min)/median: %s %.0f %%, %s %.0f %%" % (a.name_a, 100 * spread(ra), a.name_b, 100 * spread(rb)))


if __name__ == "__main__":
    main()
