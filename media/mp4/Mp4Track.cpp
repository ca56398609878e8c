/*
 * Turns a track's run-length tables into sample times and positions. DecodeTimeAt and
 * CompositionOffsetAt step through runs with cursors that the caller holds, so rising indexes cost
 * one pass in total, and a lower index restarts the walk. Seek adds the two results to place each
 * key frame and writes only the read position, leaving the track's stored cursors alone. Sums of
 * time saturate, so damaged tables cannot wrap round to small values.
 */
#include "media/mp4/Mp4Track.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/math/Rational.h"

LMp4Track::~LMp4Track() { CheckedFree(audioCodecData); }

bool LMp4Track::IsAudio() const { return handlerType == FourCCBE("soun"); }
bool LMp4Track::IsVideo() const { return handlerType == FourCCBE("vide"); }

void LMp4Track::SetAudioCodecData(const uint8_t* data, uint64_t size) {
  // The old copy is freed first, so data must not point into it. The size stays 0 unless the copy
  // succeeds.
  CheckedFree(audioCodecData);
  audioCodecData = nullptr;
  audioCodecDataSize = 0;
  if (!data || size == 0) return;
  audioCodecData = static_cast<uint8_t*>(CheckedMalloc(size));
  if (!audioCodecData) return;
  std::memcpy(audioCodecData, data, size);
  audioCodecDataSize = size;
}

void LMp4Track::ExpandSampleToChunk() {
  uint64_t chunks = chunkOffsets.used;
  if (chunks == stsc.used || stsc.used == 0) return;
  LArray<LMp4SampleToChunk> expanded;
  expanded.SetCapacity(chunks);
  if (expanded.capacity < chunks) return;  // no memory: the table stays
  uint64_t source = 0;
  for (uint64_t k = 0; k < chunks; ++k) {
    LMp4SampleToChunk entry = stsc[source];
    entry.firstChunk = static_cast<uint32_t>(k + 1);
    expanded[k] = entry;
    // Chunk numbers are 1-based, so k + 2 is the next chunk. With runs starting at chunks 1 and 4,
    // k = 2 moves to the second run, which then serves chunk 4 onward.
    if (source + 1 < stsc.used && stsc[source + 1].firstChunk == k + 2) ++source;
  }
  expanded.used = chunks;
  stsc = static_cast<LArray<LMp4SampleToChunk>&&>(expanded);
}

void LMp4Track::ComputeStartTimes(uint32_t movieTimescale, uint64_t movieDuration) {
  startDelayMs = 0;
  if (movieTimescale != 0) {
    if (edits.used == 0) {
      // The subtraction is signed because the track may outlast the movie. At timescale 600, 6000
      // - 5700 = 300 units gives 500 ms.
      int64_t gap = static_cast<int64_t>(static_cast<uint32_t>(movieDuration)) -
                    static_cast<int64_t>(static_cast<uint32_t>(duration));
      startDelayMs = RescaleRounded(gap, 1000, movieTimescale, kRoundNearest);
    } else if (edits[0].mediaTime == -1) {
      startDelayMs = RescaleRounded(edits[0].segmentDuration, 1000, movieTimescale, kRoundNearest);
    }
  }
  mediaStartMs = 0;
  for (uint64_t i = 0; i < edits.used; ++i) {
    // Empty edits only delay the start, so the first edit with a real media time decides.
    if (edits[i].mediaTime != -1) {
      mediaStartMs = RescaleRounded(edits[i].mediaTime, 1000, mediaTimescale, kRoundNearest);
      break;
    }
  }
}

uint64_t LMp4Track::SampleTotal() const { return sampleSizes.used ? sampleSizes.used : sampleCount; }

uint64_t LMp4Track::SampleTime(uint64_t index) const {
  uint64_t entry = 0, first = 0, timeBefore = 0;
  return DecodeTimeAt(index, &entry, &first, &timeBefore);
}

uint64_t LMp4Track::TimeToSample(uint64_t target) const {
  uint64_t time = 0, first = 0;
  for (uint64_t e = 0; e < stts.used; ++e) {
    uint64_t count = stts[e].count, delta = stts[e].delta;
    uint64_t span = count * delta;
    // With runs of 3 x 100 and 2 x 50, target 370 falls in the second: 3 + 70 / 50 = sample 4.
    if (target < SaturatingAdd(time, span)) return first + (delta ? (target - time) / delta : 0);
    time = SaturatingAdd(time, span);
    first += count;
  }
  return SampleTotal();
}

uint64_t LMp4Track::TotalDuration() {
  // A sum of 0 looks the same as not computed and is simply added up again.
  if (cachedAudioLength == 0) {
    uint64_t total = 0;
    for (uint64_t e = 0; e < stts.used; ++e) total = SaturatingAdd(total, uint64_t{stts[e].count} * stts[e].delta);
    cachedAudioLength = total;
  }
  return cachedAudioLength;
}

uint64_t LMp4Track::DecodeTimeAt(uint64_t index, uint64_t* entry, uint64_t* first, uint64_t* timeBefore) const {
  // The three cursor values describe one run and must be reset together.
  if (index < *first) *entry = *first = *timeBefore = 0;
  while (*entry < stts.used && index >= *first + stts[*entry].count) {
    *timeBefore = SaturatingAdd(*timeBefore, uint64_t{stts[*entry].count} * stts[*entry].delta);
    *first += stts[*entry].count;
    ++*entry;
  }
  if (*entry >= stts.used) return *timeBefore;
  return SaturatingAdd(*timeBefore, (index - *first) * stts[*entry].delta);
}

bool LMp4Track::CompositionOffsetAt(uint64_t index, uint64_t* entry, uint64_t* first, int32_t* offset) const {
  if (index < *first) *entry = *first = 0;
  while (*entry < ctts.used && index >= *first + ctts[*entry].count) {
    *first += ctts[*entry].count;
    ++*entry;
  }
  if (*entry >= ctts.used) return false;
  *offset = ctts[*entry].offset;
  return true;
}

bool LMp4Track::Seek(int64_t target, int64_t margin) {
  if (target < 1) target = 0;
  if (syncSamples.used == 0) {
    readPosition = TimeToSample(static_cast<uint64_t>(target));
    return true;
  }
  // Composition times of the sync samples in order, both tables walked
  // forward once.
  uint64_t sttsEntry = 0, sttsFirst = 0, timeBefore = 0, cttsEntry = 0, cttsFirst = 0;
  auto indexOf = [&](uint64_t s) { return syncSamples[s] ? uint64_t{syncSamples[s]} - 1 : 0; };
  // A negative margin counts as 0, and the sum is held at the maximum instead of overflowing.
  int64_t limit = margin > 0 && target > INT64_MAX - margin ? INT64_MAX : target + (margin > 0 ? margin : 0);
  // Stays chosen when every key frame lies before the target.
  uint64_t chosen = indexOf(syncSamples.used - 1);
  for (uint64_t s = 0; s < syncSamples.used; ++s) {
    uint64_t index = indexOf(s);
    uint64_t decode = DecodeTimeAt(index, &sttsEntry, &sttsFirst, &timeBefore);
    int32_t offset = 0;
    if (!CompositionOffsetAt(index, &cttsEntry, &cttsFirst, &offset)) offset = 0;
    // Times past 2^62 come only from damaged tables; they compare as huge.
    int64_t time = (decode > (uint64_t{1} << 62) ? int64_t{1} << 62 : static_cast<int64_t>(decode)) + offset;
    if (time == target) {
      chosen = index;
      break;
    }
    if (time > target) {
      // With key frames at 1000 and 2000 and target 1900, a margin of 150 takes 2000, while 50
      // falls back to 1000. Before the first key frame there is nothing to fall back to.
      chosen = (s == 0 || time <= limit) ? index : indexOf(s - 1);
      break;
    }
  }
  readPosition = chosen;
  return true;
}
