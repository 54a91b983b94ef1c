#!/usr/bin/env bash
# cached_build (scripts/cached_build.sh): two runs at once build once, the
# second waiting and saying so; a failed build leaves no prefix behind, and
# the next run builds again; a cached prefix is used without building.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/cached_build.sh"
step() { echo "[test] $*"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1" >&2; failures=$((failures + 1)); fi; }

prefix=$tmp/cache/thing-1.0
# A build that takes a while: it counts its runs and installs one file.
slow_builder() {
  echo run >>"$tmp/runs"
  [ ! -e "$prefix" ] || { echo "the prefix exists while building" >&2; exit 1; }
  sleep 2
  mkdir -p "$2$prefix/lib" && echo "$prefix" >"$2$prefix/lib/where"
}
failing_builder() { echo run >>"$tmp/runs"; mkdir -p "$2$prefix" && touch "$2$prefix/half"; exit 1; }

# --- a failed build: no prefix, the work folder kept for its logs
: >"$tmp/runs"
cached_build thing "$prefix" failing_builder >"$tmp/fail.out" 2>&1 && rc=0 || rc=$?
check "a failed build returns non-zero" '[ "$rc" -ne 0 ]'
check "a failed build leaves no prefix" '[ ! -e "$prefix" ]'
check "a failed build keeps its work folder" 'compgen -G "$prefix.work.*" >/dev/null'

# --- two at once: one builds, the other waits, says so and uses the result
: >"$tmp/runs"
(cached_build thing "$prefix" slow_builder >"$tmp/a.out" 2>&1) & a=$!
sleep 0.5
(cached_build thing "$prefix" slow_builder >"$tmp/b.out" 2>&1) & b=$!
wait "$a" && ra=0 || ra=$?
wait "$b" && rb=0 || rb=$?
check "both runs succeed ($ra, $rb)" '[ "$ra" = 0 ] && [ "$rb" = 0 ]'
check "built once ($(wc -l <"$tmp/runs") runs)" '[ "$(wc -l <"$tmp/runs")" = 1 ]'
check "the second run says it waits" 'grep -q "another run is building it" "$tmp/b.out"'
check "the second run uses what the first built" 'grep -q "built by the other run" "$tmp/b.out"'
check "the prefix is whole and marked" '[ -f "$prefix/.complete" ] && [ "$(cat "$prefix/lib/where")" = "$prefix" ]'
check "the failed build's work folder is gone" '! compgen -G "$prefix.work.*" >/dev/null'

# --- cached: no build, no waiting
cached_build thing "$prefix" failing_builder >"$tmp/c.out" 2>&1 && rc=0 || rc=$?
check "a cached prefix is used without a build" '[ "$rc" = 0 ] && [ "$(wc -l <"$tmp/runs")" = 1 ] && grep -q "cached in" "$tmp/c.out"'

# --- a prefix left without its mark (an older, interrupted build) is rebuilt
rm "$prefix/.complete"
cached_build thing "$prefix" slow_builder >"$tmp/d.out" 2>&1 && rc=0 || rc=$?
check "an unmarked prefix is built again" '[ "$rc" = 0 ] && [ "$(wc -l <"$tmp/runs")" = 2 ] && [ -f "$prefix/.complete" ]'

[ "$failures" = 0 ] || { for f in "$tmp"/*.out; do echo "--- $f"; cat "$f"; done >&2; exit 1; }
echo "test_cached_build: all checks passed"
