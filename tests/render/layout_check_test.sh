#!/usr/bin/env bash
# The layout check on hand-written dumps: the good one passes, each faulty one fails and names
# the fault and the element.
set -uo pipefail
check=$1 dir=$2
status=0
expect() {  # FIXTURE (in DIR, or a path) EXIT TEXT [check options...]
  local fixture=$1 code=$2 text=$3
  shift 3
  local out
  case $fixture in /*) ;; *) fixture=$dir/$fixture ;; esac
  out=$("$check" "$@" "$fixture" 2>&1)
  local got=$?
  if [ "$got" -ne "$code" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $fixture: exit $got (want $code), output lacks \"$text\":"; echo "$out"; status=1
  fi
}
expect good.json 0 "no faults"
expect good.json 0 "no faults" --expect-top SelectionScreen2
expect good.json 1 "the top screen is SelectionScreen2, not MainMenuScreen" --expect-top MainMenuScreen
expect controls-overlap.json 1 "controls overlap: ScreensCanvas/Selection/Panel/Start"
expect texts-overlap.json 1 "texts overlap: InGameUI/TopBar/ScoreText"
expect text-over-control.json 1 "text over a control: ScreensCanvas/MainMenu/Panel/Title"
expect leaves-window.json 1 "leaves the window [0.0,0.0,540.0,960.0]: ScreensCanvas/MainMenu/Panel/Play"
expect leaves-window.json 1 "leaves the window [0.0,0.0,540.0,960.0]: InGameUI/InGameMessage"
expect caption-spills.json 1 "caption spills out of its control: ScreensCanvas/MainMenu/Panel/Play/Text"
expect focus-ring-over.json 1 "focus ring over a neighbour: ScreensCanvas/MainMenuUI/Panel/Commands/Leaderboard"
expect board-covered.json 1 "over the board: InGameUI/InGameMessage"
expect board-small.json 1 "the board is small held upright"
bad=$(mktemp)
printf '{"window":[10,10]}' >"$bad"
expect "$bad" 2 "cannot read"
rm -f "$bad"
[ $status -eq 0 ] && echo "layout check: good dump passes, every faulty dump fails naming its element"
exit $status
