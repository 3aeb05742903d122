// svdiag probe: the runtime parts the tests stand on, each tried with real data; svdiag
// windows: the desktop's windows.
#pragma once

// Prints one line a part: "probe <part> ok" or "probe <part> missing: install the Debian
// package <name> (<result>)"; returns 0 when every part works, 1 otherwise.
int runProbes();

// Prints the desktop's visible windows, a dialog's controls with them (svdiag windows).
int ListWindows();
