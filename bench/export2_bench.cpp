// The encoder-program road against FFmpeg's own: 1080p frames encoded by
// the H.264 encoder program through shared memory versus ffmpeg's libx264
// at the same rate factor, and the own MP4 writer's multiplexing versus
// "ffmpeg -c copy -f mp4" on the same packets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/components/ComponentStore.h"
#include "export/encoders/ProcessVideoEncoder.h"
#include "export/mp4/Mp4Writer.h"
#include "export/settings/OutputType.h"
#include "frame/VideoFrame.h"

#include "MovingPicture.h"

namespace {

// Times encoding and MP4 multiplexing in pairs, the own road beside an ffmpeg command. The encoder
// pair starts from the same generated pictures, held in memory for one side and written to a raw
// file for the other. The multiplexer pair rests on packets encoded once per process: WriteOurMux
// turns them into a file, which is also the input of the ffmpeg copy. Pictures, raw file and
// packets are made before the timed loops. The raw-video command repeats size and rate as text, so
// these constants can't change alone.
constexpr int32_t kWidth = 1920, kHeight = 1080, kFrames = 60;

void Fill(LVideoFrame* frame, int32_t index) {
  FillMovingPicture(frame, kWidth, kHeight, index, index * 1000 / 30);
}

// The static path doubles as the mark that the file is written, so later calls return at once.
// Rows go out one by one because a stride may exceed the row width, while raw yuv420p has no
// padding; a frame takes 1920 * 1080 * 3 / 2 = 3,110,400 bytes.
std::string RawFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = "/tmp/export2_bench_frames.yuv";
  FILE* f = fopen(path.c_str(), "wb");
  for (int32_t i = 0; i < kFrames; ++i) {
    LVideoFrame frame;
    Fill(&frame, i);
    LImageBuffer& b = frame.buffer;
    for (int32_t r = 0; r < kHeight; ++r) fwrite(b.GetBits() + r * b.stride0, 1, kWidth, f);
    for (int32_t r = 0; r < kHeight / 2; ++r) fwrite(b.GetPlane1Bits() + r * b.stride1, 1, kWidth / 2, f);
    for (int32_t r = 0; r < kHeight / 2; ++r) fwrite(b.GetPlane2Bits() + r * b.stride2, 1, kWidth / 2, f);
  }
  fclose(f);
  return path;
}

void ProgramsBesideBuild() {
  // The bench runs from the build tree: the programs are in its main folder.
  std::string folder = std::string(RODUVIDO_BUILD_DIR) + "/main";
  std::u16string wide(folder.begin(), folder.end());
  SetComponentProgramFolder(wide.c_str());
}

void BM_EncoderProgram1080p(benchmark::State& state) {
  ProgramsBesideBuild();
  std::vector<LVideoFrame> frames(kFrames);
  for (int32_t i = 0; i < kFrames; ++i) Fill(&frames[i], i);
  for (auto _ : state) {
    LVideoEncoderQuality quality;
    quality.quality = 3;  // rate factor 23
    LX264Options options;
    options.globalHeader = true;
    // Made inside the loop, so starting the encoder program counts, as starting ffmpeg does on the
    // other side.
    LX264Encoder encoder(LImageFormat(kPixelI420, kWidth, kHeight), quality, options);
    if (encoder.Failed()) {
      state.SkipWithError("the encoder program did not start");
      return;
    }
    LStreamPacket packet;
    int64_t bytes = 0;
    for (LVideoFrame& frame : frames) {
      // One frame in may yield no packet or several, since an encoder can hold frames back; hence
      // the inner loop, and one more after Drain for the rest.
      encoder.EncodeFrame(frame);
      while (encoder.ReceivePacket(&packet)) bytes += packet.size;
    }
    encoder.Drain();
    while (encoder.ReceivePacket(&packet)) bytes += packet.size;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}
// Wall time is used because the encoding runs in another process, whose work this one's CPU time
// would not show.
BENCHMARK(BM_EncoderProgram1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegLibx264_1080p(benchmark::State& state) {
  std::string raw = RawFile();
  std::string command = "ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 -i " + raw +
                        " -c:v libx264 -crf 23 -f null - ";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegLibx264_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Packets of a 1080p stream, made once by the encoder program.
struct LPackets {
  std::vector<std::string> data;
  // Each entry's data pointer refers to the string of the same index in data, so the two lists
  // must stay in step.
  std::vector<LStreamPacket> packets;
  std::vector<uint8_t> sets;
};

const LPackets& Packets() {
  static LPackets p;
  if (!p.packets.empty()) return p;
  ProgramsBesideBuild();
  LVideoEncoderQuality quality;
  LX264Options options;
  options.globalHeader = true;
  LX264Encoder encoder(LImageFormat(kPixelI420, kWidth, kHeight), quality, options);
  uint32_t length = 0;
  const uint8_t* sets = encoder.CodecPrivate(&length);
  p.sets.assign(sets, sets + length);
  LStreamPacket packet;
  auto keep = [&] {
    while (encoder.ReceivePacket(&packet)) {
      p.data.emplace_back(reinterpret_cast<const char*>(packet.data), static_cast<size_t>(packet.size));
      p.packets.push_back(packet);
    }
  };
  for (int32_t round = 0; round < 10; ++round)
    for (int32_t i = 0; i < kFrames; ++i) {
      LVideoFrame frame;
      Fill(&frame, i);
      // The pictures repeat each round but time runs on: round 1, frame 0 gets 60 * 1000 / 30 =
      // 2000 ms.
      frame.time = (round * kFrames + i) * 1000 / 30;
      encoder.EncodeFrame(frame);
      keep();
    }
  encoder.Drain();
  keep();
  // Pointers are set only after the last append, because a growing vector moves its strings, and
  // short strings hold their bytes inside themselves.
  for (size_t i = 0; i < p.packets.size(); ++i) {
    p.packets[i].data = reinterpret_cast<const uint8_t*>(p.data[i].data());
  }
  return p;
}

void WriteOurMux() {
  const LPackets& p = Packets();
  LExportSettings settings;
  settings.outputType = kOutputMp4;
  settings.SetDefaults();
  settings.videoCodec = kCodecH264;
  settings.audioCodec = kCodecAac;
  {
    remove("/tmp/export2_bench_mux.mp4");
    LFileOutput output;
    output.Open(u"/tmp/export2_bench_mux.mp4");
    {
      // The inner block destroys the writer before Commit is called on the output it writes to.
      LMp4Writer writer(settings, &output);
      writer.Mp4AddVideoTrack(kWidth, kHeight, 30);
      writer.SetVideoCodecPrivate(p.sets.data(), static_cast<uint32_t>(p.sets.size()));
      writer.Begin();
      for (const LStreamPacket& packet : p.packets) writer.WritePacket(packet, 0);
    }
    output.Commit();
  }
}

void BM_Mp4WriterMux(benchmark::State& state) {
  // Fills the packet store first, so the encoding is not charged to the first pass.
  Packets();
  for (auto _ : state) WriteOurMux();
}
BENCHMARK(BM_Mp4WriterMux)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegCopyMux(benchmark::State& state) {
  // The reference gets our own file as input and copies its packets.
  WriteOurMux();
  for (auto _ : state) {
    if (system("ffmpeg -v error -y -i /tmp/export2_bench_mux.mp4 -c copy -f mp4 /tmp/export2_bench_copy.mp4") != 0)
      state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_FfmpegCopyMux)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
