# Sourced by every journey: a player's way through the real game (tilvo --script) on the built
# content, against a tilvo-server of its own on a free port serving the build's server content,
# under a virtual X server. A journey is called as
#   JOURNEY.sh TILVO TILVO_SERVER SERVER_CONTENT TILVO_SAVE JOURNEY_QUERY OUT
# and leaves in OUT every script it ran, the game's logs, screenshots and interface dumps, the
# save dumps it read and the server's log. Each check that fails prints one "FAIL:" line saying
# what the player would have met; the journey exits 1 after the last of them.
# Without an X server it is a missing tool (scripts/missing-tool.sh: a failure where CI=true).
set -uo pipefail
tilvo=$1 server_binary=$2 server_content=$3 save_tool=$4 query=$5 out=$6
journey=$(basename "$0" .sh)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$out" && mkdir -p "$out"
. "$here/../render/xvfb.sh"
. "$here/../../scripts/missing-tool.sh"

# A port where nothing listens: the game is offline, and a developer's running server is never touched.
offline=http://127.0.0.1:9
status=0
server_pid=""
journey_started=$SECONDS

cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  StopXvfb
  wait 2>/dev/null
}
trap cleanup EXIT
if ! StartXvfb "$out/xvfb.log"; then
  MissingTool "no X server could be started (Xvfb missing or failing; see $out/xvfb.log)"
fi

fail() {
  echo "FAIL: $journey: $*"
  status=1
}
# expect WHAT GOT WANT
expect() { [ "$2" = "$3" ] || fail "$1: $2, not $3"; }
finish() {
  [ $status -eq 0 ] && echo "$journey: every check held ($((SECONDS - journey_started)) s, $out)"
  [ $status -ne 0 ] && echo "$journey: failed ($((SECONDS - journey_started)) s, $out)"
  exit $status
}

# ------------------------------------------------------------------ the server
# start_server NAME: a server of its own with its database in OUT/NAME.db and every request in
# OUT/NAME-access.log; sets `backend` (its URL) and `server_db`.
start_server() {
  local name=$1 port=""
  server_db=$out/$name.db
  "$server_binary" --listen 127.0.0.1 --port 0 --db "sqlite:$server_db" --content "$server_content" \
    --access-log "$out/$name-access.log" >"$out/$name.out" 2>"$out/$name.log" &
  server_pid=$!
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$out/$name.out")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$port" ]; then
    echo "FAIL: $journey: tilvo-server did not start (see $out/$name.log)"
    exit 1
  fi
  backend=http://127.0.0.1:$port
}
stop_server() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  server_pid=""
}

# ------------------------------------------------------------------ the content
# The boards as the selection offers them: id, its entry (BoardsRoot/N), pairs.
BOARDS="tilvo.board.tutorial:0:3 tilvo.board.cube2x2:1:12 tilvo.board.cube3x3:2:27 tilvo.board.cube4x4:3:48"
board_field() {
  local b
  for b in $BOARDS; do
    [ "${b%%:*}" = "$1" ] && { cut -d: -f"$2" <<<"$b"; return; }
  done
}
board_entry() { board_field "$1" 2; }
board_pairs() { board_field "$1" 3; }
# The themes the server offers: "id<TAB>name<TAB>group" per line.
themes=$("$query" rows "$server_content/themes.json" /themes themeId name label)
theme_field() { awk -F'\t' -v n="$1" -v f="$2" '$2 == n { print $f }' <<<"$themes"; }
theme_id() { theme_field "$1" 1; }
theme_group() { theme_field "$1" 3; }

# ------------------------------------------------------------------ scripts and runs
# script NAME starts OUT/NAME.script; `line` adds to it; `shot TAG` saves the frame and the
# interface as OUT/NAME-TAG.png and .json. They are of the frame after the step, so the shot
# waits that frame out before the next line acts.
script() {
  run_name=$1
  script_file=$out/$1.script
  : >"$script_file"
}
line() { echo "$*" >>"$script_file"; }
shot() {
  line "screenshot $out/$run_name-$1.png"
  line "dump-ui $out/$run_name-$1.json"
  line "wait 0.02"
}

# The moves a player makes, as script lines. Waits are game time at the scripted runs' fixed
# step, just past each animation (slides 0.5 s, the board grows in within 1 s).
to_main_menu() {  # from the start: the configuration, sign-in and the main menu sliding in
  # The start waits for the configuration, which answers in real time.
  line "wait 0.1"
  line "settle"
  if [ "$1" = offline ]; then
    # Offline the theme list cannot be fetched: its message box is closed first.
    line "wait 1.0"
    line "tap-ui DialogPanel/Footer"
    line "wait 0.5"
  else
    line "wait 1.2"
  fi
  line "settle"  # sign-in, the theme list and the groups, which answer in real time
}
# The downloaded groups are read from the cache (and asked for again) in real time while a
# scripted run races through game time; a player takes longer than this to pick a theme.
let_groups_load() {
  line "wait 1.5"
  line "settle"
}
developer_keys() { line "key BackQuote"; }  # R: a random pair found, Q: the game ends at once
open_selection() {
  line "tap-ui OnClickMainMenuPlay"
  line "wait 0.6"
}
tap_board() {
  line "tap-ui BoardsRoot/$(board_entry "$1")"
  line "wait 0.2"
}
start_game() {
  line "tap-ui OnClickSelectionUIStart"
  line "wait 1.1"
}
end_game_now() {  # the last pair found: the board shakes (2 s), then the game over slides in
  line "key Q"
  line "wait 2.7"
}
play_again() {
  line "tap-ui PlayAgain"
  line "wait 0.6"
}

# run SIZE BACKEND DATA: plays the script in a window of SIZE with the data folder DATA; the log
# is OUT/NAME.log. Fails (and returns 1) when the game does not end cleanly.
run() {
  local size=$1 url=$2 data=$3 code
  line "settle"  # what the last moves sent is answered before the app closes
  line "quit"
  mkdir -p "$data"
  "$tilvo" --script "$script_file" --window "$size" --backend "$url" --data-dir "$data" >"$out/$run_name.log" 2>&1
  code=$?
  if [ $code -ne 0 ]; then
    fail "$run_name: tilvo exited with $code ($(grep -m1 'tilvo: ' "$out/$run_name.log" || tail -n 1 "$out/$run_name.log"))"
    return 1
  fi
  return 0
}

# ------------------------------------------------------------------ what the game left
# save_dump DATA local|remote NAME: the save as JSON in OUT/NAME.json (empty when unreadable).
save_dump() {
  "$save_tool" dump "$1/saves/tilvo.$2.save" >"$out/$3.json" 2>"$out/$3.err" || : >"$out/$3.json"
}
value() { "$query" value "$@" 2>/dev/null; }
# The screens on the stack of a dump, bottom first, space-separated ("" for the game alone).
screens() { value "$1" /screens | tr -d '[]"' | tr ',' ' '; }
# The text of the first shown element whose path ends with /NAME.
text_of() { "$query" rows "$1" /elements path text 2>/dev/null | awk -F'\t' -v n="/$2" 'substr($1, length($1) - length(n) + 1) == n { print $2; exit }'; }
# What a dump shows the player: the screens, and the open dialog with its texts.
said() {
  local dialog
  dialog=$(value "$1" /dialog)
  echo -n "the screens $(screens "$1")"
  [ "$dialog" != null ] && echo -n ", the dialog \"$dialog\" ($("$query" rows "$1" /elements path text | awk -F'\t' '$1 ~ /^DialogCanvas\// && $2 != "" { printf "%s%s", sep, $2; sep = " / " }'))"
  echo
}
# The games a run started, "board theme" per line, as it told the analytics.
games_started() {
  sed -n 's/^\[info\] {"Time":[0-9]*,"Name":"game_start".*boardId=\([^&]*\)&themeId=\([^&]*\)&.*/\1 \2/p' "$1"
}
# The statistics of a remote save dump: "board theme started completed" per line.
statistics() { "$query" rows "$1" /User/gameStats/Stats BoardId ThemeId GamesStarted GamesCompleted 2>/dev/null | tr '\t' ' '; }

# check_downloads DATA URL SIZE: every group beyond "builtin" is in DATA's cache after the runs so
# far, online against URL. Downloads go on in real time while a scripted run races through game
# time, so when a group is missing without a word of failure in the logs, one more start online
# gives its download the time to finish before it counts as missing.
groups_missing() {
  local group
  for group in $(cut -f3 <<<"$themes" | sort -u); do
    [ "$group" != builtin ] && [ ! -s "$1/content-cache/$group/group.json" ] && echo "$group"
  done
}
check_downloads() {
  local data=$1 url=$2 size=$3 group missing
  missing=$(groups_missing "$data")
  if [ -n "$missing" ] && ! grep -q -e 'ASSETS Group .* not downloaded' -e 'ASSETS Refused group' "$out"/*.log; then
    script downloads
    to_main_menu online
    line "wait 3.0"
    run "$size" "$url" "$data"
    missing=$(groups_missing "$data")
  fi
  for group in $missing; do
    fail "the group $group was not downloaded from $url ($(grep -h "Group $group" "$out"/*.log | head -n 1 | sed 's/^\[[a-z]*\] //'))"
  done
  [ -z "$missing" ]
}

# ------------------------------------------------------------------ picking a theme
# The theme list scrolls. `survey SIZE BACKEND DATA online|offline` learns where each theme's
# entry shows at that size: a first run finds the list, a second scrolls it to its top and then
# down half a view at a time and notes the first scroll at which each theme's name shows whole.
# `pick_theme NAME TAG` then scrolls the same way and taps that entry (and saves TAG: its dump
# tells the checks which theme was under the finger). Scripted runs step at a fixed rate, so the
# same drags scroll the same way every run.
survey() {
  local size=$1 url=$2 data=$3 online=$4 dump rect pitch lx ly lw lh x top bottom pages page
  script "survey-$size"
  to_main_menu "$online"
  open_selection
  shot list
  run "$size" "$url" "$data" || return 1
  dump=$out/survey-$size-list.json
  rect=$("$query" rows "$dump" /elements path rect | awk -F'\t' '$1 ~ /\/SelectionUI\/Panel\/Themes$/ { print $2; exit }' | tr -d '[]')
  [ -n "$rect" ] || { fail "survey: no theme list on the selection (see $dump)"; return 1; }
  IFS=, read -r lx ly lw lh <<<"$rect"
  # The distance from one entry to the next, from the entries shown whole (the list opens
  # scrolled to the last theme played); a drag moves the list at least as far as the finger.
  pitch=$("$query" rows "$dump" /elements path rect | awk -F'\t' '$1 ~ /\/Themes\/Content\/[0-9]+$/ {
      split($2, r, ","); sub(/\]/, "", r[4]); i = $1; sub(/.*\//, "", i); y[i] = r[2]; h[i] = r[4] + 0; if (h[i] > full) full = h[i] }
    END { for (i in y) if (h[i] >= full - 1) { if (a == "" || i + 0 < a + 0) a = i; if (b == "" || i + 0 > b + 0) b = i }
          print (b + 0 > a + 0 ? (y[b] - y[a]) / (b - a) : full) }')
  pages=$(awk -v n="$(wc -l <<<"$themes")" -v p="$pitch" -v h="$lh" 'BEGIN { k = (n * p - h) / (h / 2); print (k <= 0 ? 0 : int(k) + (k > int(k))) }')
  x=$(awk -v a="$lx" -v b="$lw" 'BEGIN { printf "%d", a + b / 2 }')
  top=$(awk -v a="$ly" 'BEGIN { printf "%d", a + 5 }')
  bottom=$((${size#*x} - 2))
  # Down to the window's edge: the list's top, from wherever it was (twice when once may not
  # span the list's whole range).
  scroll_top="drag $x $top $x $bottom 0.2
wait 0.4"
  if awk -v n="$(wc -l <<<"$themes")" -v p="$pitch" -v h="$lh" -v d=$((bottom - top)) 'BEGIN { exit !(n * p - h > d) }'; then
    scroll_top="drag $x $top $x $bottom 0.2
wait 0.3
$scroll_top"
  fi
  scroll_page="drag $x $(awk -v a="$ly" -v b="$lh" 'BEGIN { printf "%d", a + b * 0.75 }') $x $(awk -v a="$ly" -v b="$lh" 'BEGIN { printf "%d", a + b * 0.25 }') 1.0
wait 0.4"
  script "survey-$size-pages"
  to_main_menu "$online"
  open_selection
  line "$scroll_top"
  shot page0
  for ((page = 1; page <= pages; page++)); do
    line "$scroll_page"
    shot "page$page"
  done
  run "$size" "$url" "$data" || return 1
  # name<TAB>scrolls<TAB>entry, where the name first shows at an entry's full height
  theme_pages=$(for ((page = 0; page <= pages; page++)); do
    "$query" rows "$out/survey-$size-pages-page$page.json" /elements path text rect |
      awk -F'\t' -v p=$page '$1 ~ /\/Themes\/Content\/[0-9]+\/Name$/ { split($3, r, ","); sub(/\]/, "", r[4]); print $2 "\t" p "\t" $1 "\t" r[4] + 0 }'
  done | awk -F'\t' '{ if ($4 > full) full = $4; row[NR] = $0 }
    END { for (i = 1; i <= NR; i++) { split(row[i], f, "\t"); if (f[4] >= full - 1 && !(f[1] in seen)) {
            seen[f[1]] = 1; sub(/\/Name$/, "", f[3]); sub(/^[^\/]*\//, "", f[3]); print f[1] "\t" f[2] "\t" f[3] } } }')
}
pick_theme() {
  local name=$1 page entry n
  page=$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' <<<"$theme_pages")
  entry=$(awk -F'\t' -v n="$name" '$1 == n { print $3 }' <<<"$theme_pages")
  if [ -z "$entry" ]; then
    fail "the selection lists no theme $name (the survey saw: $(cut -f1 <<<"$theme_pages" | tr '\n' ' '))"
    entry=none page=0
  fi
  line "$scroll_top"
  for ((n = 0; n < page; n++)); do line "$scroll_page"; done
  line "tap-ui $entry"
  line "wait 0.1"
  shot "$2"
}
# The name a dump shows on the entry pick_theme taps for NAME.
picked_in() { text_of "$1" "$(awk -F'\t' -v n="$2" '$1 == n { print $3 }' <<<"$theme_pages")/Name"; }
