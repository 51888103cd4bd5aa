# Thin wrapper over the CMake presets. `make run` and `make test` set up a fresh
# machine on their own.

JOBS ?= $(shell nproc)
# CI builds treat warnings as errors.
CONFIGURE_FLAGS := $(if $(CI),-DGEARSIEGE_WERROR=ON,)
# `make run RUN_ARGS="--headless --frames 600"` passes arguments to the game.
RUN_ARGS ?=

FUZZ_SECONDS ?= 60
CRASH_ROUNDS ?= 200
FUZZ_TARGETS := decrypt preferences_file saved_value_json preferences_load

.PHONY: setup build run test test-default test-asan test-web soak bench bench-window bench-web fuzz clean web serve-web

setup:
	@bash scripts/setup.sh

# Only what running the game needs: its packages and the game executable.
build:
	@bash scripts/setup.sh run
	@cmake --preset default $(CONFIGURE_FLAGS) -DGEARSIEGE_TESTS=OFF -DGEARSIEGE_BENCH=OFF >/dev/null
	@cmake --build --preset default -j $(JOBS) --target gearsiege

run: build
	./build/bin/gearsiege $(RUN_ARGS)

test:
	@bash scripts/setup.sh test
	@bash scripts/setup.sh web
	@$(MAKE) --no-print-directory test-default test-asan test-web

test-default:
	@cmake --preset default $(CONFIGURE_FLAGS) -DGEARSIEGE_TESTS=ON -DGEARSIEGE_BENCH=ON >/dev/null
	@cmake --build --preset default -j $(JOBS)
	@echo "== tests: release build =="
	ctest --preset default -j $(JOBS)

test-asan:
	@cmake --preset asan $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build =="
	ctest --preset asan -j $(JOBS)

# The browser build in headless chromium (tests/web): the tutorial played by touch
# and by mouse, saves across a reload, the cipher's shared vectors, and one frame
# against the native build's (which test-default builds).
test-web: web
	@test -x build/bin/gearsiege || cmake --build --preset default -j $(JOBS) --target gearsiege
	@echo "== tests: browser build in headless chromium =="
	node --test tests/web/browser_test.mjs

# The game under load: the autoplayer plays 50 levels (release build); memory,
# objects per reload and saved values must hold steady. Not part of `make test`.
soak:
	@bash scripts/setup.sh test
	@cmake --preset default $(CONFIGURE_FLAGS) -DGEARSIEGE_TESTS=ON >/dev/null
	@cmake --build --preset default -j $(JOBS) --target gearsiege_soak
	ctest --preset soak

bench:
	@bash scripts/setup.sh bench
	@cmake --preset default $(CONFIGURE_FLAGS) -DGEARSIEGE_BENCH=ON >/dev/null
	@cmake --build --preset default -j $(JOBS)
	@set -e; for b in build/bin/*_bench; do echo "== $$b =="; "$$b"; done

# The drawing benchmark with a display too, so the window path is timed beside
# the offscreen ones (a virtual X server, no screen needed).
bench-window:
	@bash scripts/setup.sh test
	@cmake --preset default $(CONFIGURE_FLAGS) -DGEARSIEGE_BENCH=ON >/dev/null
	@cmake --build --preset default -j $(JOBS) --target draw_bench
	xvfb-run -a -s "-screen 0 1280x2048x24 -noreset" build/bin/draw_bench

# The browser build's figures: download size, start, the busy battle's simulation
# in the page against the native combat_bench, the drawn frame in headless chromium.
bench-web: web
	@bash scripts/setup.sh bench
	@cmake --preset default $(CONFIGURE_FLAGS) -DGEARSIEGE_BENCH=ON >/dev/null
	@cmake --build --preset default -j $(JOBS) --target combat_bench
	@NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(WEB_JOBS) --target battle_bench
	node bench/web_bench.mjs

# Robustness: each libFuzzer target for FUZZ_SECONDS (clang build), then the
# preference store's kill test with CRASH_ROUNDS kills.
fuzz:
	@bash scripts/setup.sh fuzz
	@bash scripts/setup.sh test
	@cmake --preset fuzz $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build --preset fuzz -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@set -e; for f in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$f build-fuzz/artifacts; \
	  echo "== fuzz: $$f for $(FUZZ_SECONDS) s =="; \
	  build-fuzz/bin/$${f}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/$$f- build-fuzz/corpus/$$f fuzz/corpus/$$f; \
	done
	@cmake --preset default $(CONFIGURE_FLAGS) -DGEARSIEGE_TESTS=ON >/dev/null
	@cmake --build --preset default -j $(JOBS) --target gearsiege_tests
	@echo "== crash test: $(CRASH_ROUNDS) kills =="
	GEARSIEGE_CRASH_ROUNDS=$(CRASH_ROUNDS) build/bin/gearsiege_tests --gtest_filter='PreferenceCrashTest.*'

# The browser build into build-web/ (emscripten from Debian; nothing is downloaded).
# emscripten's tools find Debian's acorn through NODE_PATH. Its warnings do not
# stop it: the native builds hold the same code to warnings as errors, and clang
# warns of things g++ does not.
WEB_JOBS ?= $(JOBS)
web:
	@bash scripts/setup.sh web
	@NODE_PATH=/usr/share/nodejs cmake --preset web -DGEARSIEGE_WERROR=OFF >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(WEB_JOBS)
	@echo "build-web/ is the site: index.html, gearsiege.js, gearsiege.wasm, gearsiege.data, fonts/, crypto-js.js"

# Serves build-web/ on 127.0.0.1 (SERVE_PORT, 8026 by default) and prints the address.
SERVE_PORT ?= 8026
serve-web: web
	@node web/serve.mjs --port $(SERVE_PORT) build-web

clean:
	rm -rf build build-debug build-asan build-fuzz build-web
