// The encoder transforms: VP8, VP9 and AV1 video through libavcodec's
// encoders (libvpx, SVT-AV1 or libaom), set up the way the platform's
// encoder transforms are: packets stamped in milliseconds, the frame rate
// as a fraction, a quality level (steps 0..4 as 20..80) or a bit rate, the
// pixel aspect from the display aspect. Construction leaves a failed mark
// that the creator tests.
#pragma once

#include <cstdint>
#include <memory>

#include "base/math/Rational.h"
#include "export/encoders/VideoEncoder.h"
#include "export/settings/ExportSettings.h"
#include "frame/VideoFormat.h"

// Transform kinds.
enum : int32_t { kTransformVp8 = 21, kTransformVp9 = 22, kTransformAv1 = 23 };

// The quality value of a quality step: 20, 35, 50, 65, 80; other steps 65.
int32_t TransformQualityValue(int32_t step);
// The pixel aspect an encoder is told: 1:1 for square display aspects and
// for parts above 255, else display aspect x height / width.
LRational TransformPixelAspect(const LImageFormat& image);

class LCodecTransformEncoder final : public LVideoEncoder {
 public:
  // gop: frames between key frames, 250 below 1. The pictures must be I420
  // at the format's size.
  LCodecTransformEncoder(int32_t kind, const LVideoFormat& format, const LEncoderQuality& quality, int32_t gop);
  ~LCodecTransformEncoder() override;
  LCodecTransformEncoder(const LCodecTransformEncoder&) = delete;
  LCodecTransformEncoder& operator=(const LCodecTransformEncoder&) = delete;

  bool Failed() const { return failed_; }
  bool EncodeFrame(const LVideoFrame& frame) override;
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;
  bool IsAsync() const override { return false; }
  // AV1: the sequence header record; VP8 and VP9 have none.
  const uint8_t* CodecPrivate(uint32_t* length) const override;

 private:
  struct LState;
  std::unique_ptr<LState> s_;
  bool failed_ = true;
};
