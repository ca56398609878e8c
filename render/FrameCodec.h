// LFrameCodec: the encoder and decoder objects of the video cache pictures
// behind one interface, with LCodecPacket, one encoded picture in memory.
#pragma once

#include <cstdint>

#include "frame/VideoFormat.h"
#include "frame/VideoFrame.h"

inline constexpr int64_t kCodecTimeUnset = INT64_MIN;

struct LCodecPacket {
  LCodecPacket() = default;
  ~LCodecPacket();
  LCodecPacket(const LCodecPacket&) = delete;
  LCodecPacket& operator=(const LCodecPacket&) = delete;

  // Replaces the data by a copy of n bytes; false without memory.
  bool Assign(const uint8_t* bytes, uint64_t n);
  void Free();

  int64_t pts = kCodecTimeUnset;
  int64_t dts = kCodecTimeUnset;
  int32_t timeBaseNum = 1;
  int32_t timeBaseDen = 1;
  uint8_t* data = nullptr;  // owned (CheckedMalloc)
  uint64_t size = 0;
};

class LFrameCodec {
 public:
  virtual ~LFrameCodec() = default;
  // Encoders take a frame, decoders a packet; false leaves nothing to take.
  virtual bool PutFrame(const LVideoFrame& frame) { return false; }
  virtual bool PutPacket(const LCodecPacket& packet) { return false; }
  virtual void EndOfStream() {}
  // Encoders: copies the last packet out.
  virtual bool GetPacket(LCodecPacket& packet) { return false; }
  // Decoders: hands the decoded frame out.
  virtual bool GetFrame(LVideoFrame& frame) { return false; }
  virtual void SetFormat(const LVideoFormat& format) {}
};
