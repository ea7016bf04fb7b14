#!/usr/bin/env bash
# Builds the whole tree with clang's AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $TESSARIN_ASAN_BUILD_DIR) and runs every test under a virtual X server.
# Exits non-zero when a test fails or a sanitiser reports. Not part of CI. On a shared machine,
# TESSARIN_JOBS limits the build's and the tests' parallelism (default: every core).
#   - allocation stacks are unwound whole (fast_unwind_on_malloc=0): the system libraries keep no
#     frame pointers, and a stack cut off at their first frame cannot tell their allocations from ours
#     (the signal-processing tests, which link none of them, unwind by frame pointers: see below);
#   - what system libraries keep for the life of the process (GTK's accessibility bridge, Pango,
#     fontconfig) is suppressed by scripts/sanitizers/lsan.supp, by those libraries' own functions that
#     make it, each line commented; a library's name alone would hide our leaks through it;
#   - first a leak probe (tests/sanitizers/LeakProbe.cpp) leaks an ALSA handle and a block in a
#     toolkit event handler on purpose: LeakSanitizer must report both, or the suppressions hide
#     leaks of ours and the run fails;
#   - UBSan's vptr check cannot see the toolkit's classes across its shared libraries: it is left
#     out for the toolkit's types only, by scripts/sanitizers/ubsan-ignorelist.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARIN_ASAN_BUILD_DIR:-$root/build-asan}
sanitizers=$root/scripts/sanitizers
jobs=${TESSARIN_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
flags="$flags -fsanitize-ignorelist=$sanitizers/ubsan-ignorelist.txt"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSARIN_BENCH=OFF -DTESSARIN_LEAK_PROBE=ON -DTESSARIN_TEST_TIMEOUT=1200 -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"

export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1 ${UBSAN_OPTIONS:-}"
cd "$build"
status=0
probe_log=$build/leak_probe.log
if xvfb-run -a -s "-screen 0 640x480x24" "$build/bin/leak_probe" >"$probe_log" 2>&1; then
    echo "leak probe: LeakSanitizer reported nothing (see $probe_log)"
    status=1
fi
for leak in LeakProbeOpenPcm LeakProbeEventHandler; do
    if ! grep -q "in .*$leak" "$probe_log"; then
        echo "leak probe: the leak made in $leak was not reported: a suppression hides it (see $probe_log)"
        status=1
    fi
done
# Tests that draw with OpenGL run on Mesa's llvmpipe, whose compiler registers the unwind tables of
# the code it makes. libgcc allocates while it holds its table lock in the next unwind, and a whole
# unwind of that allocation takes the same lock: the process hangs for good (seen in every such test).
# They unwind by frame pointers, without leak checking (whose suppressions need whole stacks);
# addresses and undefined behaviour are checked as everywhere. The whole-program test of the Plug-Ins
# menu opens the 3D windows in a Tessarin it starts, which inherits these options.
gl_tests='^(C3DViewBaseTest\.|CAppFormTest\.|ThreeDViewerMenuTest\.|MenuWindowsDesktopTest\.ThePlugInsMenuOpensItsWindows$)'
# The whole-program tests start a sanitised Tessarin or Pulvera (and often both) on a desktop of
# their own; several at once, beside other tests, leave each too slow for a person's waits (a
# different few failed in each run). They run first, at most $desktop_jobs at a time, then the rest.
desktop_tests='^(app_desktop_tests|generator_app_desktop_tests)$'
desktop_jobs=${TESSARIN_DESKTOP_JOBS:-2}
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --parallel "$desktop_jobs" --timeout 1200 -L "$desktop_tests" -E "$gl_tests" || status=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --parallel "$jobs" --timeout 1200 -LE "^dsp_tests\$|$desktop_tests" -E "$gl_tests" || status=1
ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=1:detect_leaks=0" xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --parallel "$jobs" --timeout 1200 -R "$gl_tests" || status=1
# The signal-processing tests link no system library but FFTW, which keeps nothing for the life of
# the process, and their long tables (the STIPA readings) allocate in their inner loops: they unwind
# allocation stacks by frame pointers, several times faster (one STIPA case 42 s against more than
# 240 s; whole unwinding let them run past the 20-minute limit).
ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=1" \
    ctest --output-on-failure --parallel "$jobs" --timeout 1200 -L '^dsp_tests$' || status=1
exit $status
