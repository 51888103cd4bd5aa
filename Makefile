# Thin wrapper over the CMake presets. `make run` and `make test` set up a fresh
# machine on their own.

JOBS ?= $(shell nproc)
# CI builds treat warnings as errors.
CONFIGURE_FLAGS := $(if $(CI),-DGEARSIEGE_WERROR=ON,)
RUN_ARGS ?= --headless --frames 600

.PHONY: setup build run test test-default test-asan bench clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake --preset default $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	./build/bin/gearsiege $(RUN_ARGS)

test: setup test-default test-asan

test-default:
	@cmake --preset default $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build --preset default -j $(JOBS)
	@echo "== tests: release build =="
	ctest --preset default -j $(JOBS)

test-asan:
	@cmake --preset asan $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build =="
	ctest --preset asan -j $(JOBS)

bench: build
	@set -e; for b in build/bin/*_bench; do echo "== $$b =="; "$$b"; done

clean:
	rm -rf build build-debug build-asan
