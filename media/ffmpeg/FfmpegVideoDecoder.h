// LFfmpegVideoDecoder: video packets of the demultiplexers decoded by
// libavcodec (H.264, HEVC, MPEG-4 part 2 and the other FFmpeg codecs). Each
// delivered frame holds its own reference to the decoder's picture, so it
// stays valid after later decode calls.
#pragma once

#include <cstdint>

#include "media/ffmpeg/FfmpegPackets.h"
#include "media/decoders/VideoDecoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct LFfmpegApi;

// The store of a frame wrapped around a decoded picture; it keeps one
// reference to the picture for its lifetime.
inline constexpr uint32_t kImageStoreDecodedPicture = 11;

class LFfmpegVideoDecoder final : public LVideoDecoder {
 public:
  // codecId is libavcodec's (MapVideoCodecToFfmpeg). outputFormat -1 lets
  // the decoder find the pixel format; a stream without a system pixel
  // format is refused (IsFailed).
  LFfmpegVideoDecoder(int32_t codecId, int32_t width, int32_t height, const uint8_t* privateData,
                      uint64_t privateSize, int32_t outputFormat);
  ~LFfmpegVideoDecoder() override;
  LFfmpegVideoDecoder(const LFfmpegVideoDecoder&) = delete;
  LFfmpegVideoDecoder& operator=(const LFfmpegVideoDecoder&) = delete;

  // Refuses a packet whose time base has a zero denominator.
  bool SendPacket(LMediaPacket* packet) override;
  // No more packets: later ReceiveFrame calls give the delayed pictures.
  void Drain() override;
  void Flush() override;
  bool ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) override;

  bool IsFailed() const { return failed_; }
  int32_t OutputPixelFormat() const { return outputFormat_; }

 private:
  // Fills the frame from the picture (a new reference); false when the
  // picture has no system pixel format.
  bool Deliver(AVFrame* picture, LVideoFrame* frame);
  int64_t ToMs(int64_t stamp) const;

  const LFfmpegApi* api_ = nullptr;  // the binding, when FFmpeg loaded
  AVCodecContext* context_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* held_ = nullptr;  // a picture taken out while a packet waited
  LPaddedCopy padded_;
  int32_t timeBaseNum_ = 0;
  int32_t timeBaseDen_ = 0;
  int32_t outputFormat_ = -1;
  bool failed_ = true;
  bool draining_ = false;
  bool drainSent_ = false;
};

// libavcodec's codec id of a system video codec number; 0 for none (VP8
// included: WebM VP8 goes through the platform decoder role).
int32_t MapVideoCodecToFfmpeg(int32_t codec);
// The system pixel format of a libavcodec pixel format; -1 when none.
int32_t MapFfmpegPixelFormat(int32_t format);
