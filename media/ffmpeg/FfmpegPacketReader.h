// LFfmpegPacketReader: a file only FFmpeg can demultiplex, presented through
// the packet interface of the own demultiplexers: the compressed packets of
// its best video stream, its properties and seeking, without decoding.
#pragma once

#include <cstdint>

#include "media/containers/ContainerReader.h"

class LFFmpegMediaReader;
struct AVPacket;

class LFfmpegPacketReader : public LContainerReader {
 public:
  // Opens the file; IsFailed tells whether it is usable.
  explicit LFfmpegPacketReader(const char16_t* path);
  ~LFfmpegPacketReader() override;

  // Packets of the video stream only, stamps moved so the file starts at 0
  // (in the stream's time base); the data stays valid until the next read.
  bool ReadPacket(LMediaPacket& packet) override;
  // To the key frame at or before the time.
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t marginMs) override { return Seek(timeMs); }
  int32_t GetVideoStreamId() override { return videoStream_; }
  int32_t GetAudioStreamId() override;
  int32_t GetVideoCodec() override;
  void GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) override;
  double GetFrameRate() override;
  int64_t GetDurationMs() override;
  int32_t GetRotation() override;

 private:
  LFFmpegMediaReader* reader_ = nullptr;
  AVPacket* packet_ = nullptr;
  int32_t videoStream_ = -1;
  int64_t timeOffset_ = 0;  // microseconds
};

// The container codec kind of an FFmpeg video codec id; ids outside the
// table are returned unchanged when they cannot be mistaken for a kind,
// else kVideoCodecUnknown.
int32_t FfmpegCodecToContainerKind(int32_t codecId);
