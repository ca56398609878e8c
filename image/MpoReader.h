// The reader of multi-picture JPEG files (stereo pairs): the picture index
// of the "MPF" APP2 segment, and the decode of the second picture.
#pragma once

#include <cstdint>


class LByteStream;
class LProgressSink;
struct LImageBuffer;

struct LMpoIndex {
  LByteStream* stream = nullptr;
  uint8_t indexRead = 0;
  uint32_t pictureCount = 0;
  uint32_t* sizes = nullptr;      // pictureCount entries (CheckedFree)
  uint32_t* positions = nullptr;  // absolute stream positions

  explicit LMpoIndex(LByteStream* s) : stream(s) {}
  ~LMpoIndex();
  LMpoIndex(const LMpoIndex&) = delete;
  LMpoIndex& operator=(const LMpoIndex&) = delete;
};

// 16- or 32-bit value in the given byte order; false when the stream ends
// first.
bool ReadStreamU16(LByteStream* stream, bool littleEndian, uint32_t& value);
bool ReadStreamU32(LByteStream* stream, bool littleEndian, uint32_t& value);

int ReadMpoIndex(LMpoIndex& index, LProgressSink& sink);
int DecodeMpoPicture(LMpoIndex& index, LProgressSink& sink, LImageBuffer& target);
