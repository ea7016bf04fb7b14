#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs all tests. Tests that need a display run
# under a virtual X server. Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARIN_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
# The tests' build carries no debug information (a quarter less compile time, far smaller
# programs); it is optimised as the usual build is. The tests that take a whole core take two of
# CTest's slots, the whole-program tests that mostly wait take one (tests/CMakeLists.txt), and
# CTest runs two slots per core.
slots=2
"$root/scripts/build.sh" -DTESSARIN_TEST_CPU_SLOTS=$slots \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
cd "$build"
# A test that fails runs once more: the JACK end-to-end tests can lose their server on a loaded
# machine. A test that fails twice fails the run.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --parallel "$((slots * $(nproc)))" --timeout 600 --repeat until-pass:2
