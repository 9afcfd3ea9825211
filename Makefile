# Front door of the build: CMake with Ninja underneath.
#   make demo      build, then update a virtual board with older firmware, start to end
#   make test      build and run the whole test suite
#   make install PREFIX=/usr/local
#   make bench     optimised build, run the benchmarks, write bench/REPORT.md
#   make fuzz      clang build of the fuzz targets, each run FUZZ_TIME seconds
#   make format-check  formatting of every tracked C and C++ file (fails on any difference)
#   make tidy      clang-tidy findings of the main build's product code (fails on any)
#   make style     both
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_ARGS ?=
CMAKE_ARGS ?=
TARGET ?=

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja \
	-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	-DZOR_SANITIZE=$(SANITIZE) \
	-DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)

.PHONY: all build configure demo test install bench fuzz format-check tidy style clean

all: build

$(BUILD)/build.ninja:
	@$(CONFIGURE)

configure:
	@$(CONFIGURE)

build: $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TARGET),--target $(TARGET))

# The demo needs only the updater, zorsim and the firmware images.
demo: $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS) --target zorbootstrap zorsim zorsim_preload zor_firmware_images
	@sh tools/demo.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Builds only what it installs, not the tests and benchmarks.
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target installed_programs
	@cmake --install $(BUILD) --prefix $(PREFIX)

# One run of the whole suite, written to bench/REPORT.md; not part of test.
BENCH_BUILD = build-bench
bench:
	@$(MAKE) build BUILD=$(BENCH_BUILD) BUILD_TYPE=Release \
		CMAKE_ARGS="$(CMAKE_ARGS) -DZOR_BUILD_BENCH=ON -DZOR_BUILD_TESTS=OFF"
	@BENCH_COMMAND="make bench" sh bench/run.sh $(BENCH_BUILD)

# Fuzzing needs clang and its own build; FUZZ_RUNS bounds each target's
# inputs (FUZZ_TIME then caps its seconds), as CI runs it.
FUZZ_BUILD = build-fuzz
FUZZ_TIME ?= 60
FUZZ_RUNS ?=
$(FUZZ_BUILD)/build.ninja:
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
		-DZOR_FUZZ=ON -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=OFF $(CMAKE_ARGS)

fuzz: $(FUZZ_BUILD)/build.ninja
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@sh tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME) $(FUZZ_RUNS)

# Every tracked C and C++ file against .clang-format.
STYLE_FILES = git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
format-check:
	@$(STYLE_FILES) | xargs -0 -n 50 -P $(JOBS) clang-format --dry-run --Werror

# clang-tidy over the C and C++ files of the main build's compile database
# under TIDY_DIRS (it needs the build's generated files; the assembly that
# embeds the images is left out).  The default is the product code, whose
# headers under include/ are checked where they are included; the tests and
# benchmarks take as long again: TIDY_DIRS="src sim tools firmware tests bench".
TIDY_DIRS ?= src sim tools firmware
empty :=
TIDY_FILES = ^$(CURDIR)/($(subst $(empty) $(empty),|,$(strip $(TIDY_DIRS))))/.*\.(c|cc|cpp)$$
tidy: build
	@if command -v run-clang-tidy >/dev/null; then \
		run-clang-tidy -quiet -j $(JOBS) -p $(BUILD) '$(TIDY_FILES)' >$(BUILD)/tidy.log 2>&1 \
			|| { grep -E -A3 '(warning|error):' $(BUILD)/tidy.log; exit 1; }; \
	else \
		sed -n 's/^ *"file": "\(.*\.\(c\|cc\|cpp\)\)",*$$/\1/p' $(BUILD)/compile_commands.json | sort -u \
			| grep -E '$(TIDY_FILES)' | xargs -n 1 -P $(JOBS) clang-tidy -quiet -p $(BUILD); \
	fi

style: format-check tidy

clean:
	@rm -rf build build-*
