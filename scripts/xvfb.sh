# Sourced by the scripts that show the window on a virtual X server.
# start_xvfb LOG: an Xvfb at 96 dpi on a display nobody uses, its output in
# LOG; returns once it accepts clients, with display and xvfb_pid set.
# Xvfb chooses the display itself (-displayfd): it takes the first one it can
# bind, so two runs started together get two, and a display held by a server
# whose lock file this /tmp does not show (another root's, in a chroot) is
# passed over.
start_xvfb() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$number_file" >"$1" 2>&1 &
  xvfb_pid=$!
  display=""
  for _ in $(seq 100); do
    # The number arrives as one line once the server listens.
    if [ "$(wc -l <"$number_file")" -ge 1 ]; then
      read -r display <"$number_file"
      break
    fi
    sleep 0.1
  done
  rm -f "$number_file"
}
