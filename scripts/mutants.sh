#!/usr/bin/env bash
# Mutation check of the test suite: each row of scripts/mutants.tsv is a
# one-line fault. One at a time, it is put into a scratch copy of the tree
# (build-mutants/, or MUTANTS_DIR), that copy is built incrementally, the row's
# tests run, and the fault is taken out again. A mutant that makes a test fail
# is KILLED; one that every test lets through SURVIVED and names a gap in the
# tests (or an equivalent change: say so in the table and drop the row).
#
# Usage: bash scripts/mutants.sh [ID...]      (no ID: every row)
#
# A developer tool, not part of .ci/run: the whole table takes about 16
# minutes on 15 cores (the first build of the scratch copy about a minute more).
# The working tree is never touched; the scratch copy takes its files as they
# are, committed or not. Exit status 0 when every mutant was killed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
table="${MUTANTS_TABLE:-scripts/mutants.tsv}"
scratch="${MUTANTS_DIR:-build-mutants}"
# A test still running this long after its mutant's tests started counts as failed.
limit="${MUTANT_TEST_SECONDS:-120}"

bash scripts/setup.sh
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)

# Copies the working tree's files (tracked and new, not ignored) into the
# scratch copy; a file whose bytes are the same keeps its time stamp there, so
# the scratch build stays incremental across runs.
python3 - "$root" "$scratch" <<'EOF'
import filecmp, os, shutil, subprocess, sys
root, scratch = sys.argv[1], sys.argv[2]
names = subprocess.run(["git", "-C", root, "ls-files", "-z", "-co", "--exclude-standard"],
                       check=True, capture_output=True).stdout.split(b"\0")
for name in filter(None, names):
    name = name.decode()
    src, dst = os.path.join(root, name), os.path.join(scratch, name)
    if not os.path.isfile(src) or (os.path.isfile(dst) and filecmp.cmp(src, dst, shallow=False)):
        continue
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copy2(src, dst)
EOF

# mutate FILE FROM TO: FROM is one whole line of FILE, found exactly once, and
# becomes TO; or FROM is "sed:SCRIPT" and the sed script makes the change.
mutate() {
  python3 - "$scratch/$1" "$2" "$3" <<'EOF'
import subprocess, sys
path, old, new = sys.argv[1:4]
text = open(path, encoding="utf-8").read()
if old.startswith("sed:"):
    changed = subprocess.run(["sed", "-e", old[4:], path], check=True, capture_output=True,
                             text=True).stdout
    if changed == text:
        sys.exit(3)
else:
    lines = text.split("\n")
    hits = [i for i, line in enumerate(lines) if line == old]
    if len(hits) != 1:
        sys.exit(3)
    lines[hits[0]] = new
    changed = "\n".join(lines)
open(path, "w", encoding="utf-8").write(changed)
EOF
}

restore() { cp "$root/$1" "$scratch/$1"; }

ids=("$@")
wanted() {
  [ ${#ids[@]} -eq 0 ] && return 0
  local id
  for id in "${ids[@]}"; do [ "$id" = "$1" ] && return 0; done
  return 1
}

rows=()
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  IFS=$'\t' read -r id file from to tests <<<"$line"
  if [ -z "${tests:-}" ]; then
    echo "mutants.sh: a row without five fields: $line" >&2
    exit 2
  fi
  wanted "$id" && rows+=("$line")
done <"$table"
[ ${#rows[@]} -gt 0 ] || { echo "mutants.sh: no row matches ${ids[*]}" >&2; exit 2; }

echo "Building the scratch copy in $scratch/build ..."
# Without warnings as errors: a mutant may leave a variable or a parameter unused.
(cd "$scratch" && cmake --preset default --compile-no-warning-as-error >/dev/null \
  && cmake --build --preset default >/dev/null)

# Every test named by a row must pass on the unchanged tree first.
all_tests=$(for line in "${rows[@]}"; do IFS=$'\t' read -r _ _ _ _ t <<<"$line"; echo "$t"; done | tr '|' '\n' | sort -u | paste -sd'|')
# ctest's --timeout gives way to the tests' own TIMEOUT; a stop time does not.
# A suite run one CTest test a function is named <suite>.<function>.
run_tests() {
  ctest --test-dir "$scratch/build" -R "^($1)(\\..*)?\$" -j8 --output-on-failure \
    --stop-time "$(date -d "+$limit seconds" +%H:%M:%S)"
}
if ! run_tests "$all_tests" >"$scratch/baseline.log" 2>&1; then
  echo "mutants.sh: the unchanged tree fails its tests; see $scratch/baseline.log" >&2
  exit 2
fi

current=""
trap '[ -n "$current" ] && restore "$current"' EXIT

killed=0 survived=0 other=0
for line in "${rows[@]}"; do
  IFS=$'\t' read -r id file from to tests <<<"$line"
  log="$scratch/mutant-$id.log"
  start=$SECONDS
  current=$file
  if ! mutate "$file" "$from" "$to"; then
    verdict=STALE  # the original line is not (or not once) in the file any more
  elif ! cmake --build "$scratch/build" >"$log" 2>&1; then
    verdict=NOBUILD
  elif run_tests "$tests" >>"$log" 2>&1; then
    verdict=SURVIVED
  else
    verdict=KILLED
  fi
  restore "$file"
  current=""
  case $verdict in
    KILLED) killed=$((killed + 1)) ;;
    SURVIVED) survived=$((survived + 1)) ;;
    *) other=$((other + 1)) ;;
  esac
  failed=""
  [ "$verdict" = KILLED ] && failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(test_[A-Za-z_0-9.]*\) .*/\1/p' "$log" | paste -sd, -)
  printf '%-9s %-34s %4ds  %s\n' "$verdict" "$id" $((SECONDS - start)) "${failed:-$tests}"
done
# The last mutant's file is restored; rebuild so the scratch copy matches the tree again.
cmake --build "$scratch/build" >/dev/null 2>&1 || true

echo "$killed killed, $survived survived, $other stale or not built, of ${#rows[@]} mutants"
[ "$survived" -eq 0 ] && [ "$other" -eq 0 ]
