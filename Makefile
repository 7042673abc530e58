# The Makefile drives CMake. `make` builds, `make play` starts a local game, `make test` runs
# every test (also under AddressSanitizer and UndefinedBehaviorSanitizer), `make install` installs.
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
GEN     := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
CMAKE_FLAGS ?=

.PHONY: all build play test test-plain test-sanitize fuzz bench install clean deps

all: build

deps:
	@scripts/ensure-deps.sh

build/CMakeCache.txt:
	@scripts/ensure-deps.sh
	cmake -S . -B build $(GEN) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: build/CMakeCache.txt
	cmake --build build -j $(JOBS)

play: build/CMakeCache.txt
	cmake --build build -j $(JOBS) --target vellora vellconv vellupgrade
	@scripts/play.sh

test: deps
	@scripts/ensure-deps.sh --fuzz
	$(MAKE) test-plain
	$(MAKE) test-sanitize
	$(MAKE) fuzz

test-plain: build
	cd build && ctest --output-on-failure -j $(JOBS)

build-asan/CMakeCache.txt:
	cmake -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DVELLORA_SANITIZE=ON -DVELLORA_BENCH=OFF

test-sanitize: build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer over each target's corpus for a few seconds each (clang).
build-fuzz/CMakeCache.txt:
	cmake -S . -B build-fuzz $(GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DVELLORA_FUZZ=ON -DVELLORA_TESTS=OFF -DVELLORA_BENCH=OFF

FUZZ_SECONDS ?= 5
fuzz: build-fuzz/CMakeCache.txt
	cmake --build build-fuzz -j $(JOBS)
	@scripts/run-fuzzers.sh build-fuzz/bin $(FUZZ_SECONDS)

bench: build
	@scripts/bench-report.sh

install: build
	cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-fuzz
