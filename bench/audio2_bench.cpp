// Sample-rate conversion, the limiter and the FFT against their references:
// - ten minutes of 44.1 kHz stereo WAV resampled to 48 kHz (read, converted,
//   floats written to /dev/null) by LResampleEffect and by
//   `sox x.wav -t f32 - rate 48000`;
// - the limiter's pass-through (a minute of stereo never above the limit)
//   against a stage that only memcpys the stream through a block, and
//   against reading the stream straight;
// - a forward transform of 2048 points by LFft and by FFTW (single
//   precision, split real and imaginary arrays, planned with FFTW_MEASURE).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fftw3.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TenMinuteWav.h"
#include "audio/AlignedFloatPair.h"
#include "audio/Fft.h"
#include "audio/LimiterSource.h"
#include "audio/ResampleSource.h"
#include "audio/WavReader.h"

namespace {

void BM_ResampleTo48k(benchmark::State& state) {
  const std::u16string path = BenchWide(TenMinuteWav());
  int sinkFd = open("/dev/null", O_WRONLY);
  std::vector<float> block(2 * 8192);
  int64_t produced = 0;
  for (auto _ : state) {
    LAudioSourceRef wav, stream;
    OpenWavFileSource(&wav, path.c_str());
    LResampleEffect effect;
    effect.targetRate = 48000;
    effect.CreateProcessor(&stream, wav);
    const int64_t length = stream->GetLength();
    for (int64_t done = 0; done < length; done += 8192) {
      int64_t n = std::min<int64_t>(8192, length - done);
      stream->Read(block.data(), n);
      if (write(sinkFd, block.data(), static_cast<size_t>(n) * 2 * sizeof(float)) < 0) std::abort();
    }
    produced = length;
  }
  close(sinkFd);
  state.counters["frames"] = static_cast<double>(produced);
}
BENCHMARK(BM_ResampleTo48k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxRateTo48k(benchmark::State& state) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) {
    state.SkipWithError("sox is not installed (scripts/packages.txt)");
    return;
  }
  const std::string command = "sox '" + TenMinuteWav() + "' -t f32 - rate 48000 > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
  }
}
BENCHMARK(BM_SoxRateTo48k)->Unit(benchmark::kMillisecond)->UseRealTime();

// A minute of stereo below the limit in memory; Read copies from it.
class LMemoryStream : public LAudioSource {
 public:
  LMemoryStream() : samples(static_cast<size_t>(2 * kFrames)) {
    sampleRate = 44100;
    channels = 2;
    uint32_t seed = 5;
    for (float& s : samples) {
      seed = seed * 1664525u + 1013904223u;
      s = 0.9f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
  }
  void Read(float* buffer, int64_t frames) override {
    int64_t n = std::max<int64_t>(0, std::min(frames, kFrames - position));
    std::memcpy(buffer, samples.data() + 2 * position, static_cast<size_t>(n) * 2 * sizeof(float));
    if (n < frames) std::memset(buffer + 2 * n, 0, static_cast<size_t>(frames - n) * 2 * sizeof(float));
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return kFrames; }
  void Seek(int64_t frame) override { position = frame; }

  static constexpr int64_t kFrames = 44100 * 60;
  std::vector<float> samples;
  int64_t position = 0;
};

// What a stage that holds audio back does at the least: read the stream
// block by block (1260 frames, the limiter's block at 44.1 kHz) and memcpy
// each block to the output.
class LCopyStage : public LAudioSource {
 public:
  explicit LCopyStage(LAudioSource* source) : source(source), block(2 * kBlock) { channels = 2; }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t done = 0; done < frames;) {
      if (used == kBlock) {
        source->Read(block.data(), kBlock);
        used = 0;
      }
      int64_t n = std::min(frames - done, kBlock - used);
      std::memcpy(buffer + 2 * done, block.data() + 2 * used, static_cast<size_t>(n) * 2 * sizeof(float));
      used += n;
      done += n;
    }
  }
  int64_t GetPosition() override { return source->GetPosition(); }
  int64_t GetLength() override { return source->GetLength(); }
  void Seek(int64_t frame) override {
    source->Seek(frame);
    used = kBlock;
  }
  static constexpr int64_t kBlock = 1260;
  LAudioSource* source;
  std::vector<float> block;
  int64_t used = kBlock;
};

void ReadMinute(LAudioSource* stream, benchmark::State& state) {
  std::vector<float> out(2 * 8192);
  for (auto _ : state) {
    stream->Seek(0);
    for (int64_t done = 0; done < LMemoryStream::kFrames; done += 8192) stream->Read(out.data(), 8192);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * LMemoryStream::kFrames * 2 * 4);
}

void BM_LimiterPassThrough(benchmark::State& state) {
  LAudioSourceRef source(new LMemoryStream), limited;
  LLimiterEffect effect;
  effect.CreateProcessor(&limited, source);
  ReadMinute(limited.get(), state);
}
BENCHMARK(BM_LimiterPassThrough)->Unit(benchmark::kMillisecond);

void BM_MemcpyStage(benchmark::State& state) {
  LAudioSourceRef source(new LMemoryStream);
  LCopyStage stage(source.get());
  ReadMinute(&stage, state);
}
BENCHMARK(BM_MemcpyStage)->Unit(benchmark::kMillisecond);

void BM_MemcpyStream(benchmark::State& state) {
  LAudioSourceRef source(new LMemoryStream);
  ReadMinute(source.get(), state);
}
BENCHMARK(BM_MemcpyStream)->Unit(benchmark::kMillisecond);

void FillFrame(float* re, float* im, int n) {
  for (int i = 0; i < n; ++i) {
    re[i] = std::sin(0.37f * static_cast<float>(i));
    im[i] = 0.0f;
  }
}

void BM_Fft2048(benchmark::State& state) {
  LFft fft(11);
  LAlignedFloatPair frame(2048);
  FillFrame(frame.real, frame.imaginary, 2048);
  for (auto _ : state) {
    fft.Forward(frame.real, frame.imaginary);
    benchmark::DoNotOptimize(frame.real);
  }
}
BENCHMARK(BM_Fft2048)->Unit(benchmark::kMicrosecond);

void BM_Fftw2048(benchmark::State& state) {
  float* re = fftwf_alloc_real(2048);
  float* im = fftwf_alloc_real(2048);
  fftwf_iodim dims = {2048, 1, 1};
  // Split arrays, as LFft holds them; in this order the split interface
  // runs the forward transform.
  fftwf_plan plan = fftwf_plan_guru_split_dft(1, &dims, 0, nullptr, re, im, re, im, FFTW_MEASURE);
  FillFrame(re, im, 2048);
  for (auto _ : state) {
    fftwf_execute_split_dft(plan, re, im, re, im);
    benchmark::DoNotOptimize(re);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(re);
  fftwf_free(im);
}
BENCHMARK(BM_Fftw2048)->Unit(benchmark::kMicrosecond);

// FFTW's favourite layout (interleaved complex), for information.
void BM_Fftw2048Interleaved(benchmark::State& state) {
  fftwf_complex* data = fftwf_alloc_complex(2048);
  fftwf_plan plan = fftwf_plan_dft_1d(2048, data, data, FFTW_FORWARD, FFTW_MEASURE);
  for (int i = 0; i < 2048; ++i) {
    data[i][0] = std::sin(0.37f * static_cast<float>(i));
    data[i][1] = 0.0f;
  }
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(data);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}
BENCHMARK(BM_Fftw2048Interleaved)->Unit(benchmark::kMicrosecond);

}  // namespace
