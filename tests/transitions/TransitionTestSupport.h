// Test helpers of the transitions: small images of one colour or a pattern,
// pixel access, a scratch user data folder, and a clip source whose frames
// carry their index.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"

inline void MakeImage(LImageBuffer& image, int32_t format, int32_t w, int32_t h) {
  image.Allocate(LImageFormat(format, w, h));
  ASSERT_TRUE(image.IsValid());
}

// Every pixel of a packed image set to the same bytes.
inline void MakeSolid(LImageBuffer& image, int32_t format, int32_t w, int32_t h, std::initializer_list<uint8_t> px) {
  MakeImage(image, format, w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = image.GetBits() + y * image.stride0;
    for (int32_t x = 0; x < w; ++x) std::memcpy(row + x * px.size(), px.begin(), px.size());
  }
}

// A BGRA32 pattern that differs per pixel and per seed.
inline void MakePattern(LImageBuffer& image, int32_t w, int32_t h, uint32_t seed) {
  MakeImage(image, kPixelBgra32, w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = image.GetBits() + y * image.stride0;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t v = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u) ^ (seed * 97u);
      row[4 * x] = static_cast<uint8_t>(v);
      row[4 * x + 1] = static_cast<uint8_t>(v >> 8);
      row[4 * x + 2] = static_cast<uint8_t>(v >> 16);
      row[4 * x + 3] = static_cast<uint8_t>(200 + seed);
    }
  }
}

inline const uint8_t* PixelAt(const LImageBuffer& image, int32_t x, int32_t y, int bytes) {
  return ImagePlane(image, 0) + y * image.stride0 + x * bytes;
}

inline uint32_t Word32(const LImageBuffer& image, int32_t x, int32_t y) {
  uint32_t w;
  std::memcpy(&w, PixelAt(image, x, y, 4), 4);
  return w;
}

// True when the two packed images hold the same pixels.
inline bool SamePixels(const LImageBuffer& a, const LImageBuffer& b) {
  if (a.format != b.format || a.width != b.width || a.height != b.height) return false;
  const uint64_t n = PackedRowBytes(a.format, a.width);
  for (int32_t y = 0; y < a.height; ++y) {
    if (std::memcmp(ImagePlane(a, 0) + y * a.stride0, ImagePlane(b, 0) + y * b.stride0, n) != 0) return false;
  }
  return true;
}

// Clip A solid blue, clip B solid green and an output, all w x h BGRA32;
// IsA and IsB tell which clip a pixel of a drawing shows.
struct SolidFrames {
  LImageBuffer a, b, out;
  SolidFrames(int32_t w, int32_t h) {
    MakeSolid(a, kPixelBgra32, w, h, {200, 10, 10, 255});
    MakeSolid(b, kPixelBgra32, w, h, {10, 200, 10, 255});
    MakeImage(out, kPixelBgra32, w, h);
  }
};

inline bool IsA(const LImageBuffer& f, int32_t x, int32_t y) {
  return PixelAt(f, x, y, 4)[0] > 150 && PixelAt(f, x, y, 4)[1] < 60;
}
inline bool IsB(const LImageBuffer& f, int32_t x, int32_t y) {
  return PixelAt(f, x, y, 4)[1] > 150 && PixelAt(f, x, y, 4)[0] < 60;
}

// The user data folder inside a scratch folder for the test's life.
class ScratchUserData {
 public:
  ScratchUserData() : env_("XDG_DATA_HOME", folder_.Native()) {}
  std::string MaskFile(const std::string& name) const {
    return folder_.Native("QVX Software/Roduvido/TransitionMasks/" + name);
  }

 private:
  ScratchFolder folder_;
  ScopedEnv env_;
};

// A clip of BGRA32 8 x 4 frames every 1000 / rate ms for a length; byte 0
// of every pixel holds the frame index. Counts its reads.
class LIndexedClipSource : public LFrameSource {
 public:
  LIndexedClipSource(double rate, int64_t lengthMs) : rate_(rate) {
    format.image = LImageFormat(kPixelBgra32, 8, 4);
    format.frameRate = rate;
    length = lengthMs;
  }
  int64_t TimeOf(int32_t i) const { return static_cast<int64_t>(i * 1000.0 / rate_ + 0.5); }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (TimeOf(index_) >= length) return false;
    ++reads;
    frame.buffer.Allocate(format.image);
    std::memset(frame.buffer.GetBits(), index_ & 0xFF, frame.buffer.GetDataSize());
    frame.time = TimeOf(index_++);
    return true;
  }
  bool Seek(int64_t t) override {
    index_ = 0;
    while (TimeOf(index_ + 1) <= t) ++index_;
    return true;
  }
  bool Query(uint32_t code, void* data, uint64_t) override {
    if (code == kQueryCanPeekTime) return true;
    if (code == kQueryNextFrameTime) {
      auto* q = static_cast<LFrameQuery*>(data);
      q->nextTime = TimeOf(index_) < length ? TimeOf(index_) : length;
      return true;
    }
    return false;
  }
  int32_t reads = 0;

 private:
  double rate_;
  int32_t index_ = 0;
};
