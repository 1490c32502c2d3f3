#!/usr/bin/env bash
# Builds the server's Debian package from this build tree and checks what it installs: the unit
# passes systemd's own checks and keeps the exposure systemd rates it at (0 best, 10 worst) at 1.5
# or below (dropping ProtectSystem, ProtectHome and NoNewPrivileges alone makes it 1.9), the
# system user file creates the service's user, the maintainer scripts parse, and the packaged
# binary serves the packaged content with the packaged settings (its database moved to a
# temporary folder, since /var/lib is the service's).
set -uo pipefail
build=$1 out=$2
rm -rf "$out" && mkdir -p "$out"
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/missing-tool.sh"
. "$(dirname "$0")/lintian.sh"
for tool in systemd-analyze systemd-sysusers curl lintian man; do
  command -v "$tool" >/dev/null || MissingTool "$tool is not installed"
done

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/pkg" -D CPACK_COMPONENTS_ALL=server \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack could not build the server's package"; }
debs=("$out"/pkg/tilvo-server_*.deb)
[ -f "${debs[0]}" ] || fail "no tilvo-server_*.deb in $out/pkg"
root="$out/root"
dpkg -x "${debs[0]}" "$root" || fail "dpkg -x failed"
dpkg-deb -e "${debs[0]}" "$out/control" || fail "no control area"
for script in postinst prerm postrm; do
  [ -x "$out/control/$script" ] || fail "no executable $script"
  sh -n "$out/control/$script" || fail "$script does not parse"
done
# The doc folder: a machine-readable copyright whose every licence is written out, and the
# Debian changelog of this very version, gzipped without a time stamp.
doc="$root/usr"/share/doc/tilvo-server
head -1 "$doc/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" || fail "no machine-readable copyright in $doc"
for licence in $(sed -n 's/^License: //p' "$doc/copyright" | sed 's/ and /\n/g' | sort -u); do
  awk -v l="License: $licence" 'BEGIN { RS = "" } $0 !~ /(^|\n)Files:/ && index($0, l "\n ") == 1 { found = 1 } END { exit !found }' "$doc/copyright" ||
    fail "the copyright names $licence but does not give its text"
done
version=$(dpkg-deb -f "${debs[0]}" Version)
[ "$(zcat "$doc/changelog.Debian.gz" | head -1)" = "tilvo ($version) unstable; urgency=medium" ] || fail "changelog.Debian.gz is not of version $version"
[ "$(od -An -tx1 -j4 -N4 "$doc/changelog.Debian.gz" | tr -d ' ')" = 00000000 ] || fail "changelog.Debian.gz carries a time stamp"
grep -q "/etc/tilvo/server.json" "$out/control/postinst" || fail "postinst does not put the settings under /etc/tilvo"
Lintian "${debs[0]}" "$out/lintian.log"
[ "$(man -M "$root/usr/share/man" -w 1 tilvo-server 2>&1)" = "$root/usr/share/man/man1/tilvo-server.1.gz" ] || fail "man -w finds no manual page of tilvo-server in the package"
grep -q -- "--config FILE" <<<"$(MANWIDTH=200 man -l "$root/usr/share/man/man1/tilvo-server.1.gz" 2>/dev/null)" || fail "the manual page of tilvo-server does not list its options"

# The maintainer scripts, run against stand-ins that log each call: systemd's tools, the user
# tools and install(1); /etc/tilvo and /run/systemd/system are moved into a scratch root.
# Case: name | script and arguments | systemd running | links of an earlier enable still there
#       | calls expected, in order | the settings file afterwards (- none; "template" the packaged one)
cases=(
  "first install|postinst configure|yes|yes|unmask;enable;daemon-reload;invoke start|template"
  "upgrade after the operator's systemctl disable|postinst configure 0.1.0-1|yes|no|unmask;update-state;daemon-reload;invoke restart|edited"
  "upgrade of an enabled service|postinst configure 0.1.0-1|yes|yes|unmask;enable;daemon-reload;invoke restart|edited"
  "first install in a chroot without systemd|postinst configure|no|yes|unmask;enable|template"
  "removal|prerm remove|yes|yes|invoke stop|edited"
  "removal, then|postrm remove|yes|yes|mask;daemon-reload|edited"
  "purge|postrm purge|no|yes|purge;unmask|-"
)
stubs="$out/stubs"
mkdir -p "$stubs"
for tool in systemd-sysusers adduser getent; do printf '#!/bin/sh\nexit 0\n' >"$stubs/$tool"; done
cat >"$stubs/deb-systemd-helper" <<'STUB'
#!/bin/sh
[ "$1" = --quiet ] && shift
[ "$1" = was-enabled ] && { [ "$WAS_ENABLED" = yes ]; exit; }
echo "$1" >>"$CALLS"
STUB
printf '#!/bin/sh\necho "invoke $1" >>"$CALLS"\n' >"$stubs/deb-systemd-invoke"
printf '#!/bin/sh\necho "$2" >>"$CALLS"\n' >"$stubs/systemctl"
cat >"$stubs/install" <<'STUB'
#!/bin/sh
# install -m MODE -o USER -g GROUP SOURCE TARGET, as a copy
while [ $# -gt 2 ]; do shift; done
cp "$1" "$2"
STUB
chmod +x "$stubs"/*
for case in "${cases[@]}"; do
  IFS='|' read -r name call running enabled expected settings_after <<<"$case"
  read -r -a run <<<"$call"
  sandbox="$out/scripts/${name//[^a-z]/-}"
  mkdir -p "$sandbox/etc/tilvo"
  [ "$running" = yes ] && mkdir -p "$sandbox/run/systemd/system"
  [ "$settings_after" = template ] || echo '{"port": 9999}' >"$sandbox/etc/tilvo/server.json"
  sed -e "s|/etc/tilvo|$sandbox/etc/tilvo|g" -e "s|/run/systemd/system|$sandbox/run/systemd/system|g" \
      -e "s|/usr/share/tilvo-server/|$root/usr/share/tilvo-server/|g" "$out/control/${run[0]}" >"$sandbox/script"
  CALLS="$sandbox/calls" WAS_ENABLED=$enabled PATH="$stubs:$PATH" sh "$sandbox/script" "${run[@]:1}" >"$sandbox/out" 2>&1 ||
    { cat "$sandbox/out"; fail "$name: ${run[0]} failed"; }
  calls=$(paste -sd';' "$sandbox/calls" 2>/dev/null)
  [ "$calls" = "$expected" ] || fail "$name: ${run[0]} calls \"$calls\", not \"$expected\""
  case "$settings_after" in
    -) [ ! -e "$sandbox/etc/tilvo/server.json" ] || fail "$name: the settings are still there" ;;
    template) cmp -s "$sandbox/etc/tilvo/server.json" "$root/usr/share/tilvo-server/server.json" || fail "$name: the settings are not the packaged ones" ;;
    edited) grep -q 9999 "$sandbox/etc/tilvo/server.json" || fail "$name: the operator's settings were replaced" ;;
  esac
done

unit="$root/usr/lib/systemd/system/tilvo-server.service"
[ -f "$unit" ] || fail "no unit"
grep -qx "ExecStart=/usr/bin/tilvo-server --config /etc/tilvo/server.json" "$unit" || fail "the unit does not run the packaged binary with /etc/tilvo/server.json"
grep -qx "User=tilvo-server" "$unit" || fail "the unit does not run as its own user"
# verify checks the binary exists: point a copy at the unpacked one.
mkdir -p "$out/verify"
sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$out/verify/tilvo-server.service"
systemd-analyze verify --man=no "$out/verify/tilvo-server.service" || fail "systemd-analyze verify rejects the unit"
exposure=$(systemd-analyze security --offline=yes --root="$root" tilvo-server.service 2>/dev/null |
  sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level"
awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }' || fail "systemd rates the unit's exposure $exposure (more than 1.5)"

mkdir -p "$out/sysroot/etc" && touch "$out/sysroot/etc/"{passwd,group,shadow,gshadow}
systemd-sysusers --root="$out/sysroot" "$root/usr/lib/sysusers.d/tilvo-server.conf" >/dev/null 2>&1 || fail "systemd-sysusers rejects the user file"
grep -q "^tilvo-server:x:[0-9]*:[0-9]*:.*:/var/lib/tilvo-server:/usr/sbin/nologin$" "$out/sysroot/etc/passwd" || fail "no tilvo-server system user"

settings="$root/usr/share/tilvo-server/server.json"
grep -q '"sqlite:/var/lib/tilvo-server/' "$settings" || fail "the settings do not keep the database in the state directory"
grep -q '"/usr/share/tilvo-server/content"' "$settings" || fail "the settings do not name the packaged content"
[ "$("$root/usr/bin/tilvo-server" --version)" = "tilvo-server ${version%-*}" ] || fail "tilvo-server --version does not say ${version%-*}"
# Started as systemd starts the unit, its stderr the journal's stream (JOURNAL_STREAM names it):
# each line carries its priority for journalctl -p.
: >"$out/server.log"
JOURNAL_STREAM=$(stat -c '%d:%i' "$out/server.log") "$root/usr/bin/tilvo-server" --config "$settings" \
  --content "$root/usr/share/tilvo-server/content" --db "sqlite:$out/tilvo.db" --port 0 >"$out/server.out" 2>>"$out/server.log" &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$out/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$out/server.log"; fail "the packaged server did not start with the packaged settings"; }
  sleep 0.1
done
[ -n "$port" ] || fail "the server printed no port"
curl -sf "http://127.0.0.1:$port/health" >/dev/null || fail "/health does not answer"
grep -q "tilvo.theme." <<<"$(curl -sf "http://127.0.0.1:$port/themes")" || fail "/themes lists no theme from the packaged content"
curl -sf "http://127.0.0.1:$port/groups/builtin" >/dev/null || fail "the packaged content publishes no builtin group"
grep -q '^<6>\[info\] SERVER listening on ' "$out/server.log" || { head -3 "$out/server.log"; fail "the server's lines to the journal carry no priority"; }
echo "install: server package built; unit, user, scripts and settings checked; it serves its content"
