#!/usr/bin/env python3
"""A program that hangs in a script test is ended by wine-run.sh at the limit the script
gave it, before the script's own wait runs out, and the test's output shows where its
threads wait: the named function the worker waits in, and the program's own output so far."""
import os
import re
import subprocess
import sys
import time

SRC = os.environ['SV_SOURCE_DIR']
BIN = os.environ['SV_BIN_DIR']
LIMIT = 20
WINE_RUN = os.path.join(SRC, 'scripts', 'wine-run.sh')
# The time wine-run.sh takes for its report past the limit.
REPORT = int(re.search(r'^REPORT_SECONDS=(\d+)', open(WINE_RUN).read(), re.M).group(1))

start = time.time()
# As the script tests run their programs: a limit for wine-run.sh and a bound of our own
# past it and its report (a hang guard: wine-run.sh's own start counts on a busy machine).
p = subprocess.run([WINE_RUN, '--limit', str(LIMIT), os.path.join(BIN, 'crash_fixture.exe'), 'hang'],
                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT + REPORT + 60)
took = time.time() - start
out = p.stdout.decode('utf-8', 'replace').replace('\r', '')
print(out)
fails = []
if p.returncode != 124:
    fails.append('exit code %d, not 124 (ended at its limit)' % p.returncode)
if 'crash_fixture: about to hang' not in out:
    fails.append("the program's own output is lost")
# Both threads' stacks as the debugger walked them: the main thread waits in main, the worker
# in its named function.
stacks = re.findall(r'^Backtracing for thread \S+ in process \S+ \(crash_fixture\.exe\):\nBacktrace:\n((?:.*\S.*\n)+)',
                    out, re.M)


def frame_in(function):
    return any(re.search(r'^(=>|  )\d+ 0x[0-9a-f]+ %s\+' % function, s, re.M) for s in stacks)


if len(stacks) < 2:
    fails.append('%d thread backtraces in the output, not the two threads' % len(stacks))
if not frame_in('main'):
    fails.append("no backtrace shows the main thread's wait in main")
if not frame_in('waitForNothing'):
    fails.append('the backtraces do not name the function the worker waits in')
if 'did not end within %ds' % LIMIT not in out:
    fails.append('no word that the program was stopped at its limit')
print('hang reported after %.0f s, exit code %d' % (took, p.returncode))
for f in fails:
    print('FAIL ' + f)
sys.exit(1 if fails else 0)
