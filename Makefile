# Entry points: `make demo` and `make test` work on a fresh Debian bookworm machine.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

export CCACHE_BASEDIR := $(CURDIR)

# What the demo needs, and what ships (make install, make package); make test builds the rest.
DEMO_TARGETS = Quorvel_VST3 Quorvel_LV2 Quorvel_Standalone quorvel-render
SHIPPED_TARGETS = $(DEMO_TARGETS) quorvel-snapshot
# make install's prefix; DESTDIR, when set, is put in front of it (staged installs).
PREFIX ?= /usr/local

.PHONY: all deps configure build test demo bench install uninstall package install-plugins test-asan test-tsan soak soak-asan soak-tsan fuzz-build fuzz fuzz-ci fuzz-seeds format format-check clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(DEMO_TARGETS)
	@./scripts/demo.sh $(BUILD_DIR)

# The plug-ins, the Standalone with its desktop entry and icon, the tools and the docs, into
# PREFIX (README: Installing). Files go as listed in $(BUILD_DIR)/install_manifest.txt, which
# make uninstall reads. A build folder already configured is not configured again, so
# `sudo make install` after a build as oneself leaves the build folder one's own.
install:
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || $(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(SHIPPED_TARGETS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

uninstall:
	@./scripts/uninstall.sh $(BUILD_DIR)

# A Debian package (installs into /usr) and a tarball of the same tree, in $(BUILD_DIR).
package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(SHIPPED_TARGETS)
	cd $(BUILD_DIR) && cpack

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target QuorvelBenchmarks
	$(BUILD_DIR)/benchmarks/QuorvelBenchmarks

# Findings stop the run, except the few in JUCE's own code listed in tests/sanitizers.
# use_tls=0: clang 14's leak checker, on bookworm's glibc, crashes at exit walking the dynamic TLS
# of a hosted VST3 (JUCE's wrapper has thread_locals). Without TLS as roots it can only report
# more, never fewer, leaks. print_suppressions=0 keeps the tools' output to their own.
ASAN_UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp
ASAN_LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:use_tls=0:print_suppressions=0
test-asan: export UBSAN_OPTIONS = $(ASAN_UBSAN_OPTIONS)
test-asan: export LSAN_OPTIONS = $(ASAN_LSAN_OPTIONS)
# Built with clang so the same tree, with coverage added, also holds the fuzz targets (fuzz/).
ASAN_CMAKE_FLAGS = -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_ASAN=ON -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_BENCHMARKS=OFF
test-asan:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="$(ASAN_CMAKE_FLAGS)"

# Coverage-guided fuzzing in the sanitizer tree (README: Fuzzing): each target
# runs FUZZ_SECONDS, FUZZ_JOBS at a time; crashes land in fuzz/crashes/<target>/.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 2
FUZZ_TARGETS ?= fuzz-state fuzz-preset fuzz-settings fuzz-render-args fuzz-snapshot-args

fuzz-build:
	$(MAKE) configure BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="$(ASAN_CMAKE_FLAGS)"
	cmake --build build-asan -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) ./fuzz/run.sh build-asan $(FUZZ_TARGETS)

fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=30

# Rewrites the committed seed corpora from the real code.
fuzz-seeds: fuzz-build
	cmake --build build-asan -j $(JOBS) --target quorvel-fuzz-seeds
	build-asan/fuzz/quorvel-fuzz-seeds fuzz/corpus

test-tsan:
	$(MAKE) test BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="-DQUORVEL_TSAN=ON -DQUORVEL_BUILD_BENCHMARKS=OFF"

# The soak tool under hostile host behaviour: 10 minutes in the Release build and under
# AddressSanitizer; ThreadSanitizer runs far slower, so it soaks for less. SOAK_FLAGS passes
# more options (--seed N, --quiet).
SOAK_SECONDS ?= 600
SOAK_TSAN_SECONDS ?= 180
SOAK_FLAGS ?=

soak: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvel-soak
	$(BUILD_DIR)/tools/quorvel-soak/quorvel-soak --seconds $(SOAK_SECONDS) $(SOAK_FLAGS)

soak-asan: export UBSAN_OPTIONS = $(ASAN_UBSAN_OPTIONS)
soak-asan: export LSAN_OPTIONS = $(ASAN_LSAN_OPTIONS)
soak-asan:
	$(MAKE) soak BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="$(ASAN_CMAKE_FLAGS)"

soak-tsan: export TSAN_OPTIONS = halt_on_error=1
soak-tsan:
	$(MAKE) soak BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo SOAK_SECONDS=$(SOAK_TSAN_SECONDS) CMAKE_FLAGS="-DQUORVEL_TSAN=ON -DQUORVEL_BUILD_BENCHMARKS=OFF"

# Layout from .clang-format over the tracked sources; format-check changes nothing.
format:
	@./scripts/format.sh

format-check:
	@./scripts/format.sh --check

clean:
	rm -rf build build-asan build-tsan
