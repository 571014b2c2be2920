# The two entry points: `make run` and `make test`. Both install what is missing first.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test test-sanitize bench screenshots windows windows-installer package clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD_DIR)

# The tree built by clang under AddressSanitizer and UndefinedBehaviorSanitizer: the whole suite
# but the Wine and package tests, and every fuzzer for a bounded time. A leak fails any of them,
# but for the exceptions listed in cmake/lsan.supp. Leak stacks are unwound by frame pointers,
# which stop in libraries built without them (Qt): for whole stacks when looking into a leak,
# add fast_unwind_on_malloc=0 (several times slower).
test-sanitize: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build build/sanitize -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	 LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp:print_suppressions=0 \
	 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	 scripts/run-tests build/sanitize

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
