// LWavFileSource: the stream over the integer or float PCM samples of a
// RIFF/WAVE file, including files longer than 4 GB whose audio continues in
// further "data" chunks and files still being written, whose length grows.
#pragma once

#include <cstdint>

#include "audio/RawSampleSource.h"
#include "base/containers/Array.h"

// The first "data" size of a file the WAV writer has not finished yet.
inline constexpr uint32_t kWavPlaceholderDataSize = 0xFFFFFFD9;
// Data bytes the writer puts in the first "data" chunk, and in each further one.
inline constexpr uint64_t kWavFirstChunkLimit = 0xFFFFFFD8;
inline constexpr uint64_t kWavFurtherChunkLimit = 0xFFFFFFF0;
// At most this many "data" chunks are followed (about 1 TB of audio): a
// damaged file cannot make the walk grow without bound.
inline constexpr uint64_t kMaxWavDataChunks = 256;

class LWavFileSource : public LRawSampleSource {
 public:
  // As LRawSampleSource, with dataSize the first "data" chunk's size; the
  // "data" chunks that directly follow are joined on. The writer's
  // placeholder size, a lone chunk of 0xFFFFFF01 bytes or more (another
  // writer's placeholder) or a further "data" chunk of size 0 mark a file
  // still being written.
  LWavFileSource(LFileHandle* file, int32_t rate, uint8_t channelCount, float peak, LSampleType type,
                 uint64_t dataSize);

  // Final: the frames of all chunks. Still written: the size field is read
  // again; once it changes the chunks are walked anew and may fix the
  // length; until then the frames now in the file are returned.
  int64_t GetLength() override;
  // True while the length is not final.
  bool IsLive() override { return length < 0; }

  // The "data" chunks found so far (for tests and diagnostics).
  uint64_t DataChunkCount() const { return ranges.used; }

 protected:
  uint64_t ReadData(uint64_t offset, uint8_t* into, uint64_t n) override;

 private:
  struct LDataRange {
    uint64_t fileStart = 0;     // file offset of the chunk's first sample byte
    uint64_t size = 0;          // bytes; unbounded when open
    uint64_t dataStart = 0;     // data offset of that byte (the sizes before it)
    bool open = false;          // a chunk still being written: up to the end of the file
  };

  // Rebuilds the chunk list from the first chunk of the given size.
  void BuildRanges(uint64_t firstSize);
  // Follows further "data" headers after the last closed chunk; true when
  // one was added.
  bool ExtendRanges();
  bool AddRange(uint64_t fileStart, uint64_t size, bool open);
  // The chunk holding data offset `offset`, or null past the known data.
  const LDataRange* FindRange(uint64_t offset);

  LArray<LDataRange> ranges;
  uint64_t current = 0;    // index of the chunk the last read ended in
  uint64_t sizeField = 0;  // the first "data" size the chunks were walked with
};
