// The JPEG codecs of the video cache: the colour picture of a frame, and its
// alpha carried in the red channel of a second picture, encoded and decoded
// through TurboJPEG (4:2:0).
#pragma once

#include <cstdint>

#include "render/FrameCodec.h"

// Pictures above this many pixels a side are refused by the decoders.
inline constexpr int32_t kMaxCachePictureSide = 16384;

class LJpegFrameEncoder : public LFrameCodec {
 public:
  // Quality clamped to 0..100; frames after 300000 ms use 5 less.
  explicit LJpegFrameEncoder(int32_t quality);
  ~LJpegFrameEncoder() override;

  bool PutFrame(const LVideoFrame& frame) override;
  bool GetPacket(LCodecPacket& packet) override;

  // The quality a frame at timeMs is encoded with.
  int32_t QualityAt(int64_t timeMs) const;

  int32_t quality;

 protected:
  // Compresses packed rows in the TurboJPEG pixel format into the packet.
  bool Compress(const uint8_t* rows, int32_t width, uint64_t stride, int32_t height, int32_t tjFormat,
                int32_t useQuality, int64_t timeMs);

  void* handle_ = nullptr;
  LCodecPacket packet_;
};

// Alpha into the red channel of a black BGR24 picture, quality 90.
class LJpegAlphaEncoder : public LJpegFrameEncoder {
 public:
  LJpegAlphaEncoder() : LJpegFrameEncoder(90) {}
  bool PutFrame(const LVideoFrame& frame) override;
};

class LJpegFrameDecoder : public LFrameCodec {
 public:
  // targetFormat: 0 BGRA32, or -1 for the picture's own layout (BGR24).
  explicit LJpegFrameDecoder(int32_t targetFormat);
  ~LJpegFrameDecoder() override;

  // Refuses empty packets, and pictures of another size than the expected
  // one (when set) or larger than kMaxCachePictureSide.
  bool PutPacket(const LCodecPacket& packet) override;
  bool GetFrame(LVideoFrame& frame) override;

  void SetExpectedSize(int32_t width, int32_t height) { expectedWidth_ = width, expectedHeight_ = height; }

  int32_t targetFormat;

 protected:
  bool Decompress(const LCodecPacket& packet, int32_t pixelFormat);

  void* handle_ = nullptr;
  LVideoFrame picture_;
  bool hasPicture_ = false;
  int32_t expectedWidth_ = 0;
  int32_t expectedHeight_ = 0;
};

// Decodes to BGRA32 with colour 0 and alpha = the picture's red level.
class LJpegAlphaDecoder : public LJpegFrameDecoder {
 public:
  LJpegAlphaDecoder() : LJpegFrameDecoder(kPixelBgra32) {}
  bool PutPacket(const LCodecPacket& packet) override;
};
