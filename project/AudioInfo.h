// LAudioInfo: the description of a clip's decoded audio as segments of audio
// cache entries (or silence) with a sample format. The clip keeps and copies
// two of them; the audio subsystem fills and plays them. Each segment with a
// real cache id holds that id in the audio cache, through the holder hook the
// audio subsystem registers (tests register a double).
#pragma once

#include <cstdint>

// Cache ids with a meaning of their own.
inline constexpr uint16_t kAudioCacheIdNone = 65534;
inline constexpr uint16_t kAudioCacheIdSilence = 65535;  // a silent segment without a file

// A data block that travels with the audio; copied deeply, freed with its owner.
struct LAudioInfoBlock {
  LAudioInfoBlock* next = nullptr;
  int64_t position = 0;
  int32_t kind = 0;
  uint8_t* bytes = nullptr;  // owned, byteCount of them
  int64_t byteCount = 0;
  int32_t value = 0;
};

// One segment: frameCount frames of the cache entry's samples from startFrame.
struct LAudioCacheEntry {
  LAudioCacheEntry* next = nullptr;
  uint16_t cacheId = kAudioCacheIdSilence;
  int64_t frameCount = 0;
  float gain = 1.0f;  // linear factor
  int64_t startFrame = 0;
  LAudioInfoBlock* blocks = nullptr;
};

class LAudioCacheHolders {
 public:
  virtual ~LAudioCacheHolders() = default;
  virtual void AddHolder(uint16_t cacheId) = 0;
  virtual void ReleaseHolder(uint16_t cacheId) = 0;
};

// Registers the audio cache's holder counting (null removes it).
void SetAudioCacheHolders(LAudioCacheHolders* holders);

class LAudioInfo {
 public:
  LAudioInfo() = default;
  // Copies rate, channels, segments (each holding its id) and blocks; the
  // flag is cleared.
  LAudioInfo(const LAudioInfo& other);
  // The same, the flag copied too; the old segments release their ids first.
  LAudioInfo& operator=(const LAudioInfo& other);
  virtual ~LAudioInfo();

  void Clear();  // frees segments and blocks

  LAudioInfoBlock* blocks = nullptr;
  int32_t sampleRate = 44100;
  uint8_t channels = 1;
  uint8_t flag = 0;
  LAudioCacheEntry* segments = nullptr;
};

// Whether two records describe the same audio: rate, channels, flag and
// the segments entry by entry (id, frame count, start frame, gain).
bool AudioInfoEquals(const LAudioInfo& a, const LAudioInfo& b);

// Deep copies of the two lists (a node that cannot be allocated is reported
// and left out); a copied segment holds its id.
LAudioInfoBlock* CopyAudioInfoBlockList(const LAudioInfoBlock* source);
LAudioCacheEntry* CopyAudioCacheEntryList(const LAudioCacheEntry* source);
