// Fragmented files: the segment index, the structure check of movie
// fragments, and the sample tables gathered from the fragments of the
// selected track when the movie header gives no duration.
#include "base/containers/CheckedAlloc.h"
#include "media/mp4/Mp4Reader.h"

namespace {

// Bytes a "trun" holds per sample for its flags.
uint64_t TrunSampleBytes(uint32_t flags) {
  // Each of the four flags adds one 32-bit field to every sample: flags 0x301 give 8 bytes, since
  // bit 0x01 belongs to the header.
  uint64_t n = 0;
  for (uint32_t bit : {0x100u, 0x200u, 0x400u, 0x800u})
    if (flags & bit) n += 4;
  return n;
}

// Bytes before a "trun"'s per-sample fields, counted from the box start.
uint64_t TrunHeaderBytes(uint32_t flags) { return 16 + ((flags & 1) ? 4 : 0) + ((flags & 4) ? 4 : 0); }

}  // namespace

// Takes the duration of the movie from the sum of the subsegment durations. The first index
// counts: later calls return true and change nothing, whatever the first one gave.
bool LMp4Reader::ParseSidx(uint64_t offset, uint64_t payload) {
  if (sidxSeen_) return true;
  sidxSeen_ = 1;
  // Twelve payload bytes make the version at offset 8 readable before the full header is checked.
  if (payload <= 11) return false;
  uint8_t* data = ReadWholeBox(offset, payload);
  if (!data) return false;
  // The buffer starts at the payload, so base is set 8 bytes before it to make offsets count from
  // the box start. Offsets below 8 must not be read.
  LMp4Box box{FourCCBE("sidx"), data - 8, payload + 8};
  bool ok = false;
  uint8_t version = box.U8(8);
  // Start of the reference table: the earliest time and first offset take 4 bytes each in version
  // 0 and 8 each otherwise. The 16-bit count sits just before it.
  uint64_t references = version == 0 ? 32 : 40;
  if (box.Has(references - 4, 4)) {
    sidxReferenceId_ = box.U32(12);
    sidxTimescale_ = box.U32(16);
    if (version == 0) {
      sidxEarliestTime_ = box.U32(20);
      sidxFirstOffset_ = box.U32(24);
    } else {
      sidxEarliestTime_ = box.U64(20);
      sidxFirstOffset_ = box.U64(28);
    }
    sidxReferenceCount_ = box.U16(references - 2);
    // Only the references the box holds are taken.
    uint64_t fit = (box.length - references) / 12;
    // A version 0 box of length 92 has room for (92 - 32) / 12 = 5 references, even if it declares
    // 10. sidxReferenceCount_ keeps the declared number.
    uint64_t count = sidxReferenceCount_ < fit ? sidxReferenceCount_ : fit;
    sidxReferences_.used = 0;
    sidxReferences_.SetCapacity(count);
    // If the allocation fell short, no element may be written.
    if (sidxReferences_.capacity < count) count = 0;
    uint64_t total = 0;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t at = references + 12 * i;
      sidxReferences_[i] = LMp4SegmentReference{box.U32(at), box.U32(at + 4), box.U32(at + 8)};
      total = SaturatingAdd(total, sidxReferences_[i].subsegmentDuration);
    }
    sidxReferences_.used = count;
    // Without a timescale the total has no unit, so the previous duration stays. Three references
    // of 180000 at timescale 90000 make 6 seconds.
    if (sidxTimescale_ != 0) {
      movieDuration_ = total;
      movieTimescale_ = sidxTimescale_;
      ok = true;
    }
  }
  CheckedFree(data);
  return ok;
}

// Checks the structure and keeps no samples; BuildFragmentIndex gathers those in a pass of its
// own. selected_ must be set, because each track id is compared with its own.
bool LMp4Reader::ParseMoof(uint64_t offset, uint64_t payload) {
  uint8_t* data = ReadWholeBox(offset, payload);
  if (!data) return false;
  uint64_t listed = 0;
  for (LVideoStreamInfo* v = videoStreams_; v; v = v->next) ++listed;
  for (LAudioStreamInfo* a = audioStreams_; a; a = a->next) ++listed;
  // Each level: too few bytes for a header fails, a size of 0 or one that
  // leaves the box ends the check successfully.
  auto walk = [](const uint8_t*& cursor, uint64_t& remaining, LMp4Box& box) -> int {
    LMp4ChildResult next = NextMp4ChildBox(&cursor, &remaining, &box);
    if (next == kMp4ChildFound) return 1;
    return next == kMp4ChildStray ? -1 : 0;
  };
  bool ok = true, headerSeen = false, done = false;
  uint64_t selectedTrafs = 0;
  const uint8_t* cursor = data;
  uint64_t remaining = payload;
  LMp4Box box;
  while (ok && !done) {
    int step = walk(cursor, remaining, box);
    if (step <= 0) {
      ok = step == 0;
      break;
    }
    if (box.type == FourCCBE("mfhd")) {
      // Version 1 is held to a longer box, 20 bytes against 16.
      uint64_t least = box.Has(8, 1) && box.U8(8) == 1 ? 20 : 16;
      if (box.length < least) ok = false;
      headerSeen = true;
    } else if (box.type == FourCCBE("traf")) {
      // A "traf" ahead of the "mfhd" fails the whole fragment.
      if (!headerSeen) {
        ok = false;
        break;
      }
      const uint8_t* inner = box.Payload();
      uint64_t left = box.PayloadSize();
      LMp4Box child;
      bool ours = false;
      for (;;) {
        int innerStep = walk(inner, left, child);
        if (innerStep <= 0) {
          if (innerStep < 0) ok = false;
          break;
        }
        if (child.type == FourCCBE("tfhd")) {
          if (child.length < 12) break;  // the whole "traf" is skipped
          if (child.length < 16) {
            ok = false;
            break;
          }
          // For another track the inner walk stops here, so its runs are not checked.
          if (child.U32(12) != selected_->trackId) break;
          ours = true;
          // The selected track may have at most as many "traf" boxes in one "moof" as there are
          // streams listed; with two streams, a third one fails.
          if (++selectedTrafs > listed) {
            ok = false;
            break;
          }
        } else if (child.type == FourCCBE("trun") && ours) {
          if (child.length < 16) {
            ok = false;
            break;
          }
          uint32_t flags = child.U32(8) & 0xFFFFFF;
          uint64_t samples = child.U32(12);
          uint64_t header = TrunHeaderBytes(flags);
          // The header test comes first so that the subtraction cannot wrap. With flags 0x301 and
          // 10 samples the header takes 20 bytes and the fields 80, so the box needs at least 100.
          if (header > child.length || (child.length - header) < samples * TrunSampleBytes(flags)) {
            ok = false;
            break;
          }
        }
      }
    }
  }
  CheckedFree(data);
  return ok;
}

// Scans the top-level boxes of the file and turns each "trun" of the selected track into one chunk
// with its samples. Everything is gathered in local arrays and moved into the track at the end, so
// a failed append leaves the track's tables as they were.
void LMp4Reader::BuildFragmentIndex() {
  if (!selected_) return;
  LMp4Track& track = *selected_;
  LArray<uint32_t> sizes, syncs;
  LArray<uint64_t> chunks;
  LArray<LMp4SampleToChunk> toChunk;
  LArray<LMp4TimeToSample> times;
  uint64_t lastDecodeTime = 0, moofDurations = 0;
  bool failed = false;
  // Samples are bounded by the file: defaults may claim any count, so no
  // more are gathered than the file has bytes.
  const uint64_t sampleCap = fileSize_;

  uint64_t position = 0;
  uint32_t type;
  uint64_t payloadStart, payloadSize;
  while (!failed && ReadTopLevelHeader(position, &type, &payloadStart, &payloadSize)) {
    uint64_t boxStart = position;
    // A wrapped sum would send position backwards and the scan could repeat itself.
    if (payloadSize > UINT64_MAX - payloadStart) break;
    position = payloadStart + payloadSize;
    if (type != FourCCBE("moof")) continue;
    uint8_t* data = ReadWholeBox(payloadStart, payloadSize);
    // An unreadable fragment ends the scan, but samples gathered before it are still used.
    if (!data) break;
    uint32_t current = 0, defaultDuration = 0, defaultSize = 0, defaultFlags = 0;
    // Restarted for every "moof", so after the scan it covers the last one alone, to be added to
    // the last decode time.
    moofDurations = 0;
    // The boxes of the "moof" walked flat, entering each "traf".
    const uint8_t* levels[2] = {data, nullptr};
    uint64_t left[2] = {payloadSize, 0};
    int depth = 0;
    while (!failed) {
      LMp4Box box;
      // Any end of a "traf", even a malformed one, returns to the outer level, whose cursor
      // already stands behind that "traf".
      if (NextMp4ChildBox(&levels[depth], &left[depth], &box) != kMp4ChildFound) {
        if (depth == 0) break;
        depth = 0;
        continue;
      }
      if (box.type == FourCCBE("traf") && depth == 0) {
        levels[1] = box.Payload();
        left[1] = box.PayloadSize();
        depth = 1;
      } else if (box.type == FourCCBE("tfhd")) {
        if (!box.Has(12, 4)) continue;
        current = box.U32(12);
        uint32_t flags = box.U32(8) & 0xFFFFFF;
        // Optional fields are packed in flag order, so each one present shifts those after it.
        // Flags 0x3A put the default duration at 20, the size at 24 and the flags at 28.
        uint64_t at = 16;
        if (flags & 0x01) at += 8;
        if (flags & 0x02) at += 4;
        if (flags & 0x08) {
          if (!box.Has(at, 4)) continue;
          defaultDuration = box.U32(at);
          at += 4;
        }
        if (flags & 0x10) {
          if (!box.Has(at, 4)) continue;
          defaultSize = box.U32(at);
          at += 4;
        }
        if (flags & 0x20) {
          if (!box.Has(at, 4)) continue;
          defaultFlags = box.U32(at);
        }
      } else if (box.type == FourCCBE("tfdt") && current == track.trackId) {
        if (box.Has(8, 1) && box.U8(8) == 1 && box.Has(12, 8))
          lastDecodeTime = box.U64(12);
        else if (box.Has(12, 4))
          lastDecodeTime = box.U32(12);
      } else if (box.type == FourCCBE("trun") && current == track.trackId) {
        if (!box.Has(12, 4)) continue;
        uint32_t flags = box.U32(8) & 0xFFFFFF;
        uint64_t samples = box.U32(12);
        uint64_t at = 16;
        int64_t dataOffset = 0;
        uint32_t firstFlags = 0;
        if (flags & 0x01) {
          if (!box.Has(at, 4)) continue;
          // The offset is signed and counts from the start of the "moof"; a sum below 0 becomes 0
          // when stored.
          dataOffset = static_cast<int32_t>(box.U32(at));
          at += 4;
        }
        if (flags & 0x04) {
          if (!box.Has(at, 4)) continue;
          firstFlags = box.U32(at);
          at += 4;
        }
        uint64_t perSample = TrunSampleBytes(flags);
        // This bound keeps the field reads of the sample loop inside the box: length 100, fields
        // from 20 and 8 bytes per sample allow 10 samples.
        if (perSample && (box.length - at) / perSample < samples) samples = (box.length - at) / perSample;
        // With no size per sample, the default size limits the run: a file of 1000000 bytes holds
        // at most 2000 samples of 500. Defaults of 0 and 1 are left to the cap below.
        if (!(flags & 0x200) && defaultSize > 1 && samples > fileSize_ / defaultSize) samples = fileSize_ / defaultSize;
        // The difference cannot wrap, because every run is cut here and sizes.used thus stays
        // within the cap.
        if (samples > sampleCap - sizes.used) samples = sampleCap - sizes.used;
        int64_t chunkOffset = static_cast<int64_t>(boxStart) + dataOffset;
        // The chunk must be appended first: its count is then the 1-based chunk number for the
        // next table. A third run of 30 samples adds the entry 3, 30, 1.
        failed = !AppendItem(chunks, static_cast<uint64_t>(chunkOffset < 0 ? 0 : chunkOffset)) ||
                 !AppendItem(toChunk, LMp4SampleToChunk{static_cast<uint32_t>(chunks.used),
                                                        static_cast<uint32_t>(samples), 1});
        for (uint64_t i = 0; i < samples && !failed; ++i) {
          uint32_t duration = defaultDuration, size = defaultSize, sampleFlags = defaultFlags;
          // The fields must be read in this order, each one advancing at; one that is absent
          // leaves the default of the "tfhd".
          if (flags & 0x100) duration = box.U32(at), at += 4;
          if (flags & 0x200) size = box.U32(at), at += 4;
          if (flags & 0x400) sampleFlags = box.U32(at), at += 4;
          if (flags & 0x800) at += 4;  // composition offsets are not kept
          // The flags of the run's header replace those of its first sample, and must do so before
          // the sync test.
          if (i == 0 && (flags & 0x04)) sampleFlags = firstFlags;
          moofDurations = SaturatingAdd(moofDurations, duration);
          // Each sample gets its own time entry with count 1; equal durations are not merged.
          failed = !AppendItem(sizes, size) || !AppendItem(times, LMp4TimeToSample{1, duration});
          // Bit 0x10000 marks a sample that is not a sync sample. The size is already appended, so
          // sizes.used is the 1-based sample number.
          if (!failed && !(sampleFlags & 0x10000))
            failed = !AppendItem(syncs, static_cast<uint32_t>(sizes.used));
        }
      }
    }
    CheckedFree(data);
  }
  // Nothing gathered means the existing tables and durations stay.
  if (failed || sizes.used == 0) return;
  track.sampleSizes = static_cast<LArray<uint32_t>&&>(sizes);
  track.chunkOffsets = static_cast<LArray<uint64_t>&&>(chunks);
  track.stsc = static_cast<LArray<LMp4SampleToChunk>&&>(toChunk);
  track.stts = static_cast<LArray<LMp4TimeToSample>&&>(times);
  track.syncSamples = static_cast<LArray<uint32_t>&&>(syncs);
  // Old composition offsets would belong to other samples, so they are dropped with the tables
  // they came with.
  track.ctts.SetCapacity(0);
  track.constantSampleSize = 0;
  track.sampleCount = static_cast<uint32_t>(track.sampleSizes.used);
  // The cached length and the cursors were worked out for the replaced tables, so they are reset
  // after the new ones are in place.
  track.cachedAudioLength = 0;
  track.ResetCursors();
  // The last decode time plus the durations of the last "moof": 900000 + 90000 = 990000, or 11
  // seconds at timescale 90000. A sum of 0 leaves the durations alone.
  uint64_t end = SaturatingAdd(lastDecodeTime, moofDurations);
  if (end != 0) {
    track.mediaDuration = end;
    movieDuration_ = end;
    // 1000 stands in for a timescale of 0, so that the duration has a usable divisor.
    movieTimescale_ = track.mediaTimescale ? track.mediaTimescale : 1000;
  }
}
