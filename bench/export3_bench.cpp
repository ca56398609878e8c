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

#include "base/SilentProgressSink.h"
#include "export/front/FileExport.h"
#include "export/settings/OutputType.h"
#include "media/components/ComponentStore.h"

#include "MovingPicture.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720, kFrames = 125;
constexpr double kRate = 25.0;
constexpr int32_t kSampleRate = 48000;

void Fill(LVideoFrame* frame, int32_t index) {
  FillMovingPicture(frame, kWidth, kHeight, index, static_cast<int64_t>(index * 1000 / kRate));
}

const std::vector<LVideoFrame>& Frames() {
  static std::vector<LVideoFrame> frames = [] {
    std::vector<LVideoFrame> v(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) Fill(&v[i], i);
    return v;
  }();
  return frames;
}

float Tone(int64_t i) { return 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / kSampleRate)); }

// The prepared frames in order, already in the writer's format.
class LPreparedFrames : public LFrameSource {
 public:
  LPreparedFrames() {
    format.image = Frames()[0].buffer;
    format.frameRate = kRate;
    length = static_cast<int64_t>(kFrames * 1000 / kRate);
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next_ >= kFrames) return false;
    return frame.CopyFrom(Frames()[next_++]);
  }
  bool Seek(int64_t) override { return true; }

 private:
  int32_t next_ = 0;
};

class LToneSource : public LAudioSource {
 public:
  LToneSource() {
    sampleRate = kSampleRate;
    channels = 2;
    peakBound = 0.5f;
  }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i) buffer[2 * i] = buffer[2 * i + 1] = Tone(position_ + i);
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return static_cast<int64_t>(kFrames / kRate * kSampleRate); }

 private:
  int64_t position_ = 0;
};

void BM_ExportToFile720p(benchmark::State& state) {
  std::string folder = std::string(RODUVIDO_BUILD_DIR) + "/main";
  std::u16string wide(folder.begin(), folder.end());
  SetComponentProgramFolder(wide.c_str());
  Frames();
  for (auto _ : state) {
    LExportContext context;
    std::u16string path = u"/tmp/export3_bench.mp4";
    std::char_traits<char16_t>::copy(context.outputPath, path.c_str(), path.size() + 1);
    context.videoSource.Attach(new LPreparedFrames);
    context.audioSource = LAudioSourceRef(new LToneSource);
    context.settings.outputType = kOutputMp4;
    context.settings.SetDefaults();
    context.settings.videoCodec = kCodecH264;
    context.settings.audioCodec = kCodecAac;
    context.settings.changeFrameRate = false;
    LSilentProgressSink sink;
    if (ExportToFile(sink, context) != 0) state.SkipWithError("the export failed");
  }
  state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportToFile720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegX264Aac720p(benchmark::State& state) {
  std::string video = "/tmp/export3_bench_frames.yuv", audio = "/tmp/export3_bench_tone.f32";
  FILE* f = fopen(video.c_str(), "wb");
  for (const LVideoFrame& frame : Frames()) {
    const LImageBuffer& b = frame.buffer;
    LImageBuffer& m = const_cast<LImageBuffer&>(b);
    for (int32_t r = 0; r < kHeight; ++r) fwrite(m.GetBits() + r * b.stride0, 1, kWidth, f);
    for (int32_t r = 0; r < kHeight / 2; ++r) fwrite(m.GetPlane1Bits() + r * b.stride1, 1, kWidth / 2, f);
    for (int32_t r = 0; r < kHeight / 2; ++r) fwrite(m.GetPlane2Bits() + r * b.stride2, 1, kWidth / 2, f);
  }
  fclose(f);
  f = fopen(audio.c_str(), "wb");
  int64_t samples = static_cast<int64_t>(kFrames / kRate * kSampleRate);
  for (int64_t i = 0; i < samples; ++i) {
    float pair[2] = {Tone(i), Tone(i)};
    fwrite(pair, sizeof pair, 1, f);
  }
  fclose(f);
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1280x720 -r 25 -i " + video +
                        " -f f32le -ar 48000 -ac 2 -i " + audio +
                        " -c:v libx264 -crf 23 -c:a aac -b:a 128k /tmp/export3_bench_ffmpeg.mp4";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegX264Aac720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
