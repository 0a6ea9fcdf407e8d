# Top-level entry points. Each target installs what is missing and builds first.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
CMAKE_FLAGS ?=
# The development build and CI treat warnings as errors; a plain cmake build does not.
DEV_FLAGS = -DSHIELDFALL_WERROR=ON

.PHONY: play test test-asan test-tsan build build-asan build-tsan bench setup clean setup-web web web-serve web-test

setup:
	@scripts/setup

# Configured again whenever this file changes, so an older build folder takes new flags.
$(BUILD)/CMakeCache.txt: Makefile
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

build: setup $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

# A window where there is a display, an offscreen autoplay battle otherwise.
play: build
	@$(BUILD)/app/shieldfall

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt: Makefile
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSHIELDFALL_SANITIZE=ON $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

build-asan: setup $(ASAN_BUILD)/CMakeCache.txt
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test-asan: build-asan
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The thread sanitizer over what runs threads: the SDK stand-ins, the services on them,
# and whole headless battles with the ad network's notices on its own thread.
TSAN_TESTS = test_sdk test_services
TSAN_ENV = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

$(TSAN_BUILD)/CMakeCache.txt: Makefile
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHIELDFALL_TSAN=ON $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

build-tsan: setup $(TSAN_BUILD)/CMakeCache.txt
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS) shieldfall

test-tsan: build-tsan
	@cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) -R '^($(subst $() ,|,$(TSAN_TESTS)))$$'
	@rm -rf $(TSAN_BUILD)/autoplay-data
	@$(TSAN_ENV) $(TSAN_BUILD)/app/shieldfall --headless --autoplay --battles 6 --data-dir $(TSAN_BUILD)/autoplay-data \
	  --ads fill=0.8,latency=0.3,clock=thread

# The browser build (WebAssembly): scripts/setup-web prepares emscripten and the libraries
# in a cache folder outside the checkout; emscripten's optimizer needs node's acorn module.
WEB_BUILD ?= build-web
export SHIELDFALL_WEB_CACHE ?= /var/cache/shieldfall-web
WEB_ENV = NODE_PATH=/usr/share/nodejs

setup-web:
	@scripts/setup-web

$(WEB_BUILD)/CMakeCache.txt: Makefile
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(DEV_FLAGS) >/dev/null

web: setup-web $(WEB_BUILD)/CMakeCache.txt
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	@node tests/web/serve.js $(WEB_BUILD) 8080

# Headless Chromium against the browser build, and the desktop build's same-seed report.
web-test: web build
	@SF_WEB_BUILD=$(WEB_BUILD) SF_DESKTOP=$(BUILD)/app/shieldfall NODE_PATH=$$(cat $(SHIELDFALL_WEB_CACHE)/node_path) \
	  node --test tests/web/browser_test.js

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz $(WEB_BUILD)
