# The two commands of the README do all set-up: `make run` and `make test`.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test web web-test bench package clean

all: build

deps:
	@scripts/install-deps

# CI builds without debug information: a fifth less compiling and linking on its two cores, and
# nothing of the suite reads it.
CI_FLAGS := $(if $(filter true,$(CI)),-DCMAKE_CXX_FLAGS_DEBUG= -DCMAKE_C_FLAGS_DEBUG=)
configure: deps
	@cmake --preset $(PRESET) $(CI_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# make run ARGS="--window 540x960" passes arguments to the game; PORT=N picks the backend's port.
run: build
	@scripts/run-local $(BUILD_DIR) $(ARGS)

# The browser build comes first, so that the suite's browser smoke test (web_smoke) plays it.
test: build
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web; \
	 else echo "browser build skipped: emscripten is not installed (scripts/install-deps installs it)"; fi
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web-test; \
	 else echo "wasm unit tests skipped: emscripten is not installed (scripts/install-deps installs it)"; fi

# The browser build, build/web/play/{index.html,tilvo.js,tilvo.wasm,tilvo.data}: emscripten with the
# libraries scripts/build-web-deps builds from Debian's sources (cached in ~/.cache/tilvo/web-deps,
# or TILVO_WEB_DEPS), the built-in content from this build's tools.
WEB_DEPS ?= $(or $(TILVO_WEB_DEPS),$(or $(XDG_CACHE_HOME),$(HOME)/.cache)/tilvo/web-deps)
WEB_CONFIGURE = NODE_PATH=/usr/share/nodejs cmake --preset web -DTILVO_WEB_DEPS=$(WEB_DEPS) -DTILVO_HOST_BUILD=$(CURDIR)/$(BUILD_DIR) >/dev/null
web: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tilvo_theme_content tilvo_icon tilvo-licences
	@scripts/build-web-deps $(WEB_DEPS)
	@$(WEB_CONFIGURE)
	@NODE_PATH=/usr/share/nodejs cmake --build build/web -j $(JOBS) --target tilvo

# The engine's and the saves' unit tests as wasm under node (ctest label wasm).
web-test: configure
	@scripts/build-web-deps $(WEB_DEPS)
	@$(WEB_CONFIGURE)
	@NODE_PATH=/usr/share/nodejs cmake --build build/web -j $(JOBS) --target tilvo_wasm_tests
	@ctest --test-dir build/web -L wasm --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@scripts/run-benchmarks build/release build/bench
	@if [ -f build/web/play/tilvo.wasm ]; then scripts/bench-web-size build/web/play build/bench; \
	 else echo "bench-web-size: skipped, no browser build (make web)"; fi

# The Debian packages of the game and the server, from the release preset: build/release/*.deb.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@cd build/release && cpack

clean:
	rm -rf build
