#!/usr/bin/env bash
# Installs the test printers of this build tree's Wine prefix (Wine's PostScript driver with
# the PPDs beside this script, each printing into a file of the build's artifacts folder):
#   test-printers.sh <sv_test_printer.exe>
# Run by the test fixture "test_printers" before every print test; the tests read the jobs
# from the port files (names and files: test_printer.h).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../env.sh"
exe=${1:?usage: test-printers.sh <sv_test_printer.exe>}
art="${SV_BINARY_DIR:-$SV_BUILD}/artifacts"
mkdir -p "$art"
run() { "$here/../wine-run.sh" "$exe" "$@"; }
# afx's printer: A4, 300 dpi.
run "Sonvix Testdrucker" "Sonvix Test PostScript" "$here/sonvix_test.ppd" "$art/afx_print_port.ps"
# The label printer: A4 and 150 x 150 mm, 300 dpi, colour.
run "Sonvix Etikettendrucker" "Sonvix Label Test PostScript" "$here/sonvix_label_test.ppd" "$art/plakdor_print_port.ps"
