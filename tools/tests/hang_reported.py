#!/usr/bin/env python3
"""A program that hangs in a script test is ended by wine-run.sh at the limit the script
gave it, before the script's own wait runs out, and the test's output shows where its
threads wait: the named function the worker waits in, and the program's own output so far."""
import os
import subprocess
import sys
import time

SRC = os.environ['SV_SOURCE_DIR']
BIN = os.environ['SV_BIN_DIR']
LIMIT = 20

start = time.time()
# As the script tests run their programs: a limit for wine-run.sh and a bound of our own
# past it, left for the report.
p = subprocess.run([os.path.join(SRC, 'scripts', 'wine-run.sh'), '--limit', str(LIMIT),
                    os.path.join(BIN, 'crash_fixture.exe'), 'hang'],
                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT + 60)
took = time.time() - start
out = p.stdout.decode('utf-8', 'replace').replace('\r', '')
print(out)
fails = []
if p.returncode != 124:
    fails.append('exit code %d, not 124 (ended at its limit)' % p.returncode)
if 'crash_fixture: about to hang' not in out:
    fails.append("the program's own output is lost")
if 'Backtracing for thread' not in out:
    fails.append('no thread backtraces in the output')
if 'waitForNothing' not in out:
    fails.append('the backtraces do not name the function the worker waits in')
if 'did not end within %ds' % LIMIT not in out:
    fails.append('no word that the program was stopped at its limit')
print('hang reported after %.0f s, exit code %d' % (took, p.returncode))
for f in fails:
    print('FAIL ' + f)
sys.exit(1 if fails else 0)
