// svdiag probe: the runtime parts the tests stand on, each tried with real data.
#pragma once

// Prints one line a part: "probe <part> ok" or "probe <part> missing: install the Debian
// package <name> (<result>)"; returns 0 when every part works, 1 otherwise.
int runProbes();
