# Sourced by the scripts: where things are and how Wine runs for this build tree.
SV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export SONVIX_DEPS=${SONVIX_DEPS:-$HOME/.cache/sonvix2/deps}
export SV_BUILD=${SV_BUILD:-$SV_ROOT/build}
# Tests that show windows or send real input (SV_DESKTOP=input, see sv_desktop_tests)
# run on the desktop scripts/test.sh starts for them: an X display and a prefix of their
# own. A prefix chosen by the caller stays.
if [ "${SV_DESKTOP:-}" = input ] && [ -n "${SV_INPUT_DISPLAY:-}" ] &&
  { [ -z "${WINEPREFIX:-}" ] || [ "$WINEPREFIX" = "$SV_BUILD/wineprefix" ]; }; then
  export WINEPREFIX=$SV_BUILD/wineprefix-input DISPLAY=$SV_INPUT_DISPLAY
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
# Sound goes to ALSA's null device, so waveIn/waveOut and DirectSound open.
export ALSA_CONFIG_PATH=$SV_ROOT/scripts/alsa-null.conf
# Compiler cache: shared between clones (paths below the work tree are hashed relative).
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$SV_ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
