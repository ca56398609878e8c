// A queued export against ffmpeg: 1080p30 I420 frames with a 48 kHz stereo
// tone go through the export queue (job copy, a PrQThread worker, the
// status sink's notices, RunExportJob, ExportToFile with the H.264 and AAC
// encoder programs and the own MP4 writer) versus ffmpeg encoding the same
// raw frames and samples with libx264 preset medium, CRF 23, and AAC.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/threads/WorkerThread.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/settings/OutputType.h"
#include "media/components/ComponentStore.h"
#include "platform/Thread.h"

#include "PreparedExportClip.h"

namespace {

const LPreparedExportClip kClip{1920, 1080, 300, 30.0};

void BM_QueuedExport1080p(benchmark::State& state) {
  std::string folder = std::string(RODUVIDO_BUILD_DIR) + "/main";
  std::u16string wide(folder.begin(), folder.end());
  SetComponentProgramFolder(wide.c_str());
  PreparedFrames(kClip);
  LNoticeMailbox mailbox;
  LExportList list;
  LExportQueue queue(&mailbox);
  for (auto _ : state) {
    LExportJobInput input;
    input.video = LFrameSourcePtr(new LPreparedFrames(kClip));
    input.audio = LAudioSourceRef(new LToneSource(kClip));
    input.settings.outputType = kOutputMp4;
    input.settings.SetDefaults();
    input.settings.videoCodec = kCodecH264;
    input.settings.audioCodec = kCodecAac;
    input.settings.changeFrameRate = false;
    std::u16string path = u"/tmp/export4_bench.mp4";
    std::char_traits<char16_t>::copy(input.destination.filePath, path.c_str(), path.size() + 1);
    uint64_t id = QueueExport(queue, list, input, 0, 0);
    // The worker takes the job, then is idle again when it is done (an
    // export of this size takes far longer than one look).
    PrQThread* worker = queue.Jobs().Worker(0);
    while (worker->IsIdle()) PlatformSleep(1);
    while (!worker->IsIdle()) PlatformSleep(5);
    if (worker->LastResult() != LJobResult::kDone) state.SkipWithError("the export failed");
    list.Remove(id);
    mailbox.DestroyAll();
  }
  state.counters["fps"] = benchmark::Counter(kClip.frames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueuedExport1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegX264Aac1080p(benchmark::State& state) {
  std::string video = "/tmp/export4_bench_frames.yuv", audio = "/tmp/export4_bench_tone.f32";
  WritePreparedClipFiles(kClip, video, audio);
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 -i " + video +
                        " -f f32le -ar 48000 -ac 2 -i " + audio +
                        " -c:v libx264 -preset medium -crf 23 -c:a aac -b:a 192k /tmp/export4_bench_ffmpeg.mp4";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["fps"] = benchmark::Counter(kClip.frames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegX264Aac1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
