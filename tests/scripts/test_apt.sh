#!/usr/bin/env bash
# apt_get (scripts/apt.sh) against a stand-in apt-get on PATH (the real one's
# locks are the system's): a lock held by another package manager is waited
# out, saying so; any other failure, or a lock held past the wait, is
# returned at once; what apt-get is given reaches it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/apt.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1" >&2; failures=$((failures + 1)); fi; }

# The stand-in: fails as apt-get does on a held lock for the first $LOCKED
# calls, then exits with $THEN; logs each call's arguments.
mkdir "$tmp/bin"
cat >"$tmp/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$CALLS"
n=$(wc -l <"$CALLS")
if [ "$n" -le "$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4798 (packagekitd)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
[ "$THEN" = 0 ] || echo "E: Unable to locate package nosuchpackage" >&2
exit "$THEN"
STUB
chmod +x "$tmp/bin/apt-get"
export PATH="$tmp/bin:$PATH" CALLS="$tmp/calls" APT_RETRY_S=0

run() {  # LOCKED THEN [APT_WAIT_S]: rc, the calls made and stderr
  : >"$CALLS"
  LOCKED=$1 THEN=$2 APT_WAIT_S=${3:-600} apt_get install -y -qq pkg 2>"$tmp/err" && rc=0 || rc=$?
  calls=$(wc -l <"$CALLS")
}

run 0 0
check "free: one call, success" '[ "$rc" = 0 ] && [ "$calls" = 1 ]'
check "the arguments reach apt-get, with a lock timeout" 'grep -qx -- "-o DPkg::Lock::Timeout=60 install -y -qq pkg" "$CALLS"'

run 3 0
check "a lock held three times: waited out, success on the fourth call ($rc, $calls calls)" '[ "$rc" = 0 ] && [ "$calls" = 4 ]'
check "the wait is said" '[ "$(grep -c "holds apt.s lock; trying again" "$tmp/err")" = 3 ]'
check "apt-get's own lines are shown" 'grep -q "Could not get lock" "$tmp/err"'

run 0 100
check "another failure: returned at once ($rc, $calls calls)" '[ "$rc" = 100 ] && [ "$calls" = 1 ]'
check "its message is shown" 'grep -q "Unable to locate package" "$tmp/err"'

# The wait's end: with retries of 0 s the count never grows, so a bound of 0
# stops at the first held lock.
run 5 0 0
check "a lock held past the wait: its failure returned ($rc, $calls calls)" '[ "$rc" = 100 ] && [ "$calls" = 1 ]'

[ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
