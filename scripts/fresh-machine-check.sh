#!/usr/bin/env bash
# Tries the README's test command as a new user would: a clean Debian 12 root (debootstrap),
# a fresh clone of this repository's HEAD inside it, then `bash scripts/test.sh` in a chroot
# with /proc, /dev and /sys mounted. Run as root; slow (packages, dependencies, build, tests).
#
#   scripts/fresh-machine-check.sh [work folder]     default /var/tmp/sonvix2-fresh
#
# The clean root is made once (<work>/base) and copied for every run (<work>/run), so each
# run starts with none of the packages installed (SV_FRESH_REUSE=1 takes the last run's root
# again). The run's output is in <work>/run.log; afterwards the script times the set-up
# a second time to show that it then only checks.
set -euo pipefail
[ "$(id -u)" = 0 ] || { echo "fresh-machine-check: run as root (debootstrap and chroot)" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/sonvix2-fresh}
mirror=${SV_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$work"

command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
if [ ! -f "$work/base/.complete" ]; then
  echo "fresh-machine-check: making a clean Debian 12 root in $work/base"
  rm -rf "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log"; exit 1; }
  # The updates and security suites, as on any installed machine.
  cat >"$work/base/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
  # No service of a package installed in the root is started or stopped (as in any chroot).
  printf '#!/bin/sh\nexit 101\n' >"$work/base/usr/sbin/policy-rc.d"
  chmod 755 "$work/base/usr/sbin/policy-rc.d"
  touch "$work/base/.complete"
fi

run=$work/run
umount_all() {
  for m in sys dev proc; do mountpoint -q "$run/$m" && umount -R -l "$run/$m"; done
  true
}
trap umount_all EXIT
umount_all
if [ -n "${SV_FRESH_REUSE:-}" ] && [ -d "$run/src/sonvix2" ]; then
  # SV_FRESH_REUSE=1: the root of the last run again, its clone moved to this HEAD (the
  # set-up then only checks).
  echo "fresh-machine-check: reusing $run"
  git -C "$run/src/sonvix2" fetch -q "$src" HEAD && git -C "$run/src/sonvix2" checkout -q FETCH_HEAD
else
  rm -rf "$run"
  cp -a "$work/base" "$run"
  mkdir -p "$run/src"
  git clone -q "$src" "$run/src/sonvix2"
fi
# SV_FRESH_REV: another commit of this repository to try (e.g. from `git stash create`).
if [ -n "${SV_FRESH_REV:-}" ]; then
  git -C "$run/src/sonvix2" fetch -q "$src" "$SV_FRESH_REV" && git -C "$run/src/sonvix2" checkout -q FETCH_HEAD
fi
cp /etc/resolv.conf "$run/etc/resolv.conf"
# The mirror's address as this machine resolves it, and retries for a busy network.
host=$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$mirror")
getent hosts "$host" | head -1 >>"$run/etc/hosts" || true
echo 'Acquire::Retries "5";' >"$run/etc/apt/apt.conf.d/80retries"
[ -x "$run/usr/sbin/policy-rc.d" ] || { printf '#!/bin/sh\nexit 101\n' >"$run/usr/sbin/policy-rc.d"; chmod 755 "$run/usr/sbin/policy-rc.d"; }
mount --rbind /dev "$run/dev"
mount -t sysfs sys "$run/sys"

# The root runs in a process namespace of its own (its /proc shows only its processes), so
# nothing run there can see or signal the processes of this machine.
in_root() {
  unshare --pid --fork --mount-proc="$run/proc" \
    chroot "$run" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb CI=true bash -c "$1" </dev/null
}
echo "fresh-machine-check: first run (log in $work/run.log)"
start=$(date +%s)
set +e
in_root 'cd /src/sonvix2 && bash scripts/test.sh' >"$work/run.log" 2>&1
rc=$?
set -e
first=$(( $(date +%s) - start ))
tail -25 "$work/run.log"
echo "fresh-machine-check: first run exit $rc after ${first}s"
[ $rc = 0 ] || exit $rc

echo "fresh-machine-check: second run of the set-up (only checks)"
start=$(date +%s)
in_root 'cd /src/sonvix2 && bash scripts/setup.sh' 2>&1 | tail -3
echo "fresh-machine-check: second set-up took $(( $(date +%s) - start ))s"
