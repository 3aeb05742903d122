#!/usr/bin/env bash
# Sets up, builds and starts Sonvix2 under Wine (on the current DISPLAY).
set -euo pipefail
here=$(dirname "$0")
"$here/setup.sh"
"$here/build.sh"
source "$here/env.sh"
"$here/wine-prefix.sh"
# The audio components (in-process COM server of this build) registered in the prefix.
wine_tool regsvr32 /s "$(winepath -w "$SV_BUILD/bin/kwvav.dll")"
exec wine "$SV_BUILD/bin/Sonvix2.exe" "$@"
