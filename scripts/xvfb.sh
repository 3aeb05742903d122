# Sourced: starts an Xvfb of its own unless DISPLAY already works; stops it on exit.
# sv_xvfb starts one more and sets sv_xvfb_display (its number) and sv_xvfb_pid.
sv_xvfb() {
  local fifo
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  sv_xvfb_pid=$!
  read -r sv_xvfb_display <"$fifo"; rm -f "$fifo"
}
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  sv_xvfb
  SV_XVFB_PID=$sv_xvfb_pid
  export DISPLAY=:$sv_xvfb_display
  trap 'kill $SV_XVFB_PID 2>/dev/null' EXIT
fi
