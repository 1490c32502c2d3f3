# Sourced by the tests that run the real game: StartXvfb LOG starts a virtual X server on a free
# display with software rendering and exports DISPLAY; it fails when none can be started.
# StopXvfb ends it (the caller's EXIT trap).
xvfb_pid=""
StartXvfb() {
  local log=$1 n
  export LIBGL_ALWAYS_SOFTWARE=1
  command -v Xvfb >/dev/null || return 1
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1400x1300x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    xvfb_pid=""
  done
  return 1
}
StopXvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; xvfb_pid=""; }
