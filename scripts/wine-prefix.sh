#!/usr/bin/env bash
# Makes the Wine prefix of this build tree once, and brings its settings up to date (a
# stamp per settings version, so an older prefix gets new settings without being remade).
set -e
source "$(dirname "$0")/env.sh"
settings=2
stamp="$WINEPREFIX/.sv-settings-$settings"
fonts="$WINEPREFIX/drive_c/windows/Fonts"
fonts_ready() { [ ! -f /usr/share/wine/fonts/tahoma.ttf ] || [ -f "$fonts/tahoma.ttf" ]; }
[ -f "$stamp" ] && fonts_ready && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"; flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: making prefix $WINEPREFIX"
  DISPLAY= wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# Wine's own fonts (fonts-wine) must lie in the prefix's Fonts folder: only from there do
# GDI+'s generic sans-serif family and "MS Shell Dlg" resolve to Tahoma (this Wine build
# does not copy them). Prefixes made before the package was installed get them now.
if ! fonts_ready; then
  mkdir -p "$fonts"
  cp -n /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts/"
fi
[ -f "$stamp" ] && exit 0
reg() { wine reg add "$@" /f >/dev/null 2>&1 || { echo "wine: could not set $1 $3 in $WINEPREFIX" >&2; return 1; }; }
# German locale and code page inside Wine as well.
reg 'HKCU\Control Panel\International' /v Locale /d 00000407
# Wine's sound goes through ALSA (scripts/alsa-null.conf makes its default a null device).
reg 'HKCU\Software\Wine\Drivers' /v Audio /d alsa
# A crash prints Wine's report and backtrace and ends the program: no crash dialog that
# would wait on the X display until the test's time-out.
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
# No `wineserver -w` here: a persistent server of a test run may be up; it saves the
# registry itself.
touch "$stamp"
