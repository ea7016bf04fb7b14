#!/usr/bin/env bash
# Builds the engine's tests and the signal-processing tests with ThreadSanitizer into build-tsan/ (or
# $TESSARIN_TSAN_BUILD_DIR) and runs them, and the remote senders against a live measurement window
# under a virtual X server. Among them: the generator rendering while every setting changes under it
# (GeneratorRenderThread.*), the generator link applying records and resets to the engine's
# generators while they render (GeneratorLinkTest.RecordsReachTheEngineWhileItsGeneratorsRender), and
# the level logger's writer saving while runs start with changed settings (LevelLoggerWriterThread.*),
# and the measurement wizards' threads stopped by a window closed in their middle
# (ReverbWizardEndToEndTest.ClosingTheWindowEndsEachWizardAtOnce, ReverbWizardMenuTest.ClosingTheWindow*).
# Exits non-zero when a test fails or the sanitiser reports a race. The toolkit's libraries are not
# instrumented: scripts/sanitizers/tsan.supp leaves out what is seen through them, each line commented.
# On a shared machine, TESSARIN_JOBS limits the build's parallelism (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARIN_TSAN_BUILD_DIR:-$root/build-tsan}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIN_TSAN=ON \
    -DTESSARIN_BENCH=OFF "$@" >/dev/null
cmake --build "$build" --parallel "${TESSARIN_JOBS:-$(nproc)}" --target ring_buffer_tests background_job_tests engine_tests dsp_tests \
    view_ui_tests applications_tests app_live_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/sanitizers/tsan.supp ${TSAN_OPTIONS:-}"
status=0
for tests in ring_buffer_tests background_job_tests; do
    "$build/bin/$tests" || status=1
done
# Not the tests through a JACK server: it orders its clients' process calls through semaphores in
# shared memory that the sanitiser cannot see, so the port buffers the clients hand on look shared
# without order (the driver frees them after the server stopped calling it, ordered the same way).
"$build/bin/engine_tests" --gtest_filter='-AsioEndToEndTest.*:NinvaroTest.*:*JackMeasurement.*:JackServerLoss.*' || status=1
# The signal-processing library's own workers: the tonality analyser's runs.
"$build/bin/dsp_tests" --gtest_filter='TonalityAnalyzerThread.*' || status=1
# The level logger's writer thread saving while blocks arrive and runs start with other settings.
"$build/bin/applications_tests" --gtest_filter='LevelLoggerWriterThread.*' || status=1
# Remote commands sent from four threads while the window refreshes.
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/view_ui_tests" \
    --gtest_filter='SndViewRemoteWindowTest.*' || status=1
# A window closed while each measurement wizard measures: the wizard's thread ends on its failure
# path and no thread is left. The program starts a virtual X server of its own.
TESSARIN_TEST_OWN_DISPLAY=1 "$build/bin/app_live_tests" \
    --gtest_filter='ReverbWizardEndToEndTest.ClosingTheWindowEndsEachWizardAtOnce:ReverbWizardMenuTest.ClosingTheWindow*' ||
    status=1
exit $status
