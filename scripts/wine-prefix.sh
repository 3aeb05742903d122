#!/usr/bin/env bash
# Makes the Wine prefix of this build tree once, and brings its settings up to date (a
# stamp per settings version, so an older prefix gets new settings without being remade).
set -e
source "$(dirname "$0")/env.sh"
settings=3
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
# Now and then one `wine reg` fails on a busy machine while the others of the same set-up
# succeed: each setting is tried again before the set-up gives up, and then says what reg said.
reg() {
  local out try
  for try in 1 2 3; do
    out=$(wine reg add "$@" /f 2>&1) && return 0
  done
  echo "wine: could not set $1 $3 in $WINEPREFIX (reg: ${out:-no output})" >&2
  return 1
}
# German locale and code page inside Wine as well.
reg 'HKCU\Control Panel\International' /v Locale /d 00000407
# Wine's sound goes through ALSA (scripts/alsa-null.conf makes its default a null device).
reg 'HKCU\Software\Wine\Drivers' /v Audio /d alsa
# A crash prints Wine's report and backtrace and ends the program: no crash dialog that
# would wait on the X display until the test's time-out.
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
# The browser control: Wine has no engine here, so the project's own control
# (build/bin/SvWebView.dll, platform/webview) stands in for the browser's class through
# a TreatAs key. Only test prefixes get it; on Windows the system's control is used.
webview_clsid='{5F3A1C20-8E4B-4C7D-9A61-2B7E0D4C9A11}'
webview_dll="Z:$(echo "$SV_BUILD/bin/SvWebView.dll" | tr / '\\')"
reg "HKLM\\Software\\Classes\\CLSID\\$webview_clsid\\InprocServer32" /ve /d "$webview_dll"
reg "HKLM\\Software\\Classes\\CLSID\\$webview_clsid\\InprocServer32" /v ThreadingModel /d Apartment
reg 'HKLM\Software\Classes\CLSID\{8856F961-340A-11D0-A96B-00C04FD705A2}\TreatAs' /ve /d "$webview_clsid"
# No `wineserver -w` here: a persistent server of a test run may be up; it saves the
# registry itself.
touch "$stamp"
