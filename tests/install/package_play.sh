#!/usr/bin/env bash
# Builds the game's Debian package from this build tree, unpacks it into a temporary root with
# dpkg -x, moves that root elsewhere (an installed tree must not care where it is) and plays a
# scripted game from it under a virtual X server, started the way the tilvo:// link handler
# starts it. The game must read its content and fonts from its own tree, never the build's.
# Every library it opens at run time must come with the package's Depends.
# Without an X server it is a missing tool (scripts/missing-tool.sh: a failure where CI=true).
set -uo pipefail
build=$1 check=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/../render/xvfb.sh"
. "$(dirname "$0")/../../scripts/missing-tool.sh"
. "$(dirname "$0")/lintian.sh"
trap 'StopXvfb; wait 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for tool in Xvfb desktop-file-validate dpkg-deb lintian man appstreamcli xprop; do
  command -v "$tool" >/dev/null || MissingTool "$tool is not installed"
done

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/pkg" -D CPACK_COMPONENTS_ALL=game \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack could not build the game's package"; }
debs=("$out"/pkg/tilvo_*.deb)
[ -f "${debs[0]}" ] || fail "no tilvo_*.deb in $out/pkg"
dpkg-deb -f "${debs[0]}" Package Depends >"$out/control.txt" || fail "unreadable package"
grep -qx "Package: tilvo" "$out/control.txt" || fail "package name: $(head -1 "$out/control.txt")"
grep -q "libsdl2-2.0-0" "$out/control.txt" || fail "the package does not depend on the SDL2 library"
Lintian "${debs[0]}" "$out/lintian.log"
dpkg -x "${debs[0]}" "$out/unpacked" || fail "dpkg -x failed"
mv "$out/unpacked" "$out/elsewhere"
root="$out/elsewhere/usr"
# The fonts are links into fonts-dejavu-core, a dependency: its files go into the unpacked root
# as installing it would put them there.
for font in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
  link=$(readlink "$root/share/tilvo/fonts/$font") || fail "share/tilvo/fonts/$font is a copy, not a link to fonts-dejavu-core's"
  dpkg -S "$(realpath -m "/usr/share/tilvo/fonts/$link")" 2>/dev/null | grep -q "^fonts-dejavu-core:" || fail "share/tilvo/fonts/$font links to $link, not to a file of fonts-dejavu-core"
  mkdir -p "$(dirname "$(realpath -m "$root/share/tilvo/fonts/$link")")"
  cp "$(realpath -m "/usr/share/tilvo/fonts/$link")" "$(realpath -m "$root/share/tilvo/fonts/$link")"
done

for f in games/tilvo games/tilvo-save share/tilvo/content/themes/builtin/manifest.json share/tilvo/content/licences/licences.json \
         share/tilvo/fonts/DejaVuSans.ttf share/tilvo/fonts/DejaVuSans-Bold.ttf share/tilvo/content/icons/tilvo.png \
         share/applications/tilvo.desktop share/applications/tilvo-url-handler.desktop; do
  [ -s "$root/$f" ] || fail "the package has no $f"
done
# The doc folder: a machine-readable copyright whose every licence is written out, and the
# Debian changelog of this very version, gzipped without a time stamp.
doc="$root"/share/doc/tilvo
head -1 "$doc/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" || fail "no machine-readable copyright in $doc"
for licence in $(sed -n 's/^License: //p' "$doc/copyright" | sed 's/ and /\n/g' | sort -u); do
  awk -v l="License: $licence" 'BEGIN { RS = "" } $0 !~ /(^|\n)Files:/ && index($0, l "\n ") == 1 { found = 1 } END { exit !found }' "$doc/copyright" ||
    fail "the copyright names $licence but does not give its text"
done
version=$(dpkg-deb -f "${debs[0]}" Version)
[ "$(zcat "$doc/changelog.Debian.gz" | head -1)" = "tilvo ($version) unstable; urgency=medium" ] || fail "changelog.Debian.gz is not of version $version"
[ "$(od -An -tx1 -j4 -N4 "$doc/changelog.Debian.gz" | tr -d ' ')" = 00000000 ] || fail "changelog.Debian.gz carries a time stamp"
[ -x "$root/games/tilvo" ] || fail "games/tilvo is not executable"
for program in tilvo tilvo-save; do
  [ "$("$root/games/$program" --version)" = "$program ${version%-*}" ] || fail "$program --version does not say ${version%-*}"
done
for page in tilvo tilvo-save; do
  [ "$(man -M "$root/share/man" -w 6 "$page" 2>&1)" = "$root/share/man/man6/$page.6.gz" ] || fail "man -w finds no manual page of $page in the package"
  grep -q -- "--help" <<<"$(MANWIDTH=200 man -l "$root/share/man/man6/$page.6.gz" 2>/dev/null)" || fail "the manual page of $page does not list its options"
done
# The binary carries no path into the build tree (content, fonts or otherwise).
grep -qaF "$build/" "$root/games/tilvo" && fail "games/tilvo names the build tree $build"
# A PNG's header gives its size: width and height as big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 16 32 48 64 128 256 512; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/tilvo.png"
  [ -s "$icon" ] || fail "no icon of $size pixels"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(png_size "$icon")"
done
# What software centres read: valid AppStream metadata launching the menu entry of this package.
metainfo=("$root"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo in share/metainfo"
appstreamcli validate --no-net "${metainfo[0]}" >"$out/appstream.log" 2>&1 || { cat "$out/appstream.log"; fail "appstreamcli rejects ${metainfo[0]##*/}"; }
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[0]}")
[ -f "$root/share/applications/$launchable" ] || fail "the metainfo launches $launchable, which the package does not have"
grep -q "<mediatype>x-scheme-handler/tilvo</mediatype>" "${metainfo[0]}" || fail "the metainfo does not say the game opens tilvo:// links"
handler="$root/share/applications/tilvo-url-handler.desktop"
desktop-file-validate "$root/share/applications/tilvo.desktop" "$handler" || fail "desktop-file-validate rejects the desktop entries"
grep -qx "MimeType=x-scheme-handler/tilvo;" "$handler" || fail "the link handler is not registered for tilvo://"
grep -qx "Exec=tilvo" "$root/share/applications/tilvo.desktop" || fail "the menu entry does not start tilvo"

cat >"$out/run.script" <<SCRIPT
# Offline: close the message that the theme list cannot be fetched, then Play, Start, one piece.
wait 0.1
settle
wait 1.5
tap-ui DialogPanel/Footer
wait 0.8
tap-ui OnClickMainMenuPlay
wait 1.0
# The 2x2 board: a first selection offers the tutorial.
tap-ui BoardsRoot/1
wait 0.2
tap-ui OnClickSelectionUIStart
wait 1.5
screenshot $out/start.png
tap-piece 000
wait 0.6
screenshot $out/first.png
wait 0.1
# F11 fills the display and leaves it; the last choice is remembered.
key F11
wait 0.5
screenshot $out/fullscreen.png
wait 0.1
key F11
wait 0.5
screenshot $out/windowed.png
wait 0.1
key F11
wait 0.3
quit
SCRIPT

# A display of twice the usual density: the window of 400x300 points is 800x600 pixels.
StartXvfb "$out/xvfb.log" -dpi 192 || MissingTool "no X server could be started (Xvfb failing; see $out/xvfb.log)"
# The handler's command line with the link in place of %u and the unpacked binary for "tilvo".
exec_line=$(sed -n 's/^Exec=//p' "$handler")
link="tilvo://play?board=cube2x2"
read -r -a command <<<"${exec_line//%u/$link}"
[ "${command[0]}" = tilvo ] || fail "the handler runs ${command[0]}, not tilvo"
command[0]="$root/games/tilvo"
# The dynamic loader's trace names every library the game opens at run time (dlopen), which the
# package's shared-library scan cannot see: SDL's video driver opens X11, GL and EGL so.
# No --data-dir: the player's folders follow the XDG rules (temporary ones here).
xdg="$out/xdg"
(cd "$out" && HOME="$xdg/home" XDG_DATA_HOME="$xdg/data" XDG_CONFIG_HOME="$xdg/config" XDG_CACHE_HOME="$xdg/cache" \
   LD_DEBUG=files LD_DEBUG_OUTPUT="$out/ld" exec "${command[@]}" --script "$out/run.script" --window 400x300 \
   --backend http://127.0.0.1:9 >"$out/tilvo.log" 2>&1) &
game_pid=$!
# While it plays: the window shows the game's icon (the property the desktop reads it from).
icon_seen=""
for _ in $(seq 100); do
  grep -qF "Icon (64 x 64)" <<<"$(xprop -name Tilvo _NET_WM_ICON 2>/dev/null)" && { icon_seen=yes; break; }
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$game_pid" || { cat "$out/tilvo.log"; fail "the installed game exited with an error"; }
[ -n "$icon_seen" ] || fail "the window has no 64x64 icon (_NET_WM_ICON)"

grep -qF "Content folder: $root/share/tilvo/content" "$out/tilvo.log" || { grep -F "Content folder" "$out/tilvo.log"; fail "the game did not read its own tree's content"; }
grep -qF "URL: $link" "$out/tilvo.log" || fail "the link of the handler's command line did not reach the game"
for f in start first fullscreen windowed; do [ -s "$out/$f.png" ] || fail "no $f.png"; done
[ "$(png_size "$out/start.png")" = 800x600 ] || fail "the window is $(png_size "$out/start.png") pixels on a 192 dpi display, not 800x600"
[ "$(png_size "$out/fullscreen.png")" = 1940x1300 ] || fail "F11 left the window at $(png_size "$out/fullscreen.png"), not the display's 1940x1300"
[ "$(png_size "$out/windowed.png")" = 800x600 ] || fail "the second F11 left the window at $(png_size "$out/windowed.png")"
grep -q '"fullscreen": true' "$xdg/config/tilvo/comfort.json" || fail "the last F11 is not remembered in \$XDG_CONFIG_HOME/tilvo/comfort.json"
for f in tilvo.local.save tilvo.remote.save; do [ -s "$xdg/data/tilvo/saves/$f" ] || fail "no $f in \$XDG_DATA_HOME/tilvo/saves"; done
grep -qxF "[info] Config folder: $xdg/config/tilvo" "$out/tilvo.log" || fail "the settings do not go under \$XDG_CONFIG_HOME/tilvo"
grep -qxF "[info] Cache folder: $xdg/cache/tilvo" "$out/tilvo.log" || fail "the cache does not go under \$XDG_CACHE_HOME/tilvo"
[ ! -e "$xdg/home" ] || fail "the game wrote under \$HOME though every XDG folder was set: $(find "$xdg/home" | head -3)"
"$check" board "$out/start.png" || fail "no board drawn from the installed content"
"$check" changed "$out/start.png" "$out/first.png" 0.25 0.2 0.5 0.6 2 || fail "the tapped piece did not turn up"
# Each library opened at run time comes from a package the game's Depends bring in, directly or
# through their own Depends, so the game starts on a system that has only what the package pulls.
depends=$(dpkg-deb -f "${debs[0]}" Depends)
opened=$(sed -n 's/.*file=\([^ ]*\) \[[0-9]*\];  dynamically loaded by .*/\1/p' "$out"/ld.* | sort -u)
[ -n "$opened" ] || fail "the loader's trace shows no library opened at run time (LD_DEBUG)"
# SDL opens libudev for game-controller hot-plugging when it is there and plays without it.
optional="libudev1"
owners=""
for library in $opened; do
  path=$library
  [ "${path#/}" = "$path" ] && path=$(ldconfig -p | awk -v n="$library" '$1 == n { print $NF; exit }')
  [ -e "$path" ] || continue  # a place the loader tried (e.g. dri/tls/), not a library it opened
  owner=""
  for candidate in "$path" "/usr$path" "${path#/usr}"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | sed 's/:.*//') && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no package owns $library, which the game opens at run time"
  [[ " $optional " == *" $owner "* ]] && continue
  owners+="$owner $library"$'\n'
done
# The installed packages reached from the Depends: alternatives and virtual packages count as
# any installed package that is or provides them.
missing=$(dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' | awk -F'\t' -v start="$depends" -v owners="$owners" '
  function names(list, out,   items, alts, n, m, i, j, name) {
    n = split(list, items, ",")
    for (i = 1; i <= n; i++) {
      m = split(items[i], alts, "|")
      for (j = 1; j <= m; j++) { name = alts[j]; sub(/\(.*/, "", name); sub(/:.*/, "", name); gsub(/ /, "", name); if (name != "") out[name] = 1 }
    }
  }
  $1 ~ /^ii/ {
    installed[$2] = 1; deps[$2] = $4
    split($3, provided, ","); for (p in provided) { v = provided[p]; sub(/\(.*/, "", v); gsub(/ /, "", v); if (v != "") providers[v] = providers[v] " " $2 }
  }
  END {
    names(start, wanted)
    do {
      grew = 0
      for (w in wanted) {
        if (done[w]) continue
        done[w] = 1
        hits = (w in installed) ? w : ""
        hits = hits providers[w]
        k = split(hits, list, " ")
        for (h = 1; h <= k; h++) if (!(list[h] in reached)) { reached[list[h]] = 1; delete more; names(deps[list[h]], more); for (x in more) if (!(x in wanted)) { wanted[x] = 1; grew = 1 } }
      }
    } while (grew)
    n = split(owners, lines, "\n")
    for (i = 1; i <= n; i++) { split(lines[i], f, " "); if (f[1] != "" && !(f[1] in reached)) print f[1] " (" f[2] ")" }
  }')
[ -z "$missing" ] || fail "the game opens libraries at run time that its Depends do not bring in: $(echo $missing) (Depends: $depends)"
echo "install: package built, unpacked and moved; a scripted game played from it"
