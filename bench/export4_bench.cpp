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

#include "base/WorkerThread.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/settings/OutputType.h"
#include "media/components/ComponentStore.h"
#include "platform/Thread.h"

#include "MovingPicture.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kFrames = 300;
constexpr double kRate = 30.0;
constexpr int32_t kSampleRate = 48000;

const std::vector<LVideoFrame>& Frames() {
  static std::vector<LVideoFrame> frames = [] {
    std::vector<LVideoFrame> v(kFrames);
    for (int32_t i = 0; i < kFrames; ++i)
      FillMovingPicture(&v[i], kWidth, kHeight, i, static_cast<int64_t>(std::llround(i * 1000 / kRate)));
    return v;
  }();
  return frames;
}

float Tone(int64_t i) { return 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / kSampleRate)); }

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

void BM_QueuedExport1080p(benchmark::State& state) {
  std::string folder = std::string(RODUVIDO_BUILD_DIR) + "/main";
  std::u16string wide(folder.begin(), folder.end());
  SetComponentProgramFolder(wide.c_str());
  Frames();
  LNoticeMailbox mailbox;
  LExportList list;
  LExportQueue queue(&mailbox);
  for (auto _ : state) {
    LExportJobInput input;
    input.video = LFrameSourcePtr(new LPreparedFrames);
    input.audio = LAudioSourceRef(new LToneSource);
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
    if (worker->LastResult() != 0) state.SkipWithError("the export failed");
    list.Remove(id);
    mailbox.DestroyAll();
  }
  state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueuedExport1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegX264Aac1080p(benchmark::State& state) {
  std::string video = "/tmp/export4_bench_frames.yuv", audio = "/tmp/export4_bench_tone.f32";
  FILE* f = fopen(video.c_str(), "wb");
  for (const LVideoFrame& frame : Frames()) {
    LImageBuffer& m = const_cast<LImageBuffer&>(frame.buffer);
    for (int32_t r = 0; r < kHeight; ++r) fwrite(m.GetBits() + r * m.stride0, 1, kWidth, f);
    for (int32_t r = 0; r < kHeight / 2; ++r) fwrite(m.GetPlane1Bits() + r * m.stride1, 1, kWidth / 2, f);
    for (int32_t r = 0; r < kHeight / 2; ++r) fwrite(m.GetPlane2Bits() + r * m.stride2, 1, kWidth / 2, f);
  }
  fclose(f);
  f = fopen(audio.c_str(), "wb");
  int64_t samples = static_cast<int64_t>(kFrames / kRate * kSampleRate);
  for (int64_t i = 0; i < samples; ++i) {
    float pair[2] = {Tone(i), Tone(i)};
    fwrite(pair, sizeof pair, 1, f);
  }
  fclose(f);
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 -i " + video +
                        " -f f32le -ar 48000 -ac 2 -i " + audio +
                        " -c:v libx264 -preset medium -crf 23 -c:a aac -b:a 192k /tmp/export4_bench_ffmpeg.mp4";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegX264Aac1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
