#!/usr/bin/env python3
"""The browser build played as a phone's browser plays it: a real tilvo-server serves build/web/play at
/play/ on a free port; headless Chromium (software WebGL) opens it at 390 x 844 with touch, and
the page's hooks (window.tilvo: push, pending, output, error, frames, firstFrameMs, ready) play
Play -> Start -> two pieces -> pause -> quit in the game's script language (src/app/Script.h).
The player then leaves the page (another tab: the page is hidden, as a phone's browser hides it
in the background), comes back and loads it again: the same guest account (one account, the same
local id, no new credential) and the game in progress (Play continues it, the same moves) must be
there.

Writes screenshots to OUT/*.png, the browser's console and the server's log beside them, and the
first-frame time with the gzipped size of the files the page loaded into the benchmark file (keys
merged with what is there). Exit 0 when every check held, 1 with one "FAIL:" line per failed
check, 77 (a skip) when there is no browser build or no Chromium (a failure under CI=true).

Chromium is driven over the DevTools protocol on --remote-debugging-pipe (NUL-separated JSON on
file descriptors 3 and 4), which needs nothing beyond Python's standard library.
"""
import argparse
import base64
import fcntl
import gzip
import json
import os
import queue
import shutil
import socket
import sqlite3
import subprocess
import sys
import threading
import time

SKIP = 77
WIDTH, HEIGHT = 390, 844  # CSS pixels of a phone held upright


def skip(reason):
    # Chromium and emscripten are scripts/install-deps' packages, and make test builds the page
    # first: in CI either missing is lost coverage.
    if os.environ.get("CI") == "true":
        print(f"FAIL: missing in CI: {reason}")
        sys.exit(1)
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


class Failed(Exception):
    """A step the run cannot go on without."""


class DevTools:
    """A Chromium process and its DevTools pipe: commands by id, events into a queue."""

    def __init__(self, binary, profile, log_path):
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # Above the standard streams and 3 and 4, so that the redirections of the shell (bash: dash takes one digit) cannot collide.
        child_in = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
        child_out = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
        os.close(to_browser_r)
        os.close(from_browser_w)
        flags = [
            "--headless=new",
            "--use-gl=swiftshader",
            "--enable-unsafe-swiftshader",
            "--ignore-gpu-blocklist",
            "--remote-debugging-pipe",
            f"--user-data-dir={profile}",
            f"--window-size={WIDTH},{HEIGHT}",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-dev-shm-usage",
            "--disable-background-timer-throttling",
            "--disable-renderer-backgrounding",
            "--autoplay-policy=no-user-gesture-required",
            "--mute-audio",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to start as root
        self._log = open(log_path, "w")
        self.process = subprocess.Popen(
            ["/bin/bash", "-c", f'exec "$0" "$@" 3<&{child_in} 4>&{child_out} {child_in}<&- {child_out}>&-', binary, *flags, "about:blank"],
            pass_fds=(child_in, child_out), stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT)
        os.close(child_in)
        os.close(child_out)
        self._out = os.fdopen(to_browser_w, "wb", buffering=0)
        self._in = os.fdopen(from_browser_r, "rb", buffering=0)
        self._next_id = 0
        self._replies = {}
        self._replied = threading.Condition()
        self.events = queue.Queue()
        self.session = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            chunk = self._in.read(65536)
            if not chunk:
                with self._replied:
                    self._replies[None] = "closed"
                    self._replied.notify_all()
                return
            pending += chunk
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                data = json.loads(message)
                if "id" in data:
                    with self._replied:
                        self._replies[data["id"]] = data
                        self._replied.notify_all()
                else:
                    self.events.put(data)

    def call(self, method, params=None, timeout=60, page=True):
        self._next_id += 1
        ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if page and self.session:
            message["sessionId"] = self.session
        self._out.write(json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._replied:
            while ident not in self._replies:
                if None in self._replies:
                    raise Failed(f"Chromium closed its DevTools pipe during {method}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failed(f"Chromium did not answer {method} within {timeout} s")
                self._replied.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise Failed(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def attach(self):
        pages = [t for t in self.call("Target.getTargets", page=False)["targetInfos"] if t["type"] == "page"]
        target = pages[0]["targetId"] if pages else self.call("Target.createTarget", {"url": "about:blank"}, page=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True}, page=False)["sessionId"]

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise Failed(f"{expression}: {details.get('exception', {}).get('description') or details.get('text')}")
        return result["result"].get("value")

    def close(self):
        try:
            self.call("Browser.close", page=False, timeout=10)
        except Failed:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._log.close()


class Server:
    """tilvo-server on a free loopback port ("PORT n"), its database and log in OUT."""

    def __init__(self, binary, content, web_root, out):
        self.db = os.path.join(out, "server.db")
        self._log = open(os.path.join(out, "server.log"), "w")
        self.process = subprocess.Popen(
            [binary, "--listen", "127.0.0.1", "--port", "0", "--db", f"sqlite:{self.db}", "--content", content, "--web-root", web_root,
             "--signup-rate", "0", "--access-log", os.path.join(out, "access.log")],
            stdout=subprocess.PIPE, stderr=self._log, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            self.stop()
            raise Failed(f"tilvo-server did not start (see {out}/server.log)")
        self.port = int(line.split()[1])

    def rows(self, query):
        with sqlite3.connect(f"file:{self.db}?mode=ro", uri=True) as db:
            return db.execute(query).fetchall()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._log.close()


class Page:
    """The game's page and its hooks, with the console kept in a log."""

    def __init__(self, tools, out):
        self.tools = tools
        self.out = out
        self.console = open(os.path.join(out, "console.log"), "w")
        self.shots = []
        self.exceptions = []  # uncaught, in the page
        self.wasm_type_refused = False  # the browser would not compile the WebAssembly as it streamed in

    def drain_events(self):
        while True:
            try:
                event = self.tools.events.get_nowait()
            except queue.Empty:
                return
            params = event.get("params", {})
            if event.get("method") == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                self.console.write(f"[{params.get('type')}] {text}\n")
                self.wasm_type_refused = self.wasm_type_refused or "Incorrect response MIME type" in text
            elif event.get("method") == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                text = details.get("exception", {}).get("description") or details.get("text")
                self.console.write(f"[exception] {text}\n")
                self.exceptions.append(text)
        self.console.flush()

    def wait_for(self, expression, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.drain_events()
            if self.exceptions:  # the game has stopped (an abort of the WebAssembly is one)
                raise Failed(f"{what}: the page threw {self.exceptions[0].splitlines()[0][:300]}")
            if self.tools.evaluate(expression):
                return
            time.sleep(0.1)
        raise Failed(f"{what} within {timeout} s (see {self.out}/console.log)")

    def open(self, url):
        self.tools.call("Page.navigate", {"url": url})
        self.wait_for("!!(window.tilvo && window.tilvo.ready)", 180, "the page did not get ready")

    def leave(self, seconds):
        """The player switches to another tab (the page is hidden, as when a phone's browser goes to
        the background) and comes back after `seconds`."""
        me = self.tools.call("Target.getTargetInfo", page=True)["targetInfo"]["targetId"]
        other = self.tools.call("Target.createTarget", {"url": "about:blank"}, page=False)["targetId"]
        self.tools.call("Target.activateTarget", {"targetId": other}, page=False)
        time.sleep(seconds)
        self.tools.call("Target.activateTarget", {"targetId": me}, page=False)
        self.tools.call("Target.closeTarget", {"targetId": other}, page=False)
        self.wait_for("document.visibilityState === 'visible'", 30, "the page did not show again")

    def reload(self):
        self.tools.evaluate("window.smokeBeforeReload = true")
        self.tools.call("Page.reload")
        self.wait_for("!window.smokeBeforeReload && !!(window.tilvo && window.tilvo.ready)", 180, "the page did not get ready again")

    def play(self, lines, timeout=120):
        """Queues script lines and waits until the game has finished them all."""
        for line in lines:
            self.tools.evaluate(f"window.tilvo.push({json.dumps(line)})")
        self.wait_for("window.tilvo.pending() === 0", timeout, f"the game did not finish the lines up to {lines[-1]!r}")
        error = self.tools.evaluate("window.tilvo.error ? window.tilvo.error() : ''")
        if error:
            raise Failed(f"the game refused a line up to {lines[-1]!r}: {error}")

    def dump(self, name):
        """The shown interface, as dump-ui writes it, also kept as OUT/NAME.json."""
        self.play([f"dump-ui {name}.json"])
        text = self.tools.evaluate("window.tilvo.output()")
        with open(os.path.join(self.out, f"{name}.json"), "w") as f:
            f.write(text or "")
        try:
            return json.loads(text)
        except (TypeError, ValueError):
            raise Failed(f"dump-ui gave no interface for {name}: {str(text)[:200]!r}")

    def touch(self, x, y):
        """A finger on the page at CSS pixels x, y, lifted at once: the browser's own touch events."""
        point = {"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
        self.tools.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        time.sleep(0.08)
        self.tools.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def screenshot(self, name):
        data = self.tools.call("Page.captureScreenshot", {"format": "png"})["data"]
        path = os.path.join(self.out, f"{name}.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        self.shots.append(path)


def screens(dump):
    return [s for s in dump.get("screens", [])]


def text_of(dump, name):
    for element in dump.get("elements", []):
        if element.get("path", "").endswith("/" + name):
            return element.get("text")
    return None


def hud(dump):
    return " | ".join(str(text_of(dump, n)) for n in ("ScoreText", "AttemptsText", "MatchesText"))


def loaded_files(access_log, web_root):
    """The files of the build the page fetched (200s under /play/, in the server's access log)."""
    pages = sorted(n for n in os.listdir(web_root) if n.endswith(".html"))
    page = "index.html" if "index.html" in pages else (pages[0] if pages else "")
    files = set()
    with open(access_log) as log:
        for line in log:
            try:
                entry = json.loads(line)
            except ValueError:
                continue
            if entry.get("status") == 200 and entry.get("path", "").startswith("/play/"):
                files.add(entry["path"][len("/play/"):] or page)
    return sorted(files)


def gzipped_sizes(web_root, files):
    """Bytes a browser downloads of each of those files, gzipped at the highest level."""
    sizes = {}
    for name in files:
        with open(os.path.join(web_root, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), compresslevel=9, mtime=0))
    return sizes


def write_bench(path, figures):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    merged = {}
    if os.path.exists(path):
        try:
            with open(path) as f:
                merged = json.load(f)
        except ValueError:
            merged = {}
    merged.update(figures)
    with open(path, "w") as f:
        json.dump(merged, f, indent=2)
        f.write("\n")


# The moves, as the journeys make them (tests/journey/journey.sh); waits are game seconds just past
# each animation.
TO_MAIN_MENU = ["wait 0.1", "settle", "wait 1.2", "settle"]
START_GAME = ["tap-ui BoardsRoot/0", "wait 0.2", "tap-ui OnClickSelectionUIStart", "wait 1.1"]
TWO_PIECES = ["turn-to 000", "tap-piece 000", "wait 0.3", "turn-to 100", "tap-piece 100", "wait 1.0"]
PAUSE = ["tap-ui PauseButton", "wait 0.6"]


def run(args):
    failures = []

    def check(ok, message):
        if not ok:
            failures.append(message)
            print(f"FAIL: web_smoke: {message}")

    out = args.out
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    server = Server(args.server, args.content, args.web_root, out)
    tools = DevTools(args.chromium, os.path.join(out, "profile"), os.path.join(out, "chromium.log"))
    page = Page(tools, out)
    try:
        tools.attach()
        for domain in ("Page", "Runtime"):
            tools.call(f"{domain}.enable")
        tools.call("Emulation.setDeviceMetricsOverride", {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": args.scale, "mobile": True,
                                                          "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
        tools.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        url = f"http://127.0.0.1:{server.port}/play/"
        page.open(url)
        first_frame = tools.evaluate("window.tilvo.firstFrameMs")
        page.play(TO_MAIN_MENU)
        page.screenshot("1-main-menu")
        accounts = server.rows("SELECT local_id FROM accounts")
        check(len(accounts) == 1, f"the first start made {len(accounts)} accounts, not one guest account")

        # Play by a finger on the page, through the browser's touch events; the rest by script lines.
        menu = page.dump("1-main-menu")
        play = next((e for e in menu.get("elements", []) if e.get("handler") == "OnClickMainMenuPlay" and e.get("interactable")), None)
        if not play:
            raise Failed("the main menu shows no Play button (see 1-main-menu.json)")
        x, y, w, h = play["rect"]
        page.touch(x + w / 2, y + h / 2)
        page.play(["wait 0.6"])
        selection = page.dump("2-selection")
        if not any("Selection" in s for s in screens(selection)):
            raise Failed(f"a touch on Play opened {screens(selection)}, not the selection")
        page.play(START_GAME)
        page.screenshot("2-game")
        page.play(TWO_PIECES)
        played = page.dump("3-two-pieces")
        page.screenshot("3-two-pieces")
        moves = "".join(c for c in str(text_of(played, "AttemptsText")) if c.isdigit())
        check(moves != "" and int(moves) >= 1, f"the two pieces tapped show no move ({hud(played)})")
        page.play(PAUSE)
        paused = page.dump("4-paused")
        page.screenshot("4-paused")
        check(len(screens(paused)) > len(screens(played)), f"the pause button opened nothing (screens {screens(paused)})")
        # The page cannot close itself: the script ends, and the player leaves the page, long
        # enough for what the game saves then to reach IndexedDB, before loading it again.
        page.play(["quit"])
        page.leave(3.0)
        page.screenshot("5-quit")
        frames = tools.evaluate("window.tilvo.frames()")

        page.reload()
        page.play(TO_MAIN_MENU)
        page.screenshot("6-reloaded")
        again = server.rows("SELECT local_id FROM accounts")
        credentials = server.rows("SELECT COUNT(*) FROM credentials")[0][0]
        check(again == accounts, f"after the reload the accounts are {[a[0][:4] + '...' for a in again]}, not the guest account of the first start")
        check(credentials == 1, f"after the reload the guest account has {credentials} credentials: the page signed up again instead of signing in")
        page.play(["tap-ui OnClickMainMenuPlay", "wait 1.0"])
        continued = page.dump("7-continued")
        page.screenshot("7-continued")
        check(not any("Selection" in s for s in screens(continued)),
              f"Play after the reload opened {screens(continued)} instead of the game in progress")
        check(hud(continued) == hud(played), f"the continued game shows {hud(continued)}, not {hud(played)} as when it was left")

        page.drain_events()
        check(not page.wasm_type_refused, "the browser refused the WebAssembly's type as served (see console.log)")
        check(not page.exceptions, f"the page threw {len(page.exceptions)} uncaught exceptions, the first: {str(page.exceptions[:1])[:300]}")
        loaded = loaded_files(os.path.join(out, "access.log"), args.web_root)
        # Beside scripts/bench-web-size's figures for the build's files: what the page really fetched.
        sizes = gzipped_sizes(args.web_root, loaded)
        figures = {"first_frame_ms": round(first_frame, 1), "loaded_gzip_bytes": sum(sizes.values()), "loaded_files": loaded}
        write_bench(args.bench, figures)
        print(f"web_smoke: first frame {figures['first_frame_ms']} ms; the page loaded {len(loaded)} files, "
              f"{figures['loaded_gzip_bytes']} bytes gzipped; {frames} frames before the reload; screenshots: {', '.join(page.shots)}")
    except Failed as e:
        check(False, str(e))
    finally:
        page.drain_events()
        page.console.close()
        tools.close()
        server.stop()
    if not failures:
        shutil.rmtree(os.path.join(out, "profile"), ignore_errors=True)  # the browser's own files, kept only to look into a failure
    print(f"web_smoke: {'every check held' if not failures else 'failed'} ({out})")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--server", required=True, help="the tilvo-server binary")
    parser.add_argument("--content", required=True, help="the server's content folder")
    parser.add_argument("--web-root", required=True, help="the browser build (make web: build/web/play)")
    parser.add_argument("--out", required=True, help="screenshots, logs and dumps")
    parser.add_argument("--bench", required=True, help="the benchmark file the figures are merged into")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--scale", type=float, default=2, help="device pixel ratio")
    args = parser.parse_args()
    if not os.path.isdir(args.web_root) or not any(n.endswith(".html") for n in os.listdir(args.web_root)):
        skip(f"no browser build in {args.web_root} (make web builds it)")
    if not shutil.which(args.chromium):
        skip("chromium is not installed (scripts/install-deps installs it)")
    sys.exit(run(args))


if __name__ == "__main__":
    main()
