// LIndexedFFmpegReader: a video file read frame-exactly through its stored
// index (media/index/VideoIndex.h). A seek decides from the index whether
// the wanted frame is reached by decoding on from the current position;
// otherwise it seeks to a key frame whose decode stamp lies at or before
// the target (by byte position for ".vob", ".rm" and ".rmvb", whose clocks
// cannot be trusted) and decodes up to the exact frame.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "media/index/VideoIndex.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

class LIndexedFFmpegReader final : public LFrameSource {
 public:
  explicit LIndexedFFmpegReader(const LVideoIndex& index);
  ~LIndexedFFmpegReader() override;

  // Opens the file and its best video stream's decoder; false (the source
  // becomes null) on any failure.
  bool Open(const char16_t* path);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;

  int64_t FindEntry(int64_t value, uint32_t flags) const { return FindIndexEntry(index_.entries, value, flags); }
  int32_t Rotation() const { return rotation_; }
  bool SeeksByByte() const { return byteSeek_; }
  // What the file was asked for so far (for the seek policy's checks).
  int64_t PacketsRead() const { return packetsRead_; }
  int64_t FileSeeks() const { return fileSeeks_; }

 private:
  // Decodes the next frame into decoded_ (currentMs_ its time); false at the end.
  // byteStamps: frames take the index's time of the packet's byte position.
  bool DecodeVideo(bool byteStamps);
  bool SeekToEntry(int64_t entry);
  bool HandOut(AVFrame* source, int64_t ms, LVideoFrame& frame);
  void Hold(AVFrame* source, int64_t ms);
  int64_t EntryMs(int64_t entry) const;
  int64_t StampMs(int64_t stamp) const;  // stream time base (index-shifted) to ms, rounded up

  LVideoIndex index_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVFrame* decoded_ = nullptr;  // the decoder's latest picture (frameReady_: not handed out)
  AVFrame* held_ = nullptr;     // the picture a seek found showing at its target
  AVFrame* last_ = nullptr;     // the picture handed out last
  bool haveHeld_ = false;
  bool haveLast_ = false;
  int64_t heldMs_ = 0;
  int64_t lastMs_ = 0;
  AVPacket* packet_ = nullptr;
  void* scaler_ = nullptr;
  int32_t scalerFormat_ = -1;
  int32_t stream_ = -1;
  int32_t tbNum_ = 1;
  int32_t tbDen_ = 1;
  int64_t offsetTb_ = 0;  // minus the container's start, in the time base
  int32_t rotation_ = 0;
  bool byteSeek_ = false;
  int64_t lastDecoded_ = kIndexNoStamp;
  bool decodedSinceSeek_ = false;
  bool frameReady_ = false;
  bool ended_ = false;
  bool drained_ = false;
  int64_t currentMs_ = 0;
  int64_t skipToPosition_ = -1;  // byte mode after a seek: the key frame's packet
  int64_t packetsRead_ = 0;
  int64_t fileSeeks_ = 0;
};

// The indexed reader on a file, wrapped for a rotated stream in a display
// aspect node and a rotation node; the null source on any failure.
LFrameSourcePtr OpenIndexedFfmpegSource(const char16_t* mediaPath, const LVideoIndex& index);
