#!/usr/bin/env bash
# A player's tour of the real game under a virtual X server, held upright (390x844, 540x960,
# 540x1170) and sideways (1280x720, 1920x1080): main menu, selection, a game on every board (the
# first a first game, with its coach marks; ended at once with the developer shortcuts:
# back-quote, then R for a random match and Q to end the game), the pause menu and back, game
# over, play again, back to the main menu, then my scores, the leaderboard, the about screen,
# the options and the debug screen; then the same menus, the board, the pause menu, the quit
# dialog and the about screen's key map by keys alone, with the focus ring. On every kind of
# screen the focus walks over each control once (a dump at each step). All but 1280x720 go round
# twice, the second time with larger text. Every screen is saved as a screenshot and an
# interface dump; each dump must be on the expected screen and free of layout faults
# (render_layout_check: overlaps, the focus ring on a neighbour, the board under the display or
# too small held upright). Against a backend of its own when tilvo-server is given, serving the
# built server content (its groups): then every theme on a selection must be one to be had.
#   tour.sh TILVO LAYOUT_CHECK SCREENSHOT_CHECK OUT [TILVO_SERVER SERVER_CONTENT]
# TOUR_RUNS picks runs (default all: see AllRuns below), so the suite can run each as a test of
# its own, side by side.
# Without an X server it is a missing tool (scripts/missing-tool.sh: a failure where CI=true).
set -uo pipefail
tilvo=$1 layout=$2 pictures=$3 out=$4 server=${5:-} content=${6:-}
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/../../scripts/missing-tool.sh"

server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  StopXvfb
  wait 2>/dev/null
}
trap cleanup EXIT
if ! StartXvfb "$out/xvfb.log"; then
  MissingTool "no X server could be started (Xvfb missing or failing; see $out/xvfb.log)"
fi

# The backend: a server of its own on a free loopback port; without one, a port where nothing
# listens, so a developer's running server is never touched.
backend=http://127.0.0.1:9
if [ -n "$server" ] && [ -x "$server" ]; then
  "$server" --listen 127.0.0.1 --port 0 --db "sqlite:$out/server.db" --content "$content" --access-log off \
    >"$out/server.out" 2>"$out/server.log" &
  server_pid=$!
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$out/server.out")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -n "${port:-}" ]; then backend=http://127.0.0.1:$port; else echo "FAIL: tilvo-server did not start (see $out/server.log)"; exit 1; fi
fi

# Other players' results on the board the tour plays last, in every theme, sent through the API
# as the game sends them: the tour's own games end at once with the shortcuts, sooner than the
# server takes a result (a quarter second a pair), so without these the leaderboard would be
# empty. The 4x4 cube has 48 pairs at Hardcore's base of 50; a game whose matches fall into runs
# (a mismatch before each but the first) scores 50 x 48 + 5 x (48 + 47 + ... + 1), plus 20 x
# (1 + 2 + ... + (length - 1)) for each run.
seeded_names=()
seed_leaderboard() {
  local board=tilvo.board.cube4x4 pairs=48 base=50
  local themes
  themes=$(sed -n 's/.*"themeId": *"\([^"]*\)".*/\1/p' "$content/themes.json")
  local n=0 player
  # runs of matches, mismatches, seconds
  for player in "48:0:95.5" "40 8:1:130.25" "20 16 12:5:161"; do
    local runs=${player%%:*} rest=${player#*:}
    local mismatches=${rest%%:*} elapsed=${rest#*:}
    local score=$((base * pairs + 5 * pairs * (pairs + 1) / 2)) streak=0 run
    for run in $runs; do
      score=$((score + 20 * run * (run - 1) / 2))
      [ "$run" -gt "$streak" ] && streak=$run
    done
    n=$((n + 1))
    local reply token name theme
    reply=$(curl -s -H 'Content-Type: application/json' -d "{\"localId\":\"tour-player-$n\",\"environment\":\"{}\"}" "$backend/signup")
    token=$(sed -n 's/.*"token":"\([^"]*\)".*/\1/p' <<<"$reply")
    name=$(sed -n 's/.*"name":"\([^"]*\)".*/\1/p' <<<"$reply")
    [ -n "$token" ] || { echo "FAIL: the seeded sign-up was refused: $reply"; return 1; }
    seeded_names+=("$name")
    for theme in $themes; do
      reply=$(curl -s -H 'Content-Type: application/json' -d "{\"localId\":\"tour-player-$n\",\"authToken\":\"$token\",\"boardId\":\"$board\",\"gameMode\":\"Unlimited\",\"themeId\":\"$theme\",\"moves\":$((pairs + mismatches)),\"elapsed\":$elapsed,\"score\":$score,\"scoreAt\":638400000000000000,\"matchStreak\":$streak,\"mismatchStreak\":0}" "$backend/score")
      case $reply in *'"error":0'*) ;; *) echo "FAIL: a seeded result was refused ($theme, score $score): $reply"; return 1 ;; esac
    done
  done
}
if [ -n "$server_pid" ]; then seed_leaderboard || exit 1; fi

AllRuns="390x844 540x960 540x1170 1280x720 1920x1080 390x844-large 540x960-large 540x1170-large 1920x1080-large"

# The tour as a script. `shot NAME TOP` saves the screen and notes the screen expected on top
# ("none": the game with no screen over it); a shot is of the frame drawn after its step, which
# would take the next line's key or tap as well, so a few frames go by after each shot. `walk
# NAME TOP` moves the focus on over every control of the screen (more steps than any screen has
# controls; it comes round again), a dump at each step. Waits are game time at the fixed step,
# just past each animation (slides 0.5 s), so the run stays short.
FocusSteps=14
write_tour() {
  local dir=$1
  script=$dir/tour.script expected=$dir/expected
  : >"$script"
  : >"$expected"
  line() { echo "$*" >>"$script"; }
  shot() {
    line "screenshot $dir/$1.png"
    line "dump-ui $dir/$1.json"
    line "wait 0.05"
    echo "$1 $2" >>"$expected"
  }
  walk() {
    local step
    line "wait 0.05"
    for step in $(seq -w 1 $FocusSteps); do
      line "key DownArrow"
      line "dump-ui $dir/$1-focus-$step.json"
      echo "$1-focus-$step $2 dump" >>"$expected"
    done
  }
  # Start-up: the configuration (the start waits for it, in real time), sign-in, the main menu
  # slides in; settle lets what answers in real time answer while the script races game time.
  line "wait 0.1"
  line "settle"
  line "wait 2.0"
  line "settle"
  shot 01-main-menu MainMenuScreen
  walk 01-main-menu MainMenuScreen
  line "key BackQuote"
  line "tap-ui OnClickMainMenuPlay"
  line "wait 0.7"
  shot 02-selection SelectionScreen2
  walk 02-selection SelectionScreen2
  local board
  for board in 0 1 2 3; do
    line "tap-ui BoardsRoot/$board"
    line "wait 0.2"
    line "tap-ui OnClickSelectionUIStart"
    line "wait 1.1"  # the board grows in
    shot "1$board-game-board$board" none
    if [ "$board" = 0 ]; then
      line "key R"
      line "wait 0.9"  # the pair turns up and the pop-up message zooms in
      shot 10-game-board0-match none
      line "tap-ui OnClickOptions"
      line "wait 0.7"
      shot 10-pause OptionsScreen
      walk 10-pause OptionsScreen
      line "tap-ui OnClickOptionsClose"
      line "wait 0.7"
      shot 10-resumed none
    fi
    line "key Q"
    line "wait 2.7"  # the board shakes and shrinks (2 s), then the game over slides in
    shot "2$board-game-over-board$board" GameOverScreen
    if [ "$board" = 0 ]; then walk 20-game-over-board0 GameOverScreen; fi
    if [ "$board" != 3 ]; then
      line "tap-ui PlayAgain"
      line "wait 0.7"
      shot "3$board-selection-again" SelectionScreen2
    fi
  done
  line "tap-ui CloseGameOver"
  line "wait 0.7"
  shot 40-main-menu-again MainMenuScreen
  # The screens around the game: bests, leaderboards, about (a list longer than its view), options and debug.
  line "tap-ui OnClickMyScores"
  line "wait 0.7"
  shot 50-my-scores MyScoresScreen
  walk 50-my-scores MyScoresScreen
  line "tap-ui CloseMyScores"
  line "wait 0.7"
  line "tap-ui OnClickLeaderboard"
  line "wait 1.0"  # the slide, and the first list from the backend
  shot 51-leaderboard LeaderboardScreen
  walk 51-leaderboard LeaderboardScreen
  line "tap-ui OnClickLeaderboardClose"
  line "wait 0.7"
  line "tap-ui OnClickAbout"
  line "wait 0.7"
  shot 52-about AboutScreen
  walk 52-about AboutScreen
  line "tap-ui OnClickAboutClose"
  line "wait 0.7"
  line "tap-ui OnClickOptions"
  line "wait 0.7"
  shot 53-options OptionsScreen
  walk 53-options OptionsScreen
  line "tap-ui OnClickDebug"
  line "wait 0.7"
  shot 54-debug DebugScreen
  walk 54-debug DebugScreen
  line "tap-ui OnClickDebugClose"
  line "wait 0.7"
  line "tap-ui OnClickOptionsClose"
  line "wait 0.7"
  shot 55-main-menu-last MainMenuScreen
  write_keys
}

# The same menus by keys alone, with the focus ring.
write_keys() {
  # The same menus by keys alone, with the focus ring: main menu, selection, the board's
  # highlight, the pause menu, the about screen's key map and the options.
  line "key DownArrow"  # after the pointer, the first arrow only shows the ring (on Play)
  shot 60-keys-main-menu MainMenuScreen
  line "key Return"
  line "wait 0.7"
  shot 61-keys-selection SelectionScreen2
  line "key Return"
  line "wait 1.2"
  line "key RightArrow"
  line "key RightArrow"
  line "wait 0.2"
  shot 62-keys-board none
  line "key Escape"
  line "wait 0.7"
  line "key DownArrow"
  shot 63-keys-pause OptionsScreen
  line "key Escape"
  line "wait 0.7"
  line "tap-ui OnClickOptions"
  line "wait 0.7"
  line "tap-ui OnClickQuitGame"
  line "wait 0.7"
  line "key RightArrow"  # shows the ring: on No, the answer that keeps the game
  shot 64-keys-quit-dialog OptionsScreen
  walk 64-keys-quit-dialog OptionsScreen
  line "key Escape"
  line "wait 0.7"
  line "key Escape"
  line "wait 0.7"
  line "tap-ui OnClickOptions"
  line "wait 0.7"
  line "tap-ui OnClickQuitGame"
  line "wait 0.7"
  line "key LeftArrow"  # the ring, on No
  line "key LeftArrow"  # Yes
  line "key Return"
  line "wait 1.5"
  line "tap-ui OnClickAbout"
  line "wait 0.7"
  line "tap-ui Keys"
  line "wait 0.2"
  line "key DownArrow"
  shot 65-keys-about-key-map AboutScreen
  line "key Escape"
  line "wait 0.7"
  line "tap-ui OnClickOptions"
  line "wait 0.7"
  line "key UpArrow"
  shot 66-keys-options OptionsScreen
  line "quit"
}

status=0
fail() { echo "FAIL: $*"; status=1; }
# Each size as the game starts, and (but 1280x720) once more with larger text.
for run in ${TOUR_RUNS:-$AllRuns}; do
  started=$SECONDS
  size=${run%-large}
  dir=$out/$run
  mkdir -p "$dir/data"
  if [ "$run" != "$size" ]; then echo '{"largerText": true}' >"$dir/data/comfort.json"; fi
  write_tour "$dir"
  "$tilvo" --script "$script" --window "$size" --backend "$backend" --data-dir "$dir/data" >"$dir/tilvo.log" 2>&1
  code=$?
  if [ "$size" = 540x960 ] && ! grep -qs '"screens": \[[^]]*"MainMenuScreen"' "$dir/01-main-menu.json"; then
    echo "FAIL: no MainMenuScreen on the stack after start-up (see $dir/01-main-menu.json)"
    exit 1
  fi
  if [ $code -ne 0 ]; then
    fail "$run: tilvo exited with $code"; tail -n 20 "$dir/tilvo.log"
  fi
  while read -r name top kind; do
    if [ ! -s "$dir/$name.json" ] || { [ "$kind" != dump ] && [ ! -s "$dir/$name.png" ]; }; then
      fail "$run: no $name.png/.json (the run stopped before it)"
      continue
    fi
    "$layout" --expect-top "$top" "$dir/$name.json" >"$dir/$name.check" 2>&1 || { fail "$run: $name"; cat "$dir/$name.check"; }
    if [ "$top" = none ] && [ "$kind" != dump ]; then "$pictures" board "$dir/$name.png" >/dev/null || fail "$run: $name: no board drawn in the middle"; fi
    # Each board as it has grown in, before the shortcuts play it: no pair found yet.
    if [[ $name =~ ^1[0-9]-game-board[0-9]$ ]] && ! grep -q '"text":"Matches: 0/' "$dir/$name.json"; then
      fail "$run: $name: the board shot before its first shortcut already shows a pair found ($(grep -o '"text":"Matches: [^"]*"' "$dir/$name.json"))"
    fi
    # The tour's server serves every group: no theme on a selection may be one not to be had.
    if [ -n "$server_pid" ] && [ "$top" = SelectionScreen2 ] && [ "$kind" != dump ] && grep -q 'tap to retry' "$dir/$name.json"; then
      fail "$run: $name: a theme the tour's server serves is shown as not to be had ($(grep -o '"text":"[^"]*tap to retry"' "$dir/$name.json" | head -n 1))"
    fi
    if [ "$name" = 51-leaderboard ]; then
      for player in "${seeded_names[@]}"; do
        grep -qF "\"text\":\"$player\"" "$dir/$name.json" || fail "$run: $name: the seeded player $player is not listed"
      done
    fi
  done <"$expected"
  echo "tour: $run in $((SECONDS - started)) s ($dir)"
done
[ $status -eq 0 ] && echo "tour: every screen of ${TOUR_RUNS:-every run} on the expected screen, no element overlapping another or off the window"
exit $status
