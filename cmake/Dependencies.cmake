# Checks for the Debian packages the build needs and names them when missing.
set(ZOR_APT_HINT "Install the build dependencies with:
  sudo apt-get install -y cmake ninja-build g++ make libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev pkg-config libcli11-dev nlohmann-json3-dev libswscale-dev libpng-dev libyuv-dev ffmpeg")
# For `make bench` also valgrind and time (instruction counts, peak memory).

find_package(Threads REQUIRED)

# Our own tools parse their command lines with CLI11 (header only).
find_package(CLI11 CONFIG QUIET)
if(NOT CLI11_FOUND)
  message(FATAL_ERROR "CLI11 was not found (Debian package libcli11-dev).\n${ZOR_APT_HINT}")
endif()
# Their --json output is written with nlohmann's JSON (header only).
find_package(nlohmann_json 3 CONFIG QUIET)
if(NOT nlohmann_json_FOUND)
  message(FATAL_ERROR "nlohmann's JSON was not found (Debian package nlohmann-json3-dev).\n${ZOR_APT_HINT}")
endif()

# zorctl capture writes PNG pictures: RGB by libswscale, files by libpng.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZOR_SWSCALE QUIET IMPORTED_TARGET libswscale libavutil)
endif()
if(NOT ZOR_SWSCALE_FOUND)
  message(FATAL_ERROR "libswscale was not found (Debian packages pkg-config and libswscale-dev).\n${ZOR_APT_HINT}")
endif()
find_package(PNG QUIET)
if(NOT PNG_FOUND)
  message(FATAL_ERROR "libpng was not found (Debian package libpng-dev).\n${ZOR_APT_HINT}")
endif()

if(ZOR_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest was not found (Debian packages libgtest-dev and libgmock-dev).\n${ZOR_APT_HINT}")
  endif()
  # The installed-tree test builds a program the way an integrator does.
  find_program(ZOR_PKG_CONFIG pkg-config)
  if(NOT ZOR_PKG_CONFIG)
    message(FATAL_ERROR "pkg-config was not found (Debian package pkg-config).\n${ZOR_APT_HINT}")
  endif()
endif()

if(ZOR_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark was not found (Debian package libbenchmark-dev).\n${ZOR_APT_HINT}")
  endif()
  # libyuv's packer is the colour conversion's peer; only the benchmark links it.
  find_library(ZOR_LIBYUV yuv)
  find_path(ZOR_LIBYUV_INCLUDE libyuv.h)
  if(NOT ZOR_LIBYUV OR NOT ZOR_LIBYUV_INCLUDE)
    message(FATAL_ERROR "libyuv was not found (Debian package libyuv-dev).\n${ZOR_APT_HINT}")
  endif()
  # zlib's crc32 is the checksum benchmark's peer; only the benchmark links it.
  find_package(ZLIB QUIET)
  if(NOT ZLIB_FOUND)
    message(FATAL_ERROR "zlib was not found (Debian package zlib1g-dev).\n${ZOR_APT_HINT}")
  endif()
endif()
