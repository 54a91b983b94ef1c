# Sourced by the scripts that show the window on a virtual X server.
# start_xvfb LOG: an Xvfb at 96 dpi on a display nobody uses, its output in
# LOG; returns once it accepts clients, with display and xvfb_pid set, or
# fails, saying so, when it does not start.
# Xvfb chooses the display itself (-displayfd): it takes the first one it can
# bind, so two runs started together get two, and a display held by a server
# whose lock file this /tmp does not show (another root's, in a chroot) is
# passed over. It writes the number once it listens, however long a loaded
# machine makes that take.
start_xvfb() {
  local fifo_dir
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$fifo_dir/display" >"$1" 2>&1 &
  xvfb_pid=$!
  display=""
  # Ends at the number's line, or at once when Xvfb exits without one.
  read -r -t 120 display <"$fifo_dir/display" || true
  rm -rf "$fifo_dir"
  [ -n "$display" ] || { echo "start_xvfb: Xvfb did not start (its output: $1)" >&2; return 1; }
}
