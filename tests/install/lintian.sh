# Sourced by the package tests. Lintian DEB LOG: lintian --pedantic on a built package finds no
# error, and every warning or pedantic note it gives is explained in packaging/lintian.md.
Lintian() {
  local deb=$1 log=$2 notes tag
  notes="$(dirname "${BASH_SOURCE[0]}")/../../packaging/lintian.md"
  lintian --pedantic --tag-display-limit 0 "$deb" >"$log" 2>&1
  grep -v "running with root privileges" "$log" | grep -q "^E: " && { grep "^E: " "$log"; fail "lintian finds errors in $(basename "$deb")"; }
  for tag in $(sed -n 's/^[WP]: [^:]*: \([a-z0-9.+-]*\).*/\1/p' "$log" | sort -u); do
    grep -qF "\`$tag\`" "$notes" || { grep -F ": $tag" "$log"; fail "lintian's $tag on $(basename "$deb") is not explained in packaging/lintian.md"; }
  done
}
