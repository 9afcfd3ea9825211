# Front door of the build: CMake with Ninja underneath.
#   make demo      build and run the updater's main job on a virtual board
#   make test      build and run the whole test suite
#   make install PREFIX=/usr/local
#   make bench     optimised build, run the benchmarks
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_ARGS ?=
CMAKE_ARGS ?=

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja \
	-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	-DZOR_SANITIZE=$(SANITIZE) \
	-DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)

.PHONY: all build configure demo test install bench clean

all: build

$(BUILD)/build.ninja:
	@$(CONFIGURE)

configure:
	@$(CONFIGURE)

build: $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@$(BUILD)/tools/zorbootstrap

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

install: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@cmake --install $(BUILD) --prefix $(PREFIX)

bench:
	@$(MAKE) build BUILD=build-bench BUILD_TYPE=Release
	@echo "no benchmarks yet"

clean:
	@rm -rf build build-*
