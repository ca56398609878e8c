// LApngDecoder: the video decoder of animated PNG frame packets (codec 25,
// from LApngReader). It decodes the standalone PNG inside each packet and
// composes it onto a canvas the size of the animation with the frame's
// blend and dispose rules, so that every frame handed out is the whole
// picture. Packets a seek passes through (decode time after presentation
// time) are composed but not handed out.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "frame/VideoFormat.h"
#include "media/decoders/VideoDecoder.h"

// Decodes PNG bytes into a BGRA32 buffer (libpng); false for anything else.
bool DecodePngToBgra(const uint8_t* data, uint64_t size, LImageBuffer& image);

// The frame image placed at (x, y) of canvas: copied (SOURCE) or, with
// over, blended with the APNG OVER rule. False when it does not fit.
bool ComposeApngRegion(LImageBuffer& canvas, const LImageBuffer& image, int32_t x, int32_t y, bool over);

class LApngDecoder final : public LVideoDecoder {
 public:
  LApngDecoder() = default;
  bool SendPacket(LMediaPacket* packet) override;
  void Drain() override {}
  void Flush() override;
  bool ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) override;

  const LVideoFormat& CanvasFormat() const { return format_; }

 private:
  LVideoFormat format_;
  LImageBuffer shown_;
  LImageBuffer next_;
  LImageBuffer image_;
  bool pending_ = false;
  int64_t pendingMs_ = 0;
};
