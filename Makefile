# Every command first installs what this machine lacks. JOBS limits the cores used.
JOBS ?= $(shell nproc)

.PHONY: run test build bench fuzz format check-format setup
.NOTPARALLEL:

# Runs the release DLL in the simulated machine.
run: build
	@scripts/run-in-wine build/release/bin/demo.exe

# Runs every test, against a build with undefined-behaviour traps and library assertions. T=NAME builds and runs only
# the test program NAME, with ARGS as its arguments.
test: $(if $(T),,build) build/checked/build.ninja
ifdef T
	@cmake --build --preset checked -j $(JOBS) -t $(T)
	@scripts/run-in-wine build/checked/bin/$(T).exe $(ARGS)
else
	@cmake --build --preset checked -j $(JOBS)
	@ctest --preset checked -j $(JOBS)
endif

# Builds build/release/bin/TavrixIhv.dll and the simulated machine.
build: build/release/build.ninja
	@cmake --build --preset release -j $(JOBS)

# Measures the release DLL, each figure beside its floor.
bench: build
	@scripts/run-in-wine build/release/bin/bench.exe

# Fuzzes the parsers natively: briefly and from a fixed seed, or for FUZZ_SECONDS each from a fresh one.
fuzz:
	@scripts/setup --packages
	@cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ --log-level=WARNING
	@cmake --build build/fuzz -j $(JOBS)
	@scripts/fuzz $(FUZZ_SECONDS)

format:
	@scripts/setup --packages
	@scripts/format

check-format:
	@scripts/setup --packages
	@scripts/format --check

setup:
	@scripts/setup

build/%/build.ninja: | setup
	@cmake --preset $*
