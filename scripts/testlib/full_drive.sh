# Sourced by the program tests' scripts: the full disk of their tests, a small tmpfs that Wine
# shows as a drive of its own.
# full_drive <folder> <size>: mounts the tmpfs on the folder and links a free drive letter to
# it; sets full_drive ("P:"). On exit the link goes, the caller's `cleanup` runs, and the
# tmpfs is unmounted.
full_drive() {
  local l
  full_drive_dir=$1
  mkdir -p "$full_drive_dir"
  mount -t tmpfs -o size="$2" tmpfs "$full_drive_dir" || { echo "cannot mount a tmpfs (needs root)"; return 1; }
  full_drive_letter=
  for l in p q r s t u v w x y; do
    [ -e "$WINEPREFIX/dosdevices/$l:" ] || { full_drive_letter=$l; break; }
  done
  [ -n "$full_drive_letter" ] || { echo "no free drive letter"; umount "$full_drive_dir"; return 1; }
  ln -s "$full_drive_dir" "$WINEPREFIX/dosdevices/$full_drive_letter:"
  trap 'rm -f "$WINEPREFIX/dosdevices/$full_drive_letter:"; cleanup; umount "$full_drive_dir" 2>/dev/null; true' EXIT
  full_drive="${full_drive_letter^^}:"
}
