#!/usr/bin/env bash
# The theme picked is the theme played: every theme, and on every board each kind of theme
# (one that comes with the game, one of a group downloaded from the server). With the server
# running, the game downloads every group at start-up; then, from that device, each row of the
# table opens the selection, taps the board and picks the theme (some rows pick it on another
# board, then tap the board), and presses Start. The entry under the finger, the choice Start
# read, the game the log says was dealt, the saved game and the statistics must all name the
# theme picked and the board. Last, offline with the same theme list but none of the downloaded
# pictures, a player picks a downloadable theme: the game must not deal another one unannounced.
#   theme_played.sh TILVO TILVO_SERVER SERVER_CONTENT TILVO_SAVE JOURNEY_QUERY OUT
. "$(dirname "$0")/journey.sh" "$@"
size=540x1170

start_server server
device=$out/device
survey "$size" "$backend" "$device" online || finish
check_downloads "$device" "$backend" "$size"

# board, theme, and the board the theme was picked on first ("-": the same): every theme, each
# kind on every board, and on every board a theme picked before the board was tapped. Animals is
# the first theme listed, which a choice reset lands on, so it is never the one picked first.
rows="tilvo.board.tutorial:Faces:tilvo.board.cube4x4
tilvo.board.tutorial:Market:-
tilvo.board.tutorial:Sports:-
tilvo.board.cube2x2:Animals:-
tilvo.board.cube2x2:Travel:tilvo.board.tutorial
tilvo.board.cube3x3:Food:-
tilvo.board.cube3x3:Nature:tilvo.board.cube4x4
tilvo.board.cube4x4:Faces:-
tilvo.board.cube4x4:Gadgets:tilvo.board.cube2x2
tilvo.board.cube4x4:Flags:-"
n=0
while IFS=: read -r board name first; do
  n=$((n + 1))
  id=$(theme_id "$name")
  what="$name ($(theme_group "$name")) picked on $board"
  [ "$first" != - ] && what="$name ($(theme_group "$name")) picked on $first, then $board tapped"
  data=$out/pick$n/data
  mkdir -p "$data" && cp -r "$device"/. "$data"
  script "pick$n"
  to_main_menu online
  [ "$(theme_group "$name")" != builtin ] && let_groups_load
  open_selection
  tap_board "${first/#-/$board}"
  pick_theme "$name" picked
  [ "$first" != - ] && tap_board "$board" && shot board
  start_game
  line "tap-piece 000"  # a picture of the theme dealt
  line "wait 0.4"
  shot game
  run "$size" "$backend" "$data" || continue
  save_dump "$data" local "pick$n-local"
  save_dump "$data" remote "pick$n-remote"
  fallback=$(grep -h -m1 'cannot deal board' "$out/pick$n.log" | sed 's/^\[[a-z]*\] //')
  under=$(picked_in "$out/pick$n-picked.json" "$name")
  chosen=$(sed -n 's/^\[info\] GAMEMGR SELUISTART //p' "$out/pick$n.log")
  dealt=$(games_started "$out/pick$n.log" | tr '\n' ' ')
  dealt=${dealt:-nothing }
  saved="$(value "$out/pick$n-local.json" /Game/boardId) $(value "$out/pick$n-local.json" /Game/themeId)"
  counted=$(statistics "$out/pick$n-remote.json" | tr '\n' ' ')
  if [ "$under" != "$name" ]; then
    fail "$what: the entry tapped shows \"$under\""
  elif [ "$chosen" != "$board/$id" ]; then
    fail "$what: Start took $chosen"
  elif [ "$dealt" != "$board $id " ]; then
    fail "$what: the game dealt ${dealt% }${fallback:+ ($fallback)}"
  elif [ "$saved" != "$board $id" ]; then
    fail "$what: the saved game is $saved"
  elif [ "$counted" != "$board $id 1 0 " ]; then
    fail "$what: the statistics count (board theme started completed) $counted"
  fi
done <<<"$rows"

# ---------------------------------------------------------------- a theme not on the device, offline
# Offline (the server stopped too, thumbnails and all), with the theme list of the device above
# but the downloaded groups gone, a player picks a theme that is not on the device and presses
# Start. The game must deal no other theme in its place, and must tell the player why nothing
# starts. This step holds the selection to its promise, not to its looks: how the entry shows
# such a theme, how a download shows its progress and what the message says are the design's.
stop_server
name=Flags id=$(theme_id Flags)
data=$out/offline/data
mkdir -p "$data" && cp -r "$device"/. "$data" && rm -rf "$data/content-cache"
script offline
to_main_menu offline
open_selection
tap_board tilvo.board.tutorial
pick_theme "$name" picked
start_game
shot after-start
if run "$size" "$offline" "$data"; then
  what="offline, $name picked but not on the device"
  dealt=$(games_started "$out/offline.log")
  under=$(picked_in "$out/offline-picked.json" "$name")
  if [ "$under" != "$name" ]; then
    fail "$what: the entry tapped shows \"$under\" (see the step's note)"
  elif [ -n "$dealt" ]; then
    fail "$what: the game dealt ${dealt#* }$(grep -h -m1 'cannot deal board' "$out/offline.log" | sed 's/^\[[a-z]*\] / (/; s/$/)/')"
  elif [ "$(value "$out/offline-after-start.json" /dialog)" = null ]; then
    fail "$what: Start shows $(said "$out/offline-after-start.json"), and nothing says why no game starts"
  fi
fi
finish
