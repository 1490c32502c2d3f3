#!/bin/sh
# A few seconds of libFuzzer on the whole save load path, so the normal test run exercises it.
# Usage: fuzz-smoke.sh SOURCE_DIR WORK_DIR GENERATED_DIR SECONDS
# Exits 77 (ctest: skipped) when clang++ or its libFuzzer runtime is not installed.
set -eu
src=$1
work=$2/fuzz-smoke
generated=$3
seconds=${4:-5}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "SKIP: clang++ not found (the fuzz smoke run needs clang with libFuzzer)"
  exit 77
fi
mkdir -p "$work/obj" "$work/corpus"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$work/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$work/probe.cpp" -o "$work/probe" >"$work/probe.log" 2>&1; then
  echo "SKIP: clang++ has no libFuzzer runtime (libclang-rt-dev):"
  cat "$work/probe.log"
  exit 77
fi

target="$work/fuzz_save_load"
sources="$src/fuzz/persistence/LoadPathFuzz.cpp"
for file in "$src"/src/persistence/*.cpp "$src"/src/engine/serialization/*.cpp "$src"/src/engine/core/*.cpp \
  "$src/src/game/GameData.cpp" "$src/src/game/GameStats.cpp" "$src/src/game/GameStatsData.cpp" "$src/src/themes/ThemeData.cpp"; do
  sources="$sources $file"
done
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$src/src -I$generated"

# Rebuild only when a source or header changed since the last build.
stale=1
if [ -x "$target" ]; then
  stale=$(find "$src/src/persistence" "$src/src/engine/serialization" "$src/src/engine/core" "$src/src/game" "$src/src/themes" \
    "$src/fuzz/persistence" -newer "$target" \( -name '*.cpp' -o -name '*.h' \) | head -n 1 | wc -l)
fi
if [ "$stale" -ne 0 ]; then
  pids=""
  objects=""
  for source in $sources; do
    object="$work/obj/$(echo "$source" | sed "s|^$src/||; s|/|_|g; s|\.cpp$|.o|")"
    objects="$objects $object"
    clang++ $flags -c "$source" -o "$object" &
    pids="$pids $!"
  done
  for pid in $pids; do wait "$pid"; done
  clang++ -fsanitize=fuzzer,address,undefined $objects -lfmt -lcrypto -o "$target"
fi

# Seeds: real game saves; new finds go to the work corpus only.
cp "$src"/tests/data/saves/*.nrbf "$work/corpus/"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
