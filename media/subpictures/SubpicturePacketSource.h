// LSubpicturePacketSource: the subtitles of an output as a separate
// subpicture stream. Asked track by track and time by time, it takes the
// next due subtitle entry, describes it as one rectangle (a band of the
// frame between the "SubtitleStartY" and "SubtitleEndY" rows of the
// "VideoOutput" settings) and has the subpicture encoder, which the disc
// authoring side registers, code it into its output buffer. Each entry is
// sent once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ImageBuffer.h"
#include "media/containers/MediaPacket.h"

enum : int32_t { kSubtitleTrackBitmap = 1, kSubtitleTrackText = 2, kSubtitleTrackAss = 3 };

struct LSubpictureEntry {
  int64_t startMs = 0;
  int64_t durationMs = 0;
  std::u16string text;
  const LImageBuffer* bitmap = nullptr;  // 8-bit pixels of the whole frame; not owned
  bool sent = false;
};

struct LSubpictureTrack {
  int32_t type = kSubtitleTrackBitmap;
  std::vector<LSubpictureEntry> entries;
  size_t next = 0;  // the entry after the last one handled
};

// Codes one bitmap rectangle (8-bit pixels, values 0 to 3) of a frame at
// (x, y) into at most capacity bytes; the bytes written, 0 or less when it
// cannot (no encoder, no bitmap, no room).
using LSubpictureEncoder = int64_t (*)(uint8_t* out, uint64_t capacity, const uint8_t* pixels, int64_t lineSize,
                                       int32_t x, int32_t y, int32_t width, int32_t height);
void SetSubpictureEncoderHook(LSubpictureEncoder encoder);
LSubpictureEncoder GetSubpictureEncoderHook();

class LSubpicturePacketSource {
 public:
  // streamTracks[i]: the subtitle track output stream i carries (-1 none).
  LSubpicturePacketSource(std::vector<LSubpictureTrack>* tracks, std::vector<int32_t> streamTracks, int32_t width,
                          int32_t height);
  virtual ~LSubpicturePacketSource() = default;
  LSubpicturePacketSource(const LSubpicturePacketSource&) = delete;
  LSubpicturePacketSource& operator=(const LSubpicturePacketSource&) = delete;

  bool IsFailed() const { return buffer_.empty(); }
  // The next due entry of stream i's track as a packet (time base 1/1000,
  // pts the entry's start); the payload stays owned by the source until
  // the next call. False when nothing is due or it cannot be coded.
  virtual bool ReadPacket(int32_t stream, int64_t timeMs, LMediaPacket& packet);

  // The band's rows from the settings, clamped to the frame.
  void BandRows(int32_t* top, int32_t* bottom) const;

 private:
  std::vector<LSubpictureTrack>* tracks_;
  std::vector<int32_t> streamTracks_;
  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> buffer_;
};
