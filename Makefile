# The Makefile drives CMake. `make` builds the three programs, `make play` starts a local game,
# `make install` installs (PREFIX, and DESTDIR for a staged install), `make deb` builds a Debian
# package: these need only what building needs. `make test` builds everything else too and runs
# every test (also under AddressSanitizer and UndefinedBehaviorSanitizer), with the test tools.
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
DESTDIR ?=
GEN     := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
CMAKE_FLAGS ?=
# Warnings as errors: on for `make test` (CI and developers), off for a fresh plain build or
# install. A tree keeps the setting it was last given, so `make` after `make test` rebuilds nothing.
WERROR  ?=
werror_flag = -DVELLORA_WERROR=$(if $(WERROR),$(WERROR),OFF)
# Configures tree $(1) again when WERROR was given and the tree holds the other setting.
werror_sync = $(if $(WERROR),@grep -qx 'VELLORA_WERROR:BOOL=$(WERROR)' $(1)/CMakeCache.txt || cmake -S . -B $(1) $(werror_flag),@true)

.PHONY: all programs build play test test-plain test-sanitize test-cluster fuzz bench install deb clean deps \
        run-plain-tests build-sanitize run-sanitize-tests build-fuzzers run-fuzzers

all: programs

deps:
	@scripts/ensure-deps.sh test

# A new tree is made for the programs alone; `make build` (and so `make test`) turns the tests and
# the benchmarks on in it.
build/CMakeCache.txt:
	@scripts/ensure-deps.sh play
	cmake -S . -B build $(GEN) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DVELLORA_TESTS=OFF -DVELLORA_BENCH=OFF \
	  $(werror_flag) $(CMAKE_FLAGS)

# The three programs and what is installed with them.
programs: build/CMakeCache.txt
	$(call werror_sync,build)
	cmake --build build -j $(JOBS) --target vellora vellconv vellupgrade man_pages package_docs

build: build/CMakeCache.txt deps
	$(call werror_sync,build)
	@grep -qx 'VELLORA_TESTS:BOOL=ON' build/CMakeCache.txt && grep -qx 'VELLORA_BENCH:BOOL=ON' build/CMakeCache.txt || \
	  cmake -S . -B build -DVELLORA_TESTS=ON -DVELLORA_BENCH=ON
	cmake --build build -j $(JOBS)

play: programs
	@scripts/play.sh

# Each stage's time and share of the whole is printed at the end (scripts/stages.sh).
test: deps
	@scripts/stages.sh \
	  "plain build" "$(MAKE) --no-print-directory build WERROR=ON" \
	  "plain tests" "$(MAKE) --no-print-directory run-plain-tests" \
	  "sanitizer build" "$(MAKE) --no-print-directory build-sanitize WERROR=ON" \
	  "sanitizer tests" "$(MAKE) --no-print-directory run-sanitize-tests" \
	  "fuzz build" "$(MAKE) --no-print-directory build-fuzzers WERROR=ON" \
	  "fuzz run" "$(MAKE) --no-print-directory run-fuzzers"

test-plain: build
	$(MAKE) --no-print-directory run-plain-tests

run-plain-tests:
	cd build && ctest --output-on-failure -j $(JOBS)

# Nodes on two mounts of one GlusterFS volume built on this machine (root, FUSE); not part of `make
# test`. CLUSTER_SETTINGS=defaults shows what GlusterFS as installed does to the books.
test-cluster: build
	scripts/test-cluster.sh build

# The sanitizer tree is built with clang (which the fuzzers need anyway): its instrumented build
# takes a fraction of GCC's time. A tree configured for another compiler is made again.
build-asan/CMakeCache.txt: Makefile
	@scripts/ensure-deps.sh test
	@grep -q '^CMAKE_CXX_COMPILER:.*clang++' $@ 2>/dev/null || rm -rf build-asan
	cmake -S . -B build-asan $(GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DVELLORA_SANITIZE=ON -DVELLORA_BENCH=OFF $(werror_flag)

test-sanitize: build-sanitize
	$(MAKE) --no-print-directory run-sanitize-tests

build-sanitize: build-asan/CMakeCache.txt
	$(call werror_sync,build-asan)
	cmake --build build-asan -j $(JOBS)

run-sanitize-tests:
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer over each target's corpus for a few seconds each (clang). Optimised, with asserts
# and debug information kept: unoptimised, the sanitizers and comparison tracing leave a few
# seconds too few inputs to find anything. A tree from before this setting is configured again.
FUZZ_OPT := -O2 -g
build-fuzz/CMakeCache.txt: Makefile
	cmake -S . -B build-fuzz $(GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=$(FUZZ_OPT)" "-DCMAKE_CXX_FLAGS_DEBUG=$(FUZZ_OPT)" \
	  -DVELLORA_FUZZ=ON -DVELLORA_TESTS=OFF -DVELLORA_BENCH=OFF $(werror_flag)

FUZZ_SECONDS ?= 5
fuzz: build-fuzzers
	$(MAKE) --no-print-directory run-fuzzers

build-fuzzers: build-fuzz/CMakeCache.txt
	$(call werror_sync,build-fuzz)
	cmake --build build-fuzz -j $(JOBS)

# Each target for FUZZ_SECONDS, JOBS of them at a time.
run-fuzzers:
	@scripts/run-fuzzers.sh build-fuzz/bin $(FUZZ_SECONDS) $(JOBS)

bench: build
	@scripts/bench-report.sh

install: programs
	DESTDIR="$(DESTDIR)" cmake --install build --prefix $(PREFIX)

# The package installs under /usr whatever PREFIX is; it is left in build/.
deb: programs
	@scripts/ensure-deps.sh deb
	cd build && cpack -G DEB

clean:
	rm -rf build build-asan build-fuzz
