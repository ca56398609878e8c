// LApngReader: animated PNG files (".apng") as a video stream. It checks
// the chunk structure and CRCs once when constructed and builds the frame
// list (start, duration, region, key flag) that serves seeking; each packet
// is one animation frame as a small standalone PNG preceded by the frame's
// control chunk, which LApngDecoder decodes and composes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/files/BufferedFile.h"
#include "media/containers/ContainerReader.h"

struct LApngFrameInfo {
  int64_t position = 0;  // of the frame's fcTL chunk (its length field)
  int64_t startMs = 0;
  int64_t durationMs = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint8_t key = 0;
  uint8_t dispose = 0;
};

// The CRC-32 PNG defines over bytes, compared with the stored value.
uint32_t PngCrc32(const uint8_t* bytes, uint64_t count, uint32_t crc = 0);
bool CheckPngCrc(const uint8_t* bytes, uint64_t count, uint32_t storedCrc);

// A frame's duration in ms from its fcTL delay: rounded to nearest, at
// least 1; a denominator of 0 counts as 100.
int64_t ApngDelayMs(uint32_t delayNum, uint32_t delayDen);

class LApngReader final : public LContainerReader {
 public:
  explicit LApngReader(const char16_t* path);

  bool ReadPacket(LMediaPacket& packet) override;
  bool Seek(int64_t timeMs) override;
  int32_t GetVideoStreamId() override { return 1; }
  int32_t GetVideoCodec() override { return kVideoCodecPngFrames; }
  void GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) override;
  double GetFrameRate() override;
  int64_t GetDurationMs() override;
  int64_t GetNextKeyFrameMs() override { return kNextKeyFrameUnknown; }

  const std::vector<LApngFrameInfo>& Frames() const { return frames_; }

 private:
  bool Parse();
  bool ReadFcTL(uint8_t chunk[38]);
  bool CheckRegion(const uint8_t* data) const;
  // A chunk header at the current position; false at a short read or a
  // length past the file's end.
  bool ReadChunkHeader(uint32_t* length, uint32_t* type);

  LBufferedFile file_;
  uint64_t fileSize_ = 0;
  uint8_t ihdr_[25] = {};
  uint32_t canvasWidth_ = 0;
  uint32_t canvasHeight_ = 0;
  uint32_t numFrames_ = 0;
  std::vector<uint8_t> headerChunks_;
  uint8_t fctl_[38] = {};
  std::vector<uint8_t> chunk_;
  std::vector<LApngFrameInfo> frames_;
  bool ready_ = false;
  bool ended_ = false;
  size_t current_ = 0;
  int64_t largestStart_ = 0;
};
