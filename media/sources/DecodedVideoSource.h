// LDecodedVideoSource: the frame source over a demultiplexer and a video
// decoder. It owns both, gives frames with millisecond times, steps exactly
// to any time on a seek and decodes forward instead of repositioning for
// short seeks within the same group of pictures.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "frame/VideoFrame.h"
#include "media/containers/ContainerReader.h"
#include "media/decoders/VideoDecoder.h"

class LDecodedVideoSource final : public LFrameSource {
 public:
  // Takes ownership of both; outputFormat is the decoder's pixel format.
  LDecodedVideoSource(LContainerReader* reader, LVideoDecoder* decoder, int32_t outputFormat);
  ~LDecodedVideoSource() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  // afterMs is the tolerance: a frame that far after the time will do.
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;

  // Forward seeks up to this far decode on instead of repositioning.
  static constexpr int64_t kDecodeForwardMs = 10000;

 private:
  bool DecodeNext(LProgressSink& sink, LVideoFrame& frame);
  bool SeekTo(int64_t timeMs, int64_t tolerance);
  int64_t NextTime(int64_t time) const;
  void Break();

  LContainerReader* reader_;
  LVideoDecoder* decoder_;
  LMediaPacket packet_;
  LVideoFrame pending_;
  int64_t requested_ = -1;
  int64_t tolerance_ = 0;
  int64_t lastDelivered_ = INT32_MIN;
  int64_t lastNextTime_ = INT32_MIN;  // when the frame after it is due
  int64_t correction_ = 0;
  bool endOfStream_ = false;
};
