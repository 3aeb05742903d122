#!/usr/bin/env bash
# Installs the test printers in the Wine prefix of every input desktop ctest gave this run
# (or of this build tree's prefix): Wine's PostScript driver with the PPDs beside this
# script, each printing into a file of the build's artifacts folder, one per desktop:
#   test-printers.sh <sv_test_printer.exe>
# Run by the test fixture "test_printers" before every print test; the tests read the jobs
# from the port files (names and files: test_printer.h).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../env.sh"
exe=${1:?usage: test-printers.sh <sv_test_printer.exe>}
art="${SV_BINARY_DIR:-$SV_BUILD}/artifacts"
mkdir -p "$art"
# install: the two printers in the prefix the scripts chose (env.sh), port files named for
# its desktop.
install() {
  local run=("$here/../wine-run.sh" "$exe") port="$art/${SV_DESKTOP_ID:+desktop${SV_DESKTOP_ID}_}"
  # afx's printer: A4, 300 dpi.
  "${run[@]}" "Sonvix Testdrucker" "Sonvix Test PostScript" "$here/sonvix_test.ppd" "${port}afx_print_port.ps"
  # The label printer: A4 and 150 x 150 mm, 300 dpi, colour.
  "${run[@]}" "Sonvix Etikettendrucker" "Sonvix Label Test PostScript" "$here/sonvix_label_test.ppd" \
      "${port}plakdor_print_port.ps"
}
groups=${CTEST_RESOURCE_GROUP_COUNT:-0}
[ "$groups" != 0 ] || install
for ((g = 0; g < groups; g++)); do
  var=CTEST_RESOURCE_GROUP_${g}_DESKTOPS
  [[ ${!var} =~ id:([0-9]+) ]] || { echo "test-printers: no desktop in $var=${!var}" >&2; exit 1; }
  (export SV_DESKTOP_ID=${BASH_REMATCH[1]}; unset WINEPREFIX; install)
done
