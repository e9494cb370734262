# Entry points: `make demo` and `make test` work on a fresh Debian bookworm machine.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build test demo bench install-plugins test-asan test-tsan soak soak-asan soak-tsan format format-check clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: build
	@./scripts/demo.sh $(BUILD_DIR)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target QuorvelBenchmarks
	$(BUILD_DIR)/benchmarks/QuorvelBenchmarks

# Findings stop the run, except the few in JUCE's own code listed in tests/sanitizers.
test-asan: export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp
test-asan: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitizers/lsan.supp
test-asan:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="-DQUORVEL_ASAN=ON -DQUORVEL_BUILD_BENCHMARKS=OFF"

test-tsan:
	$(MAKE) test BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="-DQUORVEL_TSAN=ON -DQUORVEL_BUILD_BENCHMARKS=OFF"

# The soak tool under hostile host behaviour: 10 minutes in the Release build; the sanitizer
# builds run slower, so they soak for less. SOAK_FLAGS passes more options (--seed N, --quiet).
SOAK_SECONDS ?= 600
SOAK_SANITIZER_SECONDS ?= 120
SOAK_FLAGS ?=

soak: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvel-soak
	$(BUILD_DIR)/tools/quorvel-soak/quorvel-soak --seconds $(SOAK_SECONDS) $(SOAK_FLAGS)

soak-asan: export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp
soak-asan: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitizers/lsan.supp
soak-asan:
	$(MAKE) soak BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo SOAK_SECONDS=$(SOAK_SANITIZER_SECONDS) CMAKE_FLAGS="-DQUORVEL_ASAN=ON -DQUORVEL_BUILD_BENCHMARKS=OFF"

soak-tsan: export TSAN_OPTIONS = halt_on_error=1
soak-tsan:
	$(MAKE) soak BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo SOAK_SECONDS=$(SOAK_SANITIZER_SECONDS) CMAKE_FLAGS="-DQUORVEL_TSAN=ON -DQUORVEL_BUILD_BENCHMARKS=OFF"

# Layout from .clang-format over the tracked sources; format-check changes nothing.
format:
	@./scripts/format.sh

format-check:
	@./scripts/format.sh --check

clean:
	rm -rf build build-asan build-tsan
