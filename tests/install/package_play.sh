#!/usr/bin/env bash
# Builds the game's Debian package from this build tree, unpacks it into a temporary root with
# dpkg -x, moves that root elsewhere (an installed tree must not care where it is) and plays a
# scripted game from it under a virtual X server, started the way the tilvo:// link handler
# starts it. The game must read its content and fonts from its own tree, never the build's.
# Without an X server it is a missing tool (scripts/missing-tool.sh: a failure where CI=true).
set -uo pipefail
build=$1 check=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/../render/xvfb.sh"
. "$(dirname "$0")/../../scripts/missing-tool.sh"
trap 'StopXvfb; wait 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for tool in Xvfb desktop-file-validate dpkg-deb; do
  command -v "$tool" >/dev/null || MissingTool "$tool is not installed"
done

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/pkg" -D CPACK_COMPONENTS_ALL=game \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack could not build the game's package"; }
debs=("$out"/pkg/tilvo_*.deb)
[ -f "${debs[0]}" ] || fail "no tilvo_*.deb in $out/pkg"
dpkg-deb -f "${debs[0]}" Package Depends >"$out/control.txt" || fail "unreadable package"
grep -qx "Package: tilvo" "$out/control.txt" || fail "package name: $(head -1 "$out/control.txt")"
grep -q "libsdl2-2.0-0" "$out/control.txt" || fail "the package does not depend on the SDL2 library"
dpkg -x "${debs[0]}" "$out/unpacked" || fail "dpkg -x failed"
mv "$out/unpacked" "$out/elsewhere"
root="$out/elsewhere/usr"

for f in bin/tilvo share/tilvo/content/themes/builtin/manifest.json share/tilvo/content/licences/licences.json \
         share/tilvo/fonts/DejaVuSans.ttf share/tilvo/fonts/DejaVuSans-Bold.ttf share/icons/hicolor/256x256/apps/tilvo.png \
         share/applications/tilvo.desktop share/applications/tilvo-url-handler.desktop; do
  [ -s "$root/$f" ] || fail "the package has no $f"
done
[ -x "$root/bin/tilvo" ] || fail "bin/tilvo is not executable"
# The binary carries no path into the build tree (content, fonts or otherwise).
grep -qaF "$build/" "$root/bin/tilvo" && fail "bin/tilvo names the build tree $build"
# A PNG's header gives its size: width and height as big-endian words at bytes 16 and 20.
size=$(od -An -tx1 -j16 -N8 "$root/share/icons/hicolor/256x256/apps/tilvo.png" | tr -d ' \n')
[ "$size" = "0000010000000100" ] || fail "the icon is not 256x256 (header $size)"
handler="$root/share/applications/tilvo-url-handler.desktop"
desktop-file-validate "$root/share/applications/tilvo.desktop" "$handler" || fail "desktop-file-validate rejects the desktop entries"
grep -qx "MimeType=x-scheme-handler/tilvo;" "$handler" || fail "the link handler is not registered for tilvo://"
grep -qx "Exec=tilvo" "$root/share/applications/tilvo.desktop" || fail "the menu entry does not start tilvo"

cat >"$out/run.script" <<SCRIPT
# Offline: close the message that the theme list cannot be fetched, then Play, Start, one piece.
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
quit
SCRIPT

StartXvfb "$out/xvfb.log" || MissingTool "no X server could be started (Xvfb failing; see $out/xvfb.log)"
# The handler's command line with the link in place of %u and the unpacked binary for "tilvo".
exec_line=$(sed -n 's/^Exec=//p' "$handler")
link="tilvo://play?board=cube2x2"
read -r -a command <<<"${exec_line//%u/$link}"
[ "${command[0]}" = tilvo ] || fail "the handler runs ${command[0]}, not tilvo"
command[0]="$root/bin/tilvo"
(cd "$out" && "${command[@]}" --script "$out/run.script" --window 800x600 --data-dir "$out/data" \
   --backend http://127.0.0.1:9 >"$out/tilvo.log" 2>&1) || { cat "$out/tilvo.log"; fail "the installed game exited with an error"; }

grep -qF "Content folder: $root/share/tilvo/content" "$out/tilvo.log" || { grep -F "Content folder" "$out/tilvo.log"; fail "the game did not read its own tree's content"; }
grep -qF "URL: $link" "$out/tilvo.log" || fail "the link of the handler's command line did not reach the game"
for f in start first; do [ -s "$out/$f.png" ] || fail "no $f.png"; done
"$check" board "$out/start.png" || fail "no board drawn from the installed content"
"$check" changed "$out/start.png" "$out/first.png" 0.25 0.2 0.5 0.6 2 || fail "the tapped piece did not turn up"
echo "install: package built, unpacked and moved; a scripted game played from it"
