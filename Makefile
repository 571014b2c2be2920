# The two entry points: `make run` and `make test`. Both install what is missing first.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench screenshots windows windows-installer package clean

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

# The Windows installer alone (`make windows` makes it too): build/windows/installer/.
windows-installer: setup
	@cmake --preset windows >/dev/null && cmake --build build/windows -j $(JOBS) --target windows_installer

# The Debian package of the release build: build/release/tarnel_VERSION_amd64.deb.
package:
	@$(MAKE) --no-print-directory PRESET=release build
	@cmake --build build/release --target package

clean:
	rm -rf build
