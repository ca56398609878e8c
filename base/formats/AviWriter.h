// LAviWriter: writes an AVI file with one video stream and at most one
// audio stream as samples come out of an encoder. Files below about 1 GB
// are plain AVI 1.0 files with an idx1 index; longer ones continue in
// "AVIX" parts with the OpenDML two-level index, so no part passes 2 GB.
// The header is reserved at the start and written by Finish.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/formats/ContainerWriter.h"
#include "base/formats/RiffFormats.h"
#include "base/text/Strings.h"

class LByteStream;

// The standard indexes of one stream: the entries since the last flush and
// the super index of the index chunks written so far.
struct LAviStreamIndex {
  static constexpr uint32_t kSuperEntries = 1000;  // 16 bytes each
  static constexpr uint32_t kStdEntries = 15000;   // 8 bytes each

  uint8_t* superIndex = nullptr;
  uint8_t* stdIndex = nullptr;
  uint32_t superCount = 0;
  uint32_t stdCount = 0;
  int64_t stdBase = 0;
  uint64_t stdBytes = 0;  // data bytes of the entries since the last flush
  uint32_t maxChunk = 0;  // largest chunk with its header, padded
};

class LAviWriter : public LContainerWriter {
 public:
  // A part in legacy form ends before position + idx1 passes this; later
  // parts end once they reach kPartLimit.
  static constexpr int64_t kLegacyLimit = 1000000000;
  static constexpr int64_t kPartLimit = 2000000001;

  // Writes and seeks through output (which must start empty at offset 0);
  // holds a reference until Finish.
  explicit LAviWriter(LByteStream* output);
  ~LAviWriter() override;
  LAviWriter(const LAviWriter&) = delete;
  LAviWriter& operator=(const LAviWriter&) = delete;

  // The owner gives the formats, sets ready (and hasAudio) and the time
  // base, then calls Begin.
  bool SetVideoFormat(const LBitmapInfoHeader& header);
  // The wave format followed by cbSize bytes of format data.
  bool SetAudioFormat(const LWaveFormatEx& format, const void* extra);

  bool Begin() override;
  bool WriteSample(const LContainerSample* sample, int stream) override;
  // Appends codec data to the bitmap header (biSize grows by n). Ignored
  // once the file has begun, as the reserved header has its size by then.
  void SetCodecData(const void* data, uint32_t n) override;
  bool Finish() override;

  // Set by the owner before Begin.
  bool ready = false;
  bool hasAudio = false;
  bool audioFixedRate = true;  // false for compressed audio written frame by frame
  uint32_t timeScale = 1;      // the video stream's dwScale and dwRate
  uint32_t timeRate = 1;
  int64_t frameDuration = 333333;  // 100-ns units
  uint16_t audioBlockSize = 0;     // audio cut into chunks of this size; 0: one chunk per sample
  int32_t compressedSampleRate = 48000;

  // State, readable by owners and tests.
  int64_t position = 0;
  int64_t frameCount = 0;
  int64_t audioChunkCount = 0;
  int64_t totalAudioBytes = 0;
  bool legacy = true;
  bool full = false;
  LAviStreamIndex video;
  LAviStreamIndex audio;

 private:
  bool Put(const void* bytes, uint64_t n);
  bool PutChunk(uint32_t fourcc, const void* data, uint32_t n);
  bool SeekTo(int64_t offset);
  int64_t HeaderSize() const;
  bool StartPart();
  bool WriteIdx1();
  bool AddIndexEntry(int stream, uint32_t n, bool key);
  bool FlushIndexes();
  bool FlushIndex(int stream);
  bool WriteChunk(int stream, const void* data, uint32_t n, bool key);
  bool WriteVideo(const LContainerSample* sample);
  bool WriteAudio(const LContainerSample* sample);
  bool WriteAudioChunk(const void* data, uint32_t n);
  void BuildHeader(uint8_t* header) const;
  uint32_t AudioField(int offset) const;

  LByteStream* output_;
  bool started_ = false;
  bool writeFailed_ = false;
  std::mutex lock_;
  LStringA videoFormat_;  // bitmap header and codec data, in file order
  LStringA audioFormat_;  // wave format and its data, in file order
  uint32_t strfSize_ = kBitmapInfoHeaderSize;
  uint16_t audioCbSize_ = 0;
  int64_t riffStart_ = 0;
  LStringA parts_;        // finished parts: {offset of the size field (8), size (4)}
  LStringA idx1_;         // idx1 entries in file order
  int64_t idx1Size_ = 0;  // the idx1 chunk written into the first part, header included
  LStringA indexChunks_;  // offsets (8 bytes each) of the standard index chunks written
  uint64_t audioLength_ = 0;  // samples
  LStringA pendingAudio_;     // a partial block of audioBlockSize bytes
};
