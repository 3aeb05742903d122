# Sourced: starts an Xvfb of its own unless DISPLAY already works; stops it on exit.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  SV_XVFB_PID=$!
  read -r dnum <"$fifo"; rm -f "$fifo"
  export DISPLAY=:$dnum
  trap 'kill $SV_XVFB_PID 2>/dev/null' EXIT
fi
