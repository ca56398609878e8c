// Lossless export of a 10-minute 1080p H.264 file trimmed at both ends and
// cut once: the copy path (`WriteLosslessExport` with two copy pieces)
// against `ffmpeg -c copy` of the same two ranges, and the re-encode it
// saves against the copy (the same writer encoding a 10-second gap, the
// rate scaled to the copied length).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "base/threads/ProgressSink.h"
#include "export/lossless/LosslessPieces.h"
#include "export/lossless/LosslessRules.h"
#include "export/lossless/LosslessWriter.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/OutputType.h"
#include "media/components/ComponentStore.h"
#include "media/open/ContainerOpen.h"

namespace {

// Ten seconds of 1080p at 25 fps, key frame every 2 s, repeated 60 times
// by stream copy into one ten-minute file; made once per run.
const std::string& TenMinuteFile() {
  static std::string path;
  if (path.empty()) {
    char folder[] = "/tmp/roduvido-lossless-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    std::string base = folder;
    path = base + "/long.mp4";
    std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=10 -c:v libx264 "
                       "-preset veryfast -g 50 -keyint_min 50 -sc_threshold 0 -bf 0 -pix_fmt yuv420p '" +
                       base + "/ten.mp4' && ffmpeg -nostdin -v error -y -stream_loop 59 -i '" + base +
                       "/ten.mp4' -c copy '" + path + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    std::atexit([] {
      std::string folderPath = path.substr(0, path.rfind('/'));
      std::system(("rm -rf '" + folderPath + "'").c_str());
    });
  }
  return path;
}

// The benchmark's paths are ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The encoder programs of the build tree.
void UseBuildTreePrograms() {
  std::u16string folder = Wide(std::string(RODUVIDO_BUILD_DIR) + "/main");
  SetComponentProgramFolder(folder.c_str());
}

class LQuietProgress : public LProgressSink {
 public:
  bool IsCancelled() override { return false; }
  LWaitResult WaitMs(uint32_t) override { return LWaitResult::kSignalled; }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t) override { return LWaitResult::kTimedOut; }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return LWaitResult::kTimedOut; }
};

LExportSettings Mp4H264() {
  LExportSettings s;
  s.outputType = kOutputMp4;
  s.SetDefaults();
  s.videoCodec = 28;
  s.audioCodec = 86018;
  s.frameRate = 25.0;
  return s;
}

// The kept ranges: 4 s .. 296 s and 306 s .. 594 s (key frames at both).
constexpr int64_t kRanges[2][2] = {{4000, 296000}, {306000, 594000}};
constexpr int64_t kCopiedMs = 292000 + 288000;

void BM_LosslessCopy10Min(benchmark::State& state) {
  const std::string& source = TenMinuteFile();
  InstallComponentStore();
  std::u16string source16 = Wide(source);
  std::string output = source.substr(0, source.rfind('/')) + "/ours.mp4";
  std::u16string output16 = Wide(output);
  for (auto _ : state) {
    LLosslessWriteJob job;
    job.settings = Mp4H264();
    job.outputPath = output16.c_str();
    job.codecKind = kLosslessCodecH264;
    for (const auto& r : kRanges) {
      LLosslessPiece piece;
      piece.isCopy = true;
      std::char_traits<char16_t>::copy(piece.path, source16.c_str(), source16.size() + 1);
      piece.start = r[0];
      piece.end = r[1];
      job.pieces.push_back(piece);
    }
    LQuietProgress progress;
    if (WriteLosslessExport(progress, job) != 0) state.SkipWithError("the copy failed");
  }
  state.counters["copied_s"] = static_cast<double>(kCopiedMs) / 1000.0;
}
BENCHMARK(BM_LosslessCopy10Min)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FfmpegCopySameRanges(benchmark::State& state) {
  const std::string& source = TenMinuteFile();
  std::string folder = source.substr(0, source.rfind('/'));
  std::string command = "ffmpeg -nostdin -v error -y -ss 4 -to 296 -i '" + source + "' -c copy '" + folder +
                        "/a.mp4' && ffmpeg -nostdin -v error -y -ss 306 -to 594 -i '" + source + "' -c copy '" +
                        folder + "/b.mp4' && printf \"file '%s'\\nfile '%s'\\n\" '" + folder + "/a.mp4' '" + folder +
                        "/b.mp4' > '" + folder + "/list.txt' && ffmpeg -nostdin -v error -y -f concat -safe 0 -i '" +
                        folder + "/list.txt' -c copy '" + folder + "/theirs.mp4'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegCopySameRanges)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The re-encoded export: 10 s of the same source rendered and encoded by
// the writer's gap path; times the copied length / 10 s gives the whole.
void BM_ReencodeTenSeconds(benchmark::State& state) {
  const std::string& source = TenMinuteFile();
  InstallComponentStore();
  UseBuildTreePrograms();
  std::u16string source16 = Wide(source);
  std::string output = source.substr(0, source.rfind('/')) + "/encoded.mp4";
  std::u16string output16 = Wide(output);
  for (auto _ : state) {
    LLosslessWriteJob job;
    job.settings = Mp4H264();
    job.outputPath = output16.c_str();
    job.codecKind = kLosslessCodecH264;
    job.profile = 100;
    job.level = 40;
    job.video = OpenContainerVideoSource(source16.c_str(), true);
    // A copy piece of one frame names the source; the gap is the work.
    LLosslessPiece gap;
    gap.start = 4000;
    gap.end = 14000;
    LLosslessPiece copy;
    copy.isCopy = true;
    std::char_traits<char16_t>::copy(copy.path, source16.c_str(), source16.size() + 1);
    copy.start = 14000;
    copy.end = 14040;
    job.pieces = {gap, copy};
    LQuietProgress progress;
    if (WriteLosslessExport(progress, job) != 0) state.SkipWithError("the encode failed");
  }
  state.counters["scale_to_whole"] = static_cast<double>(kCopiedMs) / 10000.0;
}
BENCHMARK(BM_ReencodeTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
