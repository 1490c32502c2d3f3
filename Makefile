# The two commands of the README do all set-up: `make run` and `make test`.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# make run ARGS="--window 540x960" passes arguments to the game; PORT=N picks the backend's port.
run: build
	@scripts/run-local $(BUILD_DIR) $(ARGS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@scripts/run-benchmarks build/release build/bench

# The Debian packages of the game and the server, from the release preset: build/release/*.deb.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@cd build/release && cpack

clean:
	rm -rf build
