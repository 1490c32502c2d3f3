#!/bin/sh
# manpage.sh OUT.gz SECTION VERSION INCLUDE BINARY: the manual page of BINARY, written by
# help2man from its --help and INCLUDE's sections, gzipped without a time stamp.
set -e
out=$1 section=$2 version=$3 include=$4 binary=$5
help2man --no-info --section="$section" --version-string="$version" --include="$include" \
  --output="$out.tmp" "$binary"
gzip -9n <"$out.tmp" >"$out"
rm -f "$out.tmp"
