#!/usr/bin/env bash
# Builds the platform and base tests with ThreadSanitizer (which cannot be
# combined with the AddressSanitizer build of test.sh) and runs them, and the
# frame tests of handles copied across threads, the curve worker pool and
# the sound player's threads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

build=${RODUVIDO_TSAN_BUILD_DIR:-$root/build/tsan}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DRODUVIDO_SANITIZE=OFF -DRODUVIDO_TESTS=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" --target platform_tests base_tests frame_tests effects_tests audio_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1
"$build/tests/platform/platform_tests"
"$build/tests/base/base_tests"
"$build/tests/frame/frame_tests" --gtest_filter='FrameSourcePtr.*:FrameSinkRef.*'
"$build/tests/effects/effects_tests" --gtest_filter='CurveWorkerPool.*'
"$build/tests/audio/audio_tests" --gtest_filter='SoundPlayer*:SessionVolume*'
cmake --build "$build" --target ui_tests && "$build/tests/ui/ui_tests" --gtest_filter='LogRing.*'
