// The whole export road against ffmpeg: 720p I420 frames with a 48 kHz
// stereo tone exported to MP4 through ExportToFile (fitting, the frame loop,
// the H.264 and AAC encoder programs, the own MP4 writer) versus ffmpeg
// encoding the same raw frames and samples with libx264 and AAC.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "export/front/FileExport.h"
#include "export/settings/OutputType.h"
#include "media/components/ComponentStore.h"

#include "PreparedExportClip.h"

namespace {

const LPreparedExportClip kClip{1280, 720, 125, 25.0};

void BM_ExportToFile720p(benchmark::State& state) {
  std::string folder = std::string(RODUVIDO_BUILD_DIR) + "/main";
  std::u16string wide(folder.begin(), folder.end());
  SetComponentProgramFolder(wide.c_str());
  PreparedFrames(kClip);
  for (auto _ : state) {
    LExportContext context;
    std::u16string path = u"/tmp/export3_bench.mp4";
    std::char_traits<char16_t>::copy(context.outputPath, path.c_str(), path.size() + 1);
    context.videoSource.Attach(new LPreparedFrames(kClip));
    context.audioSource = LAudioSourceRef(new LToneSource(kClip));
    context.settings.outputType = kOutputMp4;
    context.settings.SetDefaults();
    context.settings.videoCodec = kCodecH264;
    context.settings.audioCodec = kCodecAac;
    context.settings.changeFrameRate = false;
    LSilentProgressSink sink;
    if (ExportToFile(sink, context) != 0) state.SkipWithError("the export failed");
  }
  state.counters["fps"] = benchmark::Counter(kClip.frames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportToFile720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegX264Aac720p(benchmark::State& state) {
  std::string video = "/tmp/export3_bench_frames.yuv", audio = "/tmp/export3_bench_tone.f32";
  WritePreparedClipFiles(kClip, video, audio);
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1280x720 -r 25 -i " + video +
                        " -f f32le -ar 48000 -ac 2 -i " + audio +
                        " -c:v libx264 -crf 23 -c:a aac -b:a 128k /tmp/export3_bench_ffmpeg.mp4";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["fps"] = benchmark::Counter(kClip.frames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegX264Aac720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
