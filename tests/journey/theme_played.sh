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

# ---------------------------------------------------------------- ADAPT: the selection's new design
# Offline, with the theme list of the device above but the downloaded groups gone, a player
# picks a theme that is not on the device and presses Start. Whatever the selection shows for
# such a theme, the game must not deal another theme instead without telling the player. This
# step knows the selection only as it was when written: when the selection marks themes that are
# not on the device, or offers their download, check here what it shows and that Start plays
# the theme highlighted or says why it cannot.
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
  dealt=$(games_started "$out/offline.log")
  under=$(picked_in "$out/offline-picked.json" "$name")
  if [ "$under" != "$name" ]; then
    fail "offline, $name not on the device: the entry tapped shows \"$under\" (the step knows the selection as it was; see above)"
  elif [ -n "$dealt" ] && [ "$dealt" != "tilvo.board.tutorial $id" ]; then
    fail "offline, $name picked but not on the device: the game dealt ${dealt#* } instead, and the player was not told ($(grep -h -m1 'cannot deal board' "$out/offline.log" | sed 's/^\[[a-z]*\] //'))"
  elif [ -z "$dealt" ] && [ "$(value "$out/offline-after-start.json" /dialog)" = null ] && [[ "$(screens "$out/offline-after-start.json")" != *SelectionScreen2 ]]; then
    fail "offline, $name picked but not on the device: no game, no message and no selection (screens: $(screens "$out/offline-after-start.json"))"
  fi
fi
finish
