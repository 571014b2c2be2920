# The two entry points: `make run` and `make test`. Both install what is missing first.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench screenshots windows clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD_DIR)

run: build
	@scripts/run-local $(BUILD_DIR)

bench:
	@$(MAKE) --no-print-directory PRESET=release build
	@scripts/run-benchmarks build/release

screenshots: build
	@cmake --build $(BUILD_DIR) --target screenshots

windows: setup
	@cmake --preset windows >/dev/null && cmake --build build/windows -j $(JOBS)

clean:
	rm -rf build
