// 1080p H.264 decoded through the platform decoder role (our own MP4
// reader, LMfVideoDecoder over libavcodec, frames delivered as image
// buffers) against `ffmpeg -threads N -i file -f null -` at the same thread
// count. The file (three seconds of 1920 x 1080 at 25 fps) is made once per
// run with ffmpeg; the ffmpeg side is timed around its process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HdH264File.h"
#include "frame/VideoFrame.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfVideoDecoder.h"
#include "media/mp4/Mp4Reader.h"

namespace {

const std::string& HdFile() { return HdH264File(); }

void BM_RoleDecode1080p(benchmark::State& state) {
  const std::string& file = HdFile();
  std::u16string path(file.begin(), file.end());
  SetMfDecoderThreadCount(static_cast<int32_t>(state.range(0)));
  int64_t frames = 0;
  for (auto _ : state) {
    LMp4Reader reader(path.c_str(), kMp4SelectVideo);
    int32_t w = 0, h = 0, an = 1, ad = 1;
    reader.GetPictureSize(&w, &h, &an, &ad);
    LMfVideoDecoder decoder(kVideoCodecH264, w, h, 77, 50, reader.GetCodecPrivateData(),
                            reader.GetCodecPrivateDataSize(), true);
    if (decoder.IsFailed()) std::abort();
    LMediaPacket packet;
    LVideoFrame frame;
    frames = 0;
    while (reader.ReadPacket(packet)) {
      decoder.SendPacket(&packet);
      while (decoder.ReceiveFrame(nullptr, &frame)) ++frames;
    }
    decoder.Drain();
    while (decoder.ReceiveFrame(nullptr, &frame)) ++frames;
  }
  state.counters["frames"] = static_cast<double>(frames);
  SetMfDecoderThreadCount(0);
}
BENCHMARK(BM_RoleDecode1080p)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegNull1080p(benchmark::State& state) {
  const std::string& file = HdFile();
  std::string command = "ffmpeg -nostdin -v error -threads " + std::to_string(state.range(0)) + " -i '" + file +
                        "' -f null -";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) std::abort();
  }
}
BENCHMARK(BM_FfmpegNull1080p)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
