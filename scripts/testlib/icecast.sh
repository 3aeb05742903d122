# Sourced by tests that need a radio station on loopback.
# Expects: the current folder as the test's work folder with a log/ subfolder, and an
# array `pids` of background processes the caller ends on exit; the caller's exit also calls
# icecast_cleanup.

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (echo >/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }

# start_icecast <max sources>: starts icecast2 on a free port (at most $icecast_clients
# clients, sources included; default 20) (source password "srcpw",
# admin "admin"/"adminpw") and sets icecast_port; returns 1 with its log on stderr when
# it does not come up.
icecast_logs=()        # "<folder outside>|<work folder's log/>" of each server started as root
start_icecast() {
  local sources=$1 owner="" logdir=$PWD/log
  icecast_port=$(free_port)
  if [ "$(id -u)" = 0 ]; then
    # icecast2 refuses to run as root: it becomes "nobody" before it opens its logs, and
    # nobody may not be able to reach the work folder (a tree below root's home). Its logs
    # go to a folder of its own outside, brought back into log/ by icecast_cleanup.
    owner="<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
    logdir=$(mktemp -d /tmp/sv-icecast.XXXXXX) || return 1
    chown nobody:nogroup "$logdir"
    icecast_logs+=("$logdir|$PWD/log")
  fi
  cat > icecast.xml <<XML
<icecast>
  <limits><clients>${icecast_clients:-20}</clients><sources>$sources</sources><burst-size>65536</burst-size>
    <source-timeout>10</source-timeout></limits>
  <authentication><source-password>srcpw</source-password>
    <admin-user>admin</admin-user><admin-password>adminpw</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$icecast_port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$logdir</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
XML
  # Up when it has answered three status requests in a row and still runs. The server has
  # been seen to die of a crash of its own within its first second, when requests came
  # early: then it is started once more.
  local try pid answered
  for try in 1 2 3; do
    icecast2 -c icecast.xml >> log/icecast.out 2>&1 &
    pid=$!
    pids+=($pid)
    answered=0
    for _ in $(seq 300); do
      kill -0 "$pid" 2>/dev/null || break
      if [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 \
              "http://127.0.0.1:$icecast_port/status-json.xsl")" = 200 ]; then
        answered=$((answered + 1))
        [ $answered = 3 ] && kill -0 "$pid" 2>/dev/null && return 0
      else
        answered=0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "icecast2 ended or did not answer (start $try)" >> log/icecast.out
  done
  echo "icecast2 did not start: $(cat log/icecast.out "$logdir/error.log" 2>/dev/null | tail -5)" >&2
  return 1
}

# icecast_cleanup: after the servers have ended, the logs kept outside the work folder come
# back into its log/ (icecast-<n>/) and their folders go.
icecast_cleanup() {
  local i from to
  for i in "${!icecast_logs[@]}"; do
    from=${icecast_logs[$i]%%|*}
    to=${icecast_logs[$i]#*|}/icecast-$i
    mkdir -p "$to" && cp -r "$from/." "$to/" 2>/dev/null
    rm -rf "$from"
  done
  icecast_logs=()
}
