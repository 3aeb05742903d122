#!/usr/bin/env bash
# Sets up, builds and starts Sonvix2 under Wine (on the current DISPLAY).
set -euo pipefail
here=$(dirname "$0")
"$here/setup.sh"
"$here/build.sh"
source "$here/env.sh"
"$here/wine-prefix.sh"
exec wine "$SV_BUILD/bin/Sonvix2.exe" "$@"
