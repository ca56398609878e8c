// Shared pieces of the encoder and container tests: the encoder programs of
// the build tree, test pictures and tones, and ffmpeg as the decoding judge.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utf.h"
#include "media/components/ComponentStore.h"
#include "frame/VideoFrame.h"

// Points the program look-up at the build tree for the test's life.
class EncoderProgramsHere {
 public:
  EncoderProgramsHere() { SetComponentProgramFolder(U16(RODUVIDO_ENCODER_PROGRAMS).c_str()); }
  explicit EncoderProgramsHere(const std::string& folder) { SetComponentProgramFolder(U16(folder).c_str()); }
  ~EncoderProgramsHere() { SetComponentProgramFolder(nullptr); }
};

// An I420 picture with a moving gradient, so every frame differs.
inline void MakeTestFrame(LVideoFrame* frame, int32_t width, int32_t height, int64_t timeMs, int32_t index) {
  LImageFormat format(kPixelI420, width, height);
  frame->Prepare(format, timeMs, true);
  LImageBuffer& b = frame->buffer;
  uint8_t* y = b.GetBits();
  uint8_t* u = b.GetPlane1Bits();
  uint8_t* v = b.GetPlane2Bits();
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) y[r * b.stride0 + c] = static_cast<uint8_t>(16 + ((r + c + 4 * index) & 127));
  for (int32_t r = 0; r < height / 2; ++r)
    for (int32_t c = 0; c < width / 2; ++c) {
      u[r * b.stride1 + c] = static_cast<uint8_t>(96 + (c & 63));
      v[r * b.stride2 + c] = static_cast<uint8_t>(160 - (r & 63));
    }
}

// frames of an interleaved stereo sine at 440 Hz, amplitude 0.5.
inline std::vector<float> MakeSine(int32_t rate, int32_t channels, int64_t frames, int64_t first = 0) {
  std::vector<float> out(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int32_t c = 0; c < channels; ++c)
      out[static_cast<size_t>(i * channels + c)] =
          0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(first + i) / rate));
  return out;
}

// The command's standard output and standard error.
inline std::string RunShell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "<popen failed>";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The first channel of the first audio stream, decoded by ffmpeg.
inline std::vector<float> DecodeAudio(const std::string& file, int32_t rate) {
  std::string raw = file + ".f32";
  RunShell("ffmpeg -v error -y -i '" + file + "' -map 0:a:0 -af 'pan=mono|c0=c0' -ar " + std::to_string(rate) +
           " -f f32le '" + raw + "'");
  std::vector<float> out;
  FILE* f = fopen(raw.c_str(), "rb");
  if (!f) return out;
  float buffer[4096];
  size_t n;
  while ((n = fread(buffer, sizeof(float), 4096, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  fclose(f);
  remove(raw.c_str());
  return out;
}

// The signal-to-noise ratio (dB) of the decoded samples against the
// reference at the encoder delay (up to 4096 samples) that fits a window
// best, measured away from the edges.
inline double BestSnr(const std::vector<float>& decoded, const std::vector<float>& reference) {
  auto snr = [&](size_t lag, size_t from, size_t to) {
    double signal = 0, noise = 0;
    for (size_t i = from; i < to && i < reference.size() && i + lag < decoded.size(); ++i) {
      double d = decoded[i + lag] - reference[i];
      signal += reference[i] * reference[i];
      noise += d * d;
    }
    return signal > 0 && noise > 0 ? 10 * std::log10(signal / noise) : -1000.0;
  };
  size_t bestLag = 0;
  double best = -1000;
  for (size_t lag = 0; lag <= 4096; ++lag) {
    double v = snr(lag, 4096, 4096 + 2400);
    if (v > best) {
      best = v;
      bestLag = lag;
    }
  }
  return snr(bestLag, 4096, reference.size() - 4096);
}
