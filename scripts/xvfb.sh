# Sourced by the scripts that show the window on a virtual X server.
# start_xvfb LOG: an Xvfb at 96 dpi on a display nobody uses, its output in
# LOG; returns once its socket is there, with display and xvfb_pid set.
start_xvfb() {
  display=99
  while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$1" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display}" ] && break
    sleep 0.1
  done
}
