// Test helpers of the render nodes: a source of one picture at scripted
// times, a sink that can cancel, BGRA fixtures, PSNR, and FFmpeg as judge.
#pragma once

#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"

class CancelSink : public LSilentProgressSink {
 public:
  bool cancelled = false;
  bool IsCancelled() override { return cancelled; }
};

// BGRA32 rows of w x h pixels, tightly packed.
using Pixels = std::vector<uint8_t>;

// A smooth opaque pattern with detail, different per channel.
inline Pixels PatternPixels(int32_t w, int32_t h) {
  Pixels p(static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
      q[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      q[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      q[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) ? 220 : 30);
      q[3] = 255;
    }
  return p;
}

inline void FillBuffer(LImageBuffer& image, int32_t w, int32_t h, const Pixels& pixels) {
  image.Reset();
  image.Allocate(LImageFormat(kPixelBgra32, w, h));
  ASSERT_TRUE(image.IsValid());
  uint8_t* bits = image.GetBits();
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(bits + y * image.stride0, &pixels[static_cast<size_t>(y) * w * 4], static_cast<size_t>(w) * 4);
}

inline Pixels ReadPixels(LImageBuffer& image) {
  Pixels p(static_cast<size_t>(image.width) * image.height * 4);
  const uint8_t* bits = image.GetBits();
  if (!bits || image.format != kPixelBgra32) return {};
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(&p[static_cast<size_t>(y) * image.width * 4], bits + y * image.stride0,
                static_cast<size_t>(image.width) * 4);
  return p;
}

// Delivers one BGRA picture (or its conversion to another format) at the
// given times; counts reads.
class PictureSource : public LFrameSource {
 public:
  PictureSource(int32_t w, int32_t h, Pixels pixels, std::vector<int64_t> times, int64_t lengthMs,
                int32_t pixelFormat = kPixelBgra32)
      : w_(w), h_(h), pixels_(std::move(pixels)), times_(std::move(times)), pixelFormat_(pixelFormat) {
    format.image.Set(pixelFormat, w, h);
    format.frameRate = 25.0;
    length = lengthMs;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    ++reads;
    if (next_ >= times_.size()) return false;
    LImageBuffer bgra;
    FillBuffer(bgra, w_, h_, pixels_);
    frame.buffer.Reset();
    if (pixelFormat_ == kPixelBgra32) {
      frame.buffer.MoveFrom(bgra);
    } else {
      frame.buffer.Allocate(LImageFormat(pixelFormat_, w_, h_));
      if (!frame.buffer.ConvertFrom(bgra)) return false;
    }
    frame.time = times_[next_++];
    return true;
  }
  bool Seek(int64_t timeMs) override {
    next_ = 0;
    while (next_ < times_.size() && times_[next_] < timeMs) ++next_;
    return true;
  }
  int reads = 0;

 private:
  int32_t w_, h_;
  Pixels pixels_;
  std::vector<int64_t> times_;
  size_t next_ = 0;
  int32_t pixelFormat_;
};

// PSNR of the colour channels over the pixels where both alphas are at
// least minAlpha (255 when none of them differ).
inline double Psnr(const Pixels& a, const Pixels& b, int minAlpha = 255) {
  double se = 0;
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    if (a[i + 3] < minAlpha || b[i + 3] < minAlpha) continue;
    for (int c = 0; c < 3; ++c) {
      double d = double(a[i + c]) - double(b[i + c]);
      se += d * d;
      ++n;
    }
  }
  if (n == 0) return 0;
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (se / n));
}

// The picture through an FFmpeg filter graph, as BGRA rows ("" on failure,
// with the messages in *messages).
inline Pixels RunFfmpegFilter(const Pixels& input, int32_t w, int32_t h, const std::string& filter,
                              std::string* messages) {
  ScratchFolder folder;
  WriteBytes(folder.Native("in.bgra"), std::string(input.begin(), input.end()));
  std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(w) + "x" +
                        std::to_string(h) + " -i '" + folder.Native("in.bgra") + "' -vf \"" + filter +
                        "\" -f rawvideo -pix_fmt bgra '" + folder.Native("out.bgra") + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) messages->append(buffer, n);
  if (pclose(pipe) != 0) return {};
  std::string out = ReadBytes(folder.Native("out.bgra"));
  return Pixels(out.begin(), out.end());
}
