# Sourced by the tests that run the real game: StartXvfb LOG starts a virtual X server on a free
# display with software rendering and exports DISPLAY; it fails when none can be started. Any
# further arguments go to Xvfb (e.g. -dpi 192).
# StopXvfb ends it (the caller's EXIT trap).
# The server picks its display itself (-displayfd), so runs started at the same moment, in this
# suite or another checkout's, never share one display and end each other's.
xvfb_pid=""
StartXvfb() {
  local log=$1 number="" file
  export LIBGL_ALWAYS_SOFTWARE=1
  command -v Xvfb >/dev/null || return 1
  file=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 1940x1300x24 -nolisten tcp "${@:2}" 3>"$file" >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$file")
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$file"
  if [ -n "$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    export DISPLAY=":$number"
    return 0
  fi
  xvfb_pid=""
  return 1
}
StopXvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; xvfb_pid=""; }
