// LFfmpegVideoEncoder: one libavcodec video encoder for the writers that
// produce MPEG-4 part 2 and MPEG-2 video themselves. Planar 4:2:0 pictures
// go in with their times; packets come out stamped in the encoder's time
// base. OpenMpeg2 is the DVD and MPEG-2 set-up of disc authoring.
#pragma once

#include <cstdint>

#include "base/math/Rational.h"
#include "frame/VideoFormat.h"
#include "media/encoders/PacketEncoders.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class LFfmpegVideoEncoder final : public LPacketVideoEncoder {
 public:
  LFfmpegVideoEncoder() = default;
  ~LFfmpegVideoEncoder() override;
  LFfmpegVideoEncoder(const LFfmpegVideoEncoder&) = delete;
  LFfmpegVideoEncoder& operator=(const LFfmpegVideoEncoder&) = delete;

  // Fixed quantiser 4, no B-frames, a key frame every 300 frames.
  bool OpenMpeg4(const LVideoFormat& format);
  // MPEG-2 at kbps (maximum maxKbps, at most 9800). DVD: 720 wide, 576
  // lines at 25 fps or 480 at 30000/1001, with the DVD buffer and GOP.
  bool OpenMpeg2(const LVideoFormat& format, int32_t kbps, int32_t maxKbps, bool dvd, int32_t maxBFrames);

  // False after EndInput, before opening, for an empty or differently sized
  // picture or a format other than I420. A time not after the last one
  // written is taken without encoding.
  bool WriteFrame(const LImageBuffer& image, int64_t timeMs) override;
  bool EndInput() override;
  bool ReadPacket(LMediaPacket& packet) override;

  // What the encoder was opened with, for the muxers.
  const AVCodecContext* Context() const { return context_; }
  LRational TimeBase() const { return timeBase_; }
  int32_t GopSize() const;
  int64_t BufferSize() const;

 private:
  bool Allocate(int codecId);
  bool Finish();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  LVideoFormat format_;
  LRational timeBase_{1, 30};
  int64_t lastFrameTime_ = INT64_MIN;
  bool inputEnded_ = false;
  bool drained_ = false;
};
