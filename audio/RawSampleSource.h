// LRawSampleSource: the stream that reads plain samples of one stored type
// from an open file, converting them to floats; the base of the file readers
// of plain samples (headerless raw files, A-law and µ-law, AIFF, AU, WAV).
#pragma once

#include <cstdint>

#include "audio/SampleFormats.h"
#include "base/media/AudioSource.h"
#include "platform/File.h"

// Frames one conversion pass handles; the conversion buffer's size.
inline constexpr int64_t kRawSourceBlockFrames = 8192;
// A data size of this or more means "up to the end of the file".
inline constexpr uint64_t kRawDataSizeOpen = 0xFFFFFF01;

class LRawSampleSource : public LAudioSource {
 public:
  // Takes over *file (which becomes invalid); the samples start at the
  // file's current position. A rate of 0 or less gives 44100 and state 3, 0
  // channels give 1 and state 3, an invalid handle gives state 4. The length
  // is dataSize / bytes per frame, or follows the file size when dataSize is
  // kRawDataSizeOpen or more.
  LRawSampleSource(LFileHandle* file, int32_t rate, uint8_t channelCount, float peak, LSampleType type,
                   uint64_t dataSize);
  ~LRawSampleSource() override;

  // Fills every frame: zeros before frame 0, past the length, past the end
  // of the file and when the stream is not usable. Any n is served, in
  // passes of kRawSourceBlockFrames; nothing is allocated.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  // The length when known, else (file size - data start) / bytes per frame.
  int64_t GetLength() override;
  // Any frame, negative or past the end; the file pointer moves to the
  // frame's data (the data start for frames before 0, the end of the data
  // for frames past it).
  void Seek(int64_t frame) override;

 protected:
  // Copies up to n bytes of sample data from data offset `offset` (0 = the
  // first sample byte); returns the bytes copied, fewer at the end of data.
  virtual uint64_t ReadData(uint64_t offset, uint8_t* into, uint64_t n);
  // The frames of data readable now, or -1 while unknown (read up to the end).
  virtual int64_t KnownLength() { return length; }

  LFileHandle file = kInvalidFileHandle;
  uint64_t dataStart = 0;      // file offset of the first sample byte
  uint64_t bytesPerFrame = 2;  // bytes per sample × channels
  int64_t position = 0;
  int64_t length = -1;         // -1: follows the file size

 private:
  // Reads and converts frames starting at data frame `first` (≥ 0) into out;
  // returns the frames filled (a last partial frame counts, its missing
  // bytes read as zeros).
  int64_t ReadFrames(int64_t first, float* out, int64_t frames);

  LSampleDecoder decode = nullptr;
  uint8_t* block = nullptr;  // kRawSourceBlockFrames × bytesPerFrame
};
