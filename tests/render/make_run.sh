#!/usr/bin/env bash
# make run for someone who already runs something on 8787: the backend takes a free port (or
# PORT=N), the game is pointed at it and gets the arguments of ARGS, and a backend that cannot
# start is reported instead of a game talking to someone else's server. Runs scripts/run-local
# as make run does, under a virtual X server, with the XDG folders in temporary ones.
set -uo pipefail
source_dir=$1 build=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/xvfb.sh"
. "$source_dir/scripts/missing-tool.sh"
other_pid=""
trap '[ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null; StopXvfb; wait 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v Xvfb >/dev/null || MissingTool "Xvfb is not installed"
StartXvfb "$out/xvfb.log" || MissingTool "no X server could be started (see $out/xvfb.log)"

# make run hands ARGS to the script after the build folder.
# (Read whole first: grep -q leaving early would end make with SIGPIPE, a failure under pipefail.)
planned=$(make -n -C "$source_dir" run BUILD_DIR="$build" ARGS="--window 540x960" 2>/dev/null)
grep -qxF "scripts/run-local $build --window 540x960" <<<"$planned" || fail "make run does not pass ARGS to scripts/run-local"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Something else on 8787, unless something already is.
if ! listening 8787; then
  "$build/server/tilvo-server" --port 8787 --db "sqlite:$out/other.db" --content "$build/content/server" >"$out/other.out" 2>&1 &
  other_pid=$!
  for _ in $(seq 50); do listening 8787 && break; sleep 0.1; done
fi
listening 8787 || fail "nothing could be put on port 8787"

printf 'wait 1\nquit\n' >"$out/run.script"
run() {  # NAME [VAR=VALUE...]: scripts/run-local with the game's arguments, its output in $out/NAME.log
  local name=$1; shift
  env "$@" XDG_DATA_HOME="$out/xdg/data" XDG_CONFIG_HOME="$out/xdg/config" XDG_CACHE_HOME="$out/xdg/cache" \
    "$source_dir/scripts/run-local" "$build" --script "$out/run.script" --window 540x960 >"$out/$name.log" 2>&1
}

run taken || { cat "$out/taken.log"; fail "make run failed with 8787 taken"; }
grep -qF "run: something else listens on 127.0.0.1:8787; the backend takes a free port" "$out/taken.log" || fail "make run did not say 8787 is taken"
port=$(sed -n 's|^run: backend on http://127.0.0.1:\([0-9]*\) .*|\1|p' "$out/taken.log")
[ -n "$port" ] && [ "$port" != 8787 ] || { cat "$out/taken.log"; fail "the backend is not on a port of its own ($port)"; }
grep -qxF "[info] Backend: http://127.0.0.1:$port" "$out/taken.log" || fail "the game was not pointed at its backend on $port"

# Once a browser build exists, the same backend serves it at /play/.
mkdir -p "$out/web" && echo '<!doctype html><title>Tilvo</title>' >"$out/web/index.html"
run web WEB_ROOT="$out/web" || { cat "$out/web.log"; fail "make run failed with a browser build"; }
grep -qE "^run: the browser build of $out/web at http://127.0.0.1:[0-9]+/play/\$" "$out/web.log" || { cat "$out/web.log"; fail "make run did not say where the browser build is served"; }
grep -qF "SERVER browser build of $out/web served at /play/" "$out/xdg/data/tilvo/server.log" || fail "make run's backend did not serve the browser build"

# A port free when looked at may be taken by a test beside this one before the server binds it:
# another is tried then.
asked=""
for candidate in $(shuf -i 20000-60000 -n 20); do
  listening "$candidate" && continue
  free=$candidate
  if run asked PORT="$free"; then asked=yes; break; fi
  grep -qF "cannot bind to 127.0.0.1:$free" "$out/xdg/data/tilvo/server.log" 2>/dev/null || break
done
[ -n "$asked" ] || { cat "$out/asked.log"; fail "make run failed with PORT=${free:-none}"; }
grep -qF "run: backend on http://127.0.0.1:$free " "$out/asked.log" || { cat "$out/asked.log"; fail "PORT=$free was not taken"; }

# PORT names the taken port: the backend cannot listen, and the game must not start against the other server.
run refused PORT=8787 && fail "make run went on though its backend could not listen on 8787"
grep -qF "run: the backend did not start" "$out/refused.log" || { cat "$out/refused.log"; fail "make run did not say its backend did not start"; }
grep -qF "Backend: " "$out/refused.log" && fail "the game started though its backend did not"
[ -s "$out/xdg/data/tilvo/saves/tilvo.local.save" ] || fail "make run's game did not save under \$XDG_DATA_HOME/tilvo"
echo "make run: a free port when 8787 is taken, PORT=N, ARGS, and a backend that cannot start is reported"
