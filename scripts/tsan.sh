#!/usr/bin/env bash
# Builds the test programs whose code runs on several threads with
# ThreadSanitizer and runs their threaded suites: all of platform and base;
# the frame handles copied across threads, the frame display's hand-over and
# the waveform worker, the curve worker pool, the sound
# player; the preview and image sequence players, the preview sound, the
# thumbnail jobs, the job progress relay, the video sink and read-ahead
# threads and the video cache workers; the export queue, its jobs and the
# process queue host; the FFmpeg reader with the codec's own threads and the
# decoder programs over pipes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

build=${RODUVIDO_TSAN_BUILD_DIR:-$root/build/tsan}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
bash "$root/scripts/tsan-configure.sh" "$build"
cmake --build "$build" --target platform_tests base_tests frame_tests effects_tests audio_tests \
  render_tests export_tests media_tests ui_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:suppressions=$root/scripts/tsan-suppressions.txt
export RODUVIDO_TEST_DATA=$build/testdata
# A hung test ends the run naming itself, not at the CI's own limit.
guard() { timeout --kill-after=30 1200 "$@"; }
guard "$build/tests/platform/platform_tests"
guard "$build/tests/base/base_tests"
guard "$build/tests/frame/frame_tests" --gtest_filter='FrameSourcePtr.*:FrameSinkRef.*'
guard "$build/tests/effects/effects_tests" --gtest_filter='CurveWorkerPool.*'
guard "$build/tests/audio/audio_tests" --gtest_filter='SoundPlayer*:SessionVolume*'
guard "$build/tests/render/render_tests" --gtest_filter='ImageSequencePlayerTest.*:PreviewPlayer*:PlayerCommandQueue.*:PreviewSoundTest.*:ThumbnailJob*:RelayTest.*:ReadAheadFrameSource.*:ThreadedFrameSink.*:SteadyState.*:ManagerTest.*'
guard "$build/tests/export/export_tests" --gtest_filter='ExportQueueTest.*:ExportJob.*:RunExportJobTest.*:ProcessQueueHost.*:QueuedUpload.*'
guard "$build/tests/media/media_tests" --gtest_filter='FfmpegReader.*:FfmpegDelivery.*:DecoderPrograms.*'
guard "$build/tests/ui/ui_tests" --gtest_filter='LogRing.*:FrameDisplayControl.*:WaveformPreview.*'
