// LMp4Track: one track of an ISO base media file as the MP4 reader keeps
// it: header fields, edit list, sample tables, the read position with its
// forward-only table cursors, and the audio or video sample-entry facts.
// Time-to-sample walks and key-frame seeks live here; reading bytes is the
// reader's.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"

struct LMp4EditEntry {
  int64_t segmentDuration;  // movie timescale
  int64_t mediaTime;        // track timescale; -1 marks an empty edit
  int16_t rateInteger;
  int16_t rateFraction;
};

struct LMp4TimeToSample {
  uint32_t count;
  uint32_t delta;
};

struct LMp4CompositionOffset {
  uint32_t count;
  int32_t offset;
};

struct LMp4SampleToChunk {
  uint32_t firstChunk;  // 1-based
  uint32_t samplesPerChunk;
  uint32_t descriptionIndex;
};

// Positions in the tables that only move forward while reading on; all go
// back to 0 together when the read position goes back.
struct LMp4Cursors {
  uint64_t highestRead = 0;
  uint64_t chunkFirstSample = 0;
  uint64_t chunkEntry = 0;
  uint64_t sttsTimeBefore = 0;
  uint64_t sttsFirstSample = 0;
  uint64_t sttsEntry = 0;
  uint64_t syncEntry = 0;
  uint64_t cttsEntry = 0;
  uint64_t cttsFirstSample = 0;
  // The file offset of one sample of the current chunk, so that the next
  // sample's offset needs no sum from the chunk's start.
  uint64_t offsetSample = UINT64_MAX;
  uint64_t offsetOfSample = 0;
};

struct LMp4AudioFacts {
  uint32_t sampleRate = 0;
  uint8_t channels = 0;
  uint64_t bitsPerSample = 0;
  uint8_t bigEndian = 0;
  uint8_t isFloat = 0;
  uint8_t isSigned = 0;
  uint32_t codec = 0;
};

struct LMp4VideoFacts {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t aspectNum = 1;
  uint32_t aspectDen = 1;
  uint32_t codec = 0;
};

// a + b, held at UINT64_MAX instead of wrapping.
inline uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

class LMp4Track {
 public:
  char16_t language[4] = {};  // from the packed "mdhd" language
  uint64_t readPosition = 0;  // index of the next sample
  uint64_t cachedAudioLength = 0;  // track timescale; 0 until computed
  int64_t startDelayMs = 0;
  int64_t mediaStartMs = 0;

  // "tkhd"
  uint32_t trackId = 0;
  uint64_t duration = 0;  // movie timescale
  int16_t layer = 0;
  int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  uint32_t width = 0;  // 16.16
  uint32_t height = 0;

  LArray<LMp4EditEntry> edits;

  // "mdhd" and "hdlr"
  uint32_t mediaTimescale = 0;
  uint64_t mediaDuration = 0;
  uint16_t packedLanguage = 0;
  uint32_t handlerType = 0;

  uint8_t* audioCodecData = nullptr;  // owned
  uint64_t audioCodecDataSize = 0;

  LArray<LMp4TimeToSample> stts;
  LArray<LMp4CompositionOffset> ctts;
  LArray<LMp4SampleToChunk> stsc;
  LArray<uint32_t> syncSamples;  // 1-based sample numbers
  uint32_t constantSampleSize = 0;  // 0 when the sizes vary
  LArray<uint32_t> sampleSizes;
  uint32_t sampleCount = 0;
  LArray<uint64_t> chunkOffsets;

  LMp4Cursors cursors;

  LMp4AudioFacts audio;  // "soun" tracks only
  LMp4VideoFacts video;  // "vide" tracks only

  LMp4Track() = default;
  ~LMp4Track();
  LMp4Track(const LMp4Track&) = delete;
  LMp4Track& operator=(const LMp4Track&) = delete;

  bool IsAudio() const;
  bool IsVideo() const;

  // Replaces the audio codec private data with a copy.
  void SetAudioCodecData(const uint8_t* data, uint64_t size);

  // One sample-to-chunk entry per chunk, when the table does not already
  // have one per chunk offset.
  void ExpandSampleToChunk();
  // Start delay and media start in milliseconds from the edit list (or the
  // gap between movie and track duration without one).
  void ComputeStartTimes(uint32_t movieTimescale, uint64_t movieDuration);

  // Samples the reader can deliver: the size entries, or the sample count
  // when the size is constant.
  uint64_t SampleTotal() const;
  // Decode time of sample index (walked from the first entry); past the end
  // the total duration.
  uint64_t SampleTime(uint64_t index) const;
  // The first sample whose decode interval holds target; the sample total
  // past the end.
  uint64_t TimeToSample(uint64_t target) const;
  // The sum of count x delta over the time-to-sample table (computed once).
  uint64_t TotalDuration();
  // Decode time of sample index, walking the time-to-sample table forward
  // from the given cursor (restarted when index lies before it).
  uint64_t DecodeTimeAt(uint64_t index, uint64_t* entry, uint64_t* first, uint64_t* timeBefore) const;
  // The composition offset of sample index through a forward cursor of the
  // offsets table; false when the table ends before it.
  bool CompositionOffsetAt(uint64_t index, uint64_t* entry, uint64_t* first, int32_t* offset) const;
  // Moves the read position to the key frame at or before target (media
  // timescale), or to the next one when it lies within margin after it.
  bool Seek(int64_t target, int64_t margin);
  // Back to the start of every table, after the read position went back.
  void ResetCursors() { cursors = LMp4Cursors(); }
};
