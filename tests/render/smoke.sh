#!/usr/bin/env bash
# Runs the real game under a virtual X server with software rendering: from the main menu through
# the selection into a game, taps two front pieces, takes screenshots and checks regions of them.
# Exit 77 (skip) only when no X server starts.
set -uo pipefail
tilvo=$1 check=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
export TILVO_LOG_LEVEL=error
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/../../scripts/missing-tool.sh"
trap 'StopXvfb; wait 2>/dev/null' EXIT
if ! StartXvfb "$out/xvfb.log"; then
  MissingTool "no X server could be started (Xvfb missing or failing; see $out/xvfb.log)"
fi

cat >"$out/run.script" <<SCRIPT
# Offline the theme list cannot be fetched: close the message box that says so (its OK button
# fills the footer's middle). The main menu under it: Play opens the selection, Start deals the game.
wait 0.1
settle
wait 1.5
tap-ui DialogPanel/Footer
wait 0.8
screenshot $out/menu.png
tap-ui OnClickMainMenuPlay
wait 1.0
# The 2x2 board: a first selection offers the tutorial.
tap-ui BoardsRoot/1
wait 0.2
tap-ui OnClickSelectionUIStart
wait 1.5
# Turn two front pieces up.
screenshot $out/start.png
tap-piece 000
wait 0.6
screenshot $out/first.png
tap-piece 001
wait 0.5
screenshot $out/second.png
quit
SCRIPT

if ! "$tilvo" --script "$out/run.script" --window 800x600 --data-dir "$out/data" --backend http://127.0.0.1:9 >"$out/tilvo.log" 2>&1; then
  echo "FAIL: tilvo exited with $? (log below)"; cat "$out/tilvo.log"; exit 1
fi
for f in menu start first second; do [ -s "$out/$f.png" ] || { echo "FAIL: no $f.png"; exit 1; }; done

status=0
run() { "$check" "$@" || { echo "FAIL: check $*"; status=1; }; }
run board "$out/start.png"
# The first tapped piece (top left of the front face) shows its picture: pale frame and ground.
run pale-gain "$out/start.png" "$out/first.png" 0.25 0.2 0.5 0.6 0.01
run changed "$out/start.png" "$out/first.png" 0.25 0.2 0.5 0.6 2
# Moves went from 0 to 1 after the second tap; the label sits at the left under the score.
run changed "$out/first.png" "$out/second.png" 0.03 0.1 0.2 0.065 2
# The same shaders through OpenGL ES 3.0, as phones run them.
# The game of the first run is in progress: past the offline message, Play continues it. At rest
# the board shows nothing new but the clock's label, once a second: three seconds present three
# frames or so, and the screenshot after them is of a frame drawn for it.
printf 'wait 1.5\ntap-ui DialogPanel/Footer\nwait 0.8\ntap-ui OnClickMainMenuPlay\nwait 2.5\ndump-ui %s\nwait 3\ndump-ui %s\nwait 0.1\nscreenshot %s\nquit\n' \
  "$out/rest-a.json" "$out/rest-b.json" "$out/gles.png" >"$out/gles.script"
presented() { sed -n 's/.*"framesPresented": \([0-9]*\).*/\1/p' "$1"; }
if "$tilvo" --gles --script "$out/gles.script" --window 800x600 --data-dir "$out/data" --backend http://127.0.0.1:9 >"$out/gles.log" 2>&1; then
  run board "$out/gles.png"
  at_rest=$(( $(presented "$out/rest-b.json") - $(presented "$out/rest-a.json") ))
  if [ "$at_rest" -lt 2 ] || [ "$at_rest" -gt 4 ]; then echo "FAIL: the board at rest presented $at_rest frames in 3 s (the clock's 3 expected)"; status=1; fi
else
  echo "FAIL: the OpenGL ES run failed (log below)"; cat "$out/gles.log"; status=1
fi
# A bad script line fails the run.
printf 'wait 0.1\njump\n' >"$out/bad.script"
if "$tilvo" --script "$out/bad.script" --window 320x240 >"$out/bad.log" 2>&1; then echo "FAIL: a bad script ran"; status=1; fi
printf 'tap-piece 999\n' >"$out/missing.script"
if "$tilvo" --script "$out/missing.script" --window 320x240 >"$out/missing.log" 2>&1; then echo "FAIL: a missing piece was tapped"; status=1; fi
[ $status -eq 0 ] && echo "smoke: menus passed, board drawn, piece revealed, labels changed"
exit $status
