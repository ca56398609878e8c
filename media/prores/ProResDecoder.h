// LProResDecoder: ProRes video (422 and 4444, with or without alpha)
// decoded by the system itself: frame and picture headers, slices of
// entropy-coded DCT coefficients, the integer inverse transform into 10-bit
// planes, alpha runs, then a BGRA frame. Every size read from the stream is
// checked against the data and the pixel budget, and every write stays
// inside its slice and the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/VideoFrame.h"
#include "media/decoders/VideoDecoder.h"

// The quantiser scale of a slice's quantiser index.
int32_t ProResQuantScale(int32_t index);
// Slices in a row of macroblock columns at a log2 slice width.
int32_t ProResSlicesPerRow(int32_t macroblockColumns, int32_t log2SliceWidth);

class LProResDecoder final : public LVideoDecoder {
 public:
  LProResDecoder() = default;
  bool SendPacket(LMediaPacket* packet) override;
  void Drain() override {}
  void Flush() override;
  bool ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) override;
  int32_t OutputPixelFormat() const { return 0; }
  bool IsFailed() const { return false; }

  // The planes of the last decoded frame (10-bit samples): 0 luma, 1 Cb,
  // 2 Cr, 3 alpha; chroma planes are half as wide for 4:2:2.
  const std::vector<uint16_t>& Plane(int i) const { return planes_[i]; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Is444() const { return is444_; }
  bool HasAlpha() const { return alpha_; }
  int32_t InterlaceMode() const { return interlace_; }
  bool HadError() const { return error_; }

 private:
  bool DecodeFrame(const uint8_t* data, uint64_t size);
  bool DecodePicture(const uint8_t* data, uint64_t size, int field);
  bool DecodeSlice(const uint8_t* data, uint64_t size, int32_t mbX, int32_t mbY, int32_t mbCount, int field);
  void ToBgra();

  int32_t width_ = 0, height_ = 0;
  bool is444_ = false;
  bool alpha_ = false;
  bool bt709_ = true;
  int32_t alphaBits_ = 0;
  int32_t interlace_ = 0;
  uint8_t lumaMatrix_[64];
  uint8_t chromaMatrix_[64];
  std::vector<uint16_t> planes_[4];
  int32_t allocWidth_ = 0, allocHeight_ = 0;
  bool allocated444_ = false, allocatedAlpha_ = false;
  LVideoFrame frame_;
  bool available_ = false;
  bool error_ = false;
  int64_t timeMs_ = 0;
};
