# Sourced by the build scripts: a folder of the build cache, made once and
# shared by every checkout on the machine.
#
#   cached_build NAME PREFIX BUILDER
#
# Nothing to do when PREFIX/.complete exists. Else, holding PREFIX.lock
# (flock; a second run waits for the first, saying so, and then finds its
# result), runs `BUILDER WORK DESTDIR` in a subshell: WORK is an empty scratch
# folder, and BUILDER installs with DESTDIR=DESTDIR into the prefix PREFIX, so
# the files land in DESTDIR/PREFIX with PREFIX's own paths in them. Only when
# BUILDER succeeds is that folder marked complete and renamed to PREFIX, so
# PREFIX is always whole or absent. A failed build's WORK stays, for its logs,
# until the next build of NAME. Messages go through the caller's `step`.
cached_build() {
  local name=$1 prefix=$2 builder=$3 lock_fd work
  mkdir -p "$(dirname "$prefix")"
  [ -f "$prefix/.complete" ] && { step "$name: cached in $prefix"; return 0; }
  exec {lock_fd}>"$prefix.lock"
  if ! flock -n "$lock_fd"; then
    step "$name: another run is building it into $prefix; waiting for it to finish (lock $prefix.lock)"
    flock "$lock_fd"
  fi
  if [ -f "$prefix/.complete" ]; then
    step "$name: built by the other run, cached in $prefix"
  else
    # Under the lock nobody else builds NAME: what is there is left over.
    rm -rf "$prefix" "$prefix".work.*
    work=$(mktemp -d "$prefix.work.XXXXXX")
    step "$name: not cached, building it in $work"
    mkdir "$work/build" "$work/destdir"
    if ! ("$builder" "$work/build" "$work/destdir"); then
      step "$name: the build failed; its folder $work stays until the next build"
      exec {lock_fd}>&-
      return 1
    fi
    [ -d "$work/destdir$prefix" ] || { step "$name: nothing was installed into $work/destdir$prefix"; exec {lock_fd}>&-; return 1; }
    touch "$work/destdir$prefix/.complete"
    mv -T "$work/destdir$prefix" "$prefix"
    rm -rf "$work"
    step "$name: built, cached in $prefix"
  fi
  exec {lock_fd}>&-
}
