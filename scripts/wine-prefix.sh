#!/usr/bin/env bash
# Makes the Wine prefix of this build tree once.
set -e
source "$(dirname "$0")/env.sh"
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"; flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: making prefix $WINEPREFIX"
  DISPLAY= wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  # German locale and code page inside Wine as well.
  wine reg add 'HKCU\Control Panel\International' /v Locale /d 00000407 /f >/dev/null 2>&1 || true
  # Wine's sound goes through ALSA (scripts/alsa-null.conf makes its default a null device).
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 || true
  wineserver -w
fi
# Wine's own fonts (fonts-wine) must lie in the prefix's Fonts folder: only from there do
# GDI+'s generic sans-serif family and "MS Shell Dlg" resolve to Tahoma (this Wine build
# does not copy them). Prefixes made before the package was installed get them now.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -f /usr/share/wine/fonts/tahoma.ttf ] && [ ! -f "$fonts/tahoma.ttf" ]; then
  mkdir -p "$fonts"
  cp -n /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts/"
fi
