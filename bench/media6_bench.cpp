// The FFmpeg reader's delivery of 1080p H.264 (every frame handed out as an
// image buffer holding its picture) against `ffmpeg -f null`, and its
// frame-exact seek against `ffmpeg -ss` decoding one frame. The file (three
// seconds of 1920 x 1080 at 25 fps) is made once per run with ffmpeg; the
// ffmpeg side is timed around its process, ours includes opening the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HdH264File.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegMediaReader.h"

namespace {

const std::string& HdFile() {
  static bool loaded = [] {
    InstallComponentStore();
    return EnsureFfmpegLoaded();
  }();
  if (!loaded) std::abort();
  return HdH264File();
}

LFFmpegMediaReader* OpenHd() {
  const std::string& file = HdFile();
  std::u16string path(file.begin(), file.end());
  auto* reader = new LFFmpegMediaReader();
  if (!reader->Open(path.c_str()) || !reader->OpenVideo()) std::abort();
  return reader;
}

void BM_ReaderDelivery1080p(benchmark::State& state) {
  HdFile();  // made before the timing
  int64_t frames = 0;
  for (auto _ : state) {
    LFFmpegMediaReader* reader = OpenHd();
    LVideoFrame frame;
    frames = 0;
    while (reader->ReadVideoFrame(frame)) ++frames;
    frame.Reset();
    reader->Release();
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_ReaderDelivery1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegNull1080p(benchmark::State& state) {
  std::string command = "ffmpeg -nostdin -v error -i '" + HdFile() + "' -f null -";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) std::abort();
}
BENCHMARK(BM_FfmpegNull1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// A seek to 1.96 s: decoding from the key frame at 0 up to the frame shown.
void BM_ReaderAccurateSeek(benchmark::State& state) {
  HdFile();
  for (auto _ : state) {
    LFFmpegMediaReader* reader = OpenHd();
    LVideoFrame frame;
    if (!reader->Seek(1960) || !reader->ReadVideoFrame(frame)) std::abort();
    frame.Reset();
    reader->Release();
  }
}
BENCHMARK(BM_ReaderAccurateSeek)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegAccurateSeek(benchmark::State& state) {
  std::string command = "ffmpeg -nostdin -v error -ss 1.96 -i '" + HdFile() + "' -frames:v 1 -f null -";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) std::abort();
}
BENCHMARK(BM_FfmpegAccurateSeek)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
