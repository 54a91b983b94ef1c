# shellcheck shell=bash
# Sourced by the scripts that install packages.
# apt_get ARGS...: apt-get, through sudo when not root. A machine just set up
# may be updating itself in the background, and apt-get then fails at once on
# a lock another apt or dpkg holds (apt-get update takes no lock timeout): it
# is tried again every APT_RETRY_S seconds (5) for up to APT_WAIT_S (600),
# saying so. Any other failure is returned as it is.
apt_get() {
  local sudo="" err waited=0 rc
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  err="$(mktemp)"
  while true; do
    rc=0
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$err" || rc=$?
    cat "$err" >&2
    if [ "$rc" -eq 0 ] || ! grep -qE "Could not get lock|Unable to (lock|acquire)" "$err" \
        || [ "$waited" -ge "${APT_WAIT_S:-600}" ]; then
      rm -f "$err"
      return "$rc"
    fi
    echo "apt-get: another package manager holds apt's lock; trying again in ${APT_RETRY_S:-5} s" >&2
    sleep "${APT_RETRY_S:-5}"
    waited=$((waited + ${APT_RETRY_S:-5}))
  done
}
