// The JPEG codecs of the video cache: the colour picture of a frame, and its
// alpha carried in the red channel of a second picture, encoded and decoded
// (4:2:0) through the TurboJPEG component's binding, or through the stream
// path of the codec frame when the component is not there.
#pragma once

#include <cstdint>

#include "render/FrameCodec.h"

struct LTurboJpegApi;

// Pictures above this many pixels a side are refused by the decoders.
inline constexpr int32_t kMaxCachePictureSide = 16384;

class LJpegFrameEncoder : public LFrameCodec {
 public:
  // Quality clamped to 0..100; frames after 300000 ms use 5 less. api: the
  // TurboJPEG binding (null: the process's); an unloaded one means the
  // stream path.
  explicit LJpegFrameEncoder(int32_t quality, const LTurboJpegApi* api = nullptr);
  ~LJpegFrameEncoder() override;

  bool PutFrame(const LVideoFrame& frame) override;
  bool GetPacket(LCodecPacket& packet) override;

  // The quality a frame at timeMs is encoded with.
  int32_t QualityAt(int64_t timeMs) const;

  int32_t quality;

 protected:
  // Compresses a CPU picture into the packet.
  bool Compress(const LImageBuffer& picture, int32_t useQuality, int64_t timeMs);

  const LTurboJpegApi* api_ = nullptr;
  void* handle_ = nullptr;
  LCodecPacket packet_;
};

// Alpha into the red channel of a black BGR24 picture, quality 90.
class LJpegAlphaEncoder : public LJpegFrameEncoder {
 public:
  explicit LJpegAlphaEncoder(const LTurboJpegApi* api = nullptr) : LJpegFrameEncoder(90, api) {}
  bool PutFrame(const LVideoFrame& frame) override;
};

class LJpegFrameDecoder : public LFrameCodec {
 public:
  // targetFormat: 0 BGRA32, or -1 for the picture's own layout (BGR24).
  // api as for the encoder.
  explicit LJpegFrameDecoder(int32_t targetFormat, const LTurboJpegApi* api = nullptr);
  ~LJpegFrameDecoder() override;

  // Refuses empty packets, and pictures of another size than the expected
  // one (when set) or larger than kMaxCachePictureSide.
  bool PutPacket(const LCodecPacket& packet) override;
  bool GetFrame(LVideoFrame& frame) override;

  void SetExpectedSize(int32_t width, int32_t height) { expectedWidth_ = width, expectedHeight_ = height; }

  int32_t targetFormat;

 protected:
  bool Decompress(const LCodecPacket& packet, int32_t pixelFormat);
  bool SizeAccepted(int width, int height) const;

  const LTurboJpegApi* api_ = nullptr;
  void* handle_ = nullptr;
  LVideoFrame picture_;
  bool hasPicture_ = false;
  int32_t expectedWidth_ = 0;
  int32_t expectedHeight_ = 0;
};

// Decodes to BGRA32 with colour 0 and alpha = the picture's red level.
class LJpegAlphaDecoder : public LJpegFrameDecoder {
 public:
  explicit LJpegAlphaDecoder(const LTurboJpegApi* api = nullptr) : LJpegFrameDecoder(kPixelBgra32, api) {}
  bool PutPacket(const LCodecPacket& packet) override;
};
