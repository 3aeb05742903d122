# Sourced by the scripts: where things are and how Wine runs for this build tree.
SV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export SONVIX_DEPS=${SONVIX_DEPS:-$HOME/.cache/sonvix2/deps}
export SV_BUILD=${SV_BUILD:-$SV_ROOT/build}
# Tests that show windows or send real input (SV_DESKTOP=input, see sv_desktop_tests)
# run on one of the desktops scripts/test.sh starts for them (SV_INPUT_DISPLAYS): an X
# display and a prefix of their own. ctest names the desktop it gave the test
# (CTEST_RESOURCE_GROUP_0_DESKTOPS="id:<n>,slots:1"); SV_DESKTOP_ID names one directly.
# A prefix chosen by the caller stays.
sv_input_prefix() { if [ "$1" = 0 ]; then echo "$SV_BUILD/wineprefix-input"; else echo "$SV_BUILD/wineprefix-input$1"; fi; }
if [ "${SV_DESKTOP:-}" = input ] && [ -n "${SV_INPUT_DISPLAYS:-}" ] &&
  { [ -z "${WINEPREFIX:-}" ] || [ "$WINEPREFIX" = "$SV_BUILD/wineprefix" ]; }; then
  if [ -z "${SV_DESKTOP_ID:-}" ]; then
    SV_DESKTOP_ID=0
    [[ ${CTEST_RESOURCE_GROUP_0_DESKTOPS:-} =~ id:([0-9]+) ]] && SV_DESKTOP_ID=${BASH_REMATCH[1]}
  fi
  sv_displays=($SV_INPUT_DISPLAYS)
  export SV_DESKTOP_ID WINEPREFIX=$(sv_input_prefix "$SV_DESKTOP_ID") DISPLAY=${sv_displays[$SV_DESKTOP_ID]}
fi
# The moment a test's programs must have ended (SV_TEST_TIMEOUT, seconds, set by ctest): fixed
# by the first script of the test that gets here, so a program its script starts late is
# still stopped before ctest ends the test, with its output shown (scripts/wine-run.sh).
if [ -n "${SV_TEST_TIMEOUT:-}" ] && [ -z "${SV_TEST_DEADLINE:-}" ]; then
  export SV_TEST_DEADLINE=$(($(date +%s) + SV_TEST_TIMEOUT - 10))
fi
# One Wine prefix per build tree, made once and reused.
export WINEPREFIX=${WINEPREFIX:-$SV_BUILD/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko install prompts; the program needs neither. Sound always goes through
# ALSA (below), never through a PulseAudio server that may or may not run here.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winepulse.drv=d"}
# German locale: code page 1252, German date and number formats. scripts/setup.sh makes
# it; until then (or where it is missing) say so once instead of letting every command warn.
if locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
elif [ -z "${SV_LOCALE_WARNED:-}" ]; then
  echo "env: the locale de_DE.UTF-8 is missing (scripts/setup.sh makes it)" >&2
  export SV_LOCALE_WARNED=1
fi
export TZ=${TZ:-Europe/Berlin}
# Sound goes to ALSA's null device, so waveIn/waveOut and DirectSound open (a test that
# listens names its own configuration in SV_ALSA_CONFIG).
export ALSA_CONFIG_PATH=${SV_ALSA_CONFIG:-$SV_ROOT/scripts/alsa-null.conf}
# Compiler cache: shared between clones (paths below the work tree are hashed relative).
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$SV_ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
# Now and then, on a busy machine, Wine cannot start a program at all: its loader hands the
# name on to start.exe, which fails as well and says only "ShellExecuteEx ..." (the program
# never ran). True when the output in file $1 is no more than that.
sv_wine_not_started() { grep -q 'ShellExecuteEx' "$1" && [ "$(grep -c . "$1")" -le 3 ]; }
# Runs one of Wine's tools by name (reg, regsvr32), started again (three times at most)
# while Wine could not start it. Output and exit code are the tool's.
wine_tool() {
  local out err rc try
  out=$(mktemp "${TMPDIR:-/tmp}/sv-tool.XXXXXX") err=$(mktemp "${TMPDIR:-/tmp}/sv-tool.XXXXXX")
  for try in 1 2 3; do
    wine "$@" >"$out" 2>"$err" && rc=0 || rc=$?   # (also where the caller sets -e)
    [ $rc != 0 ] && { sv_wine_not_started "$out" || sv_wine_not_started "$err"; } || break
  done
  cat "$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  return $rc
}
