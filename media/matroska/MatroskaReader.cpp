// Opening a Matroska file: the top-level scan, the SeekHead pass, the segment
// Info, the TrackEntries, the Cues and the cluster scan that indexes key
// blocks when the Cues are not used.
#include "media/matroska/MatroskaReader.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/matroska/MatroskaEbml.h"

namespace {

// The length-marker bits stay in these ids, so they compare directly with LEbmlHeader::id.
// ParseTrackEntry matches on them, the children of Video and Audio included.
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kTrackType = 0x83;
constexpr uint32_t kFlagLacing = 0x9C;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kCodecPrivate = 0x63A2;
constexpr uint32_t kDefaultDuration = 0x23E383;
constexpr uint32_t kVideo = 0xE0;
constexpr uint32_t kAudio = 0xE1;
constexpr uint32_t kPixelWidth = 0xB0;
constexpr uint32_t kPixelHeight = 0xBA;
constexpr uint32_t kDisplayWidth = 0x54B0;
constexpr uint32_t kDisplayHeight = 0x54BA;
constexpr uint32_t kFlagInterlaced = 0x9A;
constexpr uint32_t kSamplingFrequency = 0xB5;
constexpr uint32_t kChannels = 0x9F;
constexpr uint32_t kBitDepth = 0x6264;

// The master-element loop: handle(header) reads or skips one child of a
// size above 0 and answers false to fail the element. The file is put at the
// child's end afterwards, so a handler may stop early. A child reaching past
// its parent fails the parent: no read leaves the element it belongs to.
template <typename Handler>
bool ForEachChild(LBufferedFile& file, uint64_t fileSize, uint64_t size, Handler&& handle) {
  uint64_t consumed = 0;
  while (consumed < size) {
    LEbmlHeader h;
    if (!ReadElementHeader(file, fileSize, &h)) return false;
    // The header is counted before the range test, so a header that crosses the parent's end is
    // caught first and size - consumed cannot wrap. With size 10 and consumed 8, a 3-byte header
    // gives 11, and the child fails instead of being measured against a huge remainder.
    consumed += h.length;
    // An empty child does not reach the handler, so the field it would set keeps its earlier
    // value.
    if (h.size == 0) continue;
    if (consumed > size || h.size > size - consumed) return false;
    uint64_t end = file.Tell() + h.size;
    if (h.id != kMkvCrc32 && h.id != kMkvVoid && !handle(h)) return false;
    if (file.Tell() != end) file.Seek(end);
    consumed += h.size;
  }
  return true;
}

// A string or binary child read whole into a block one byte longer, ending
// in zero; false only when the block cannot be allocated.
bool ReadBytes(LBufferedFile& file, uint64_t size, uint8_t** data, uint64_t* length) {
  uint8_t* block = static_cast<uint8_t*>(CheckedMalloc(size + 1));
  if (!block) return false;
  uint64_t got = file.Read(block, size);
  // Clears the terminator and whatever a short read left unfilled: with size 4 and 1 byte read,
  // the last 4 of the 5 bytes become zero. *length still reports the declared size.
  std::memset(block + got, 0, size + 1 - got);
  // A repeated child replaces the earlier value. The old block is freed after the new allocation
  // succeeded, so on failure *data still owns what it had.
  CheckedFree(*data);
  *data = block;
  *length = size;
  return true;
}

}  // namespace

// Frees the two owned blocks and clears pointers and sizes, so a second call has no stale pointer
// to free. The plain number fields are left as they are.
void LMatroskaTrack::Release() {
  CheckedFree(codecId);
  CheckedFree(codecPrivate);
  codecId = nullptr;
  codecPrivate = nullptr;
  codecIdSize = codecPrivateSize = 0;
}

// Takes over the codec id and private data blocks of other, leaving it without them, and copies
// the rest. The blocks held here before are freed.
void LMatroskaTrack::MoveFrom(LMatroskaTrack& other) {
  // Without this test a self-move would release the blocks it is about to take.
  if (this == &other) return;
  Release();
  number = other.number;
  type = other.type;
  flagLacing = other.flagLacing;
  defaultDuration = other.defaultDuration;
  codecId = std::exchange(other.codecId, nullptr);
  codecIdSize = std::exchange(other.codecIdSize, 0);
  codecPrivate = std::exchange(other.codecPrivate, nullptr);
  codecPrivateSize = std::exchange(other.codecPrivateSize, 0);
  pixelWidth = other.pixelWidth;
  pixelHeight = other.pixelHeight;
  displayWidth = other.displayWidth;
  displayHeight = other.displayHeight;
  interlaced = other.interlaced;
  channels = other.channels;
  bitDepth = other.bitDepth;
  samplingFrequency = other.samplingFrequency;
}

// Opening yields no result here. A file that cannot be opened or is empty adds no streams, which
// is how ProbeMatroskaStreams recognises it.
LMatroskaReader::LMatroskaReader(const char16_t* path, bool video) : video_(video) { Open(path); }

LMatroskaReader::~LMatroskaReader() {
  FreeStreamInfoList(videoStreams_);
  FreeStreamInfoList(audioStreams_);
}

void LMatroskaReader::SkipTo(uint64_t position) {
  if (file_.Tell() != position) file_.Seek(position);
}

void LMatroskaReader::Open(const char16_t* path) {
  if (!file_.Open(path, 5000)) return;
  fileSize_ = file_.GetSize();
  if (fileSize_ == 0) return;
  // A file below kScanLimit has its clusters walked to build the index and count payload. In a
  // larger one, clusters of known size are stepped over and the index comes from the Cues.
  bool small = fileSize_ < kScanLimit;
  ScanTopLevel(std::min(fileSize_, kScanLimit), small);
  // The SeekHead is needed when the linear scan ended before it met Info, Tracks or Cues. Finish
  // runs in either case, on whatever was gathered.
  if (!(infoRead_ && tracksRead_ && cuesDone_)) FollowSeekHead();
  Finish();
}

void LMatroskaReader::ScanTopLevel(uint64_t scanLimit, bool small) {
  uint64_t offset = 0;
  file_.Seek(0);
  // The limit is evaluated again on each pass because a cluster of unknown size sets fullScan_
  // midway, which extends the scan to the end of the file.
  while (offset < (fullScan_ ? fileSize_ : scanLimit)) {
    SkipTo(offset);
    LEbmlHeader h;
    if (!ReadElementHeader(file_, fileSize_, &h)) break;
    uint64_t start = offset;
    offset += h.length;
    bool ok = true;
    switch (h.id) {
      case kMkvSegment:
        // The first payload byte of the Segment is the base that ParseSeekHead and ParseCuePoint
        // add to stored positions. Only the header was added to offset, so the next pass reads the
        // Segment's first child.
        segmentStart_ = offset;
        continue;  // its children are the top level
      case kMkvSeekHead:
        // Recorded by the position of its header, the same form as the entries in seeks_, so
        // FollowSeekHead does not parse this SeekHead again.
        AppendItem(visitedSeekHeads_, start);
        ok = ParseSeekHead(h.size);
        break;
      case kMkvInfo:
        // The flag takes the result too: after a failed parse it stays false, and FollowSeekHead
        // may try again through a SeekHead entry.
        ok = infoRead_ = ParseInfo(h.size);
        break;
      case kMkvTracks:
        ok = tracksRead_ = ParseTracks(h.size);
        break;
      case kMkvCues:
        // When clusters are walked, their key blocks fill index_. Parsing the Cues as well would
        // enter the same points twice, so they are marked done unread.
        if (small || fullScan_) {
          cuesDone_ = true;
        } else {
          ok = cuesDone_ = ParseCues(h.size);
        }
        break;
      case kMkvEbmlHeader:
      case kMkvCrc32:
      case kMkvVoid:
      case kMkvChapters:
      case kMkvTags:
      case kMkvAttachments:
        break;
      case kMkvCluster:
        // Zero stands for "no cluster yet". Finish and SeekToTicks fall back to this position when
        // there is no index.
        if (firstCluster_ == 0) firstCluster_ = start;
        // Such a cluster has no stored end to jump to, so its children must be walked to find
        // where the next top-level element begins.
        if (h.unknownSize) {
          fullScan_ = true;
          cuesDone_ = true;
        }
        if (small || h.unknownSize) {
          clustersScanned_ = true;
          ok = ScanCluster(h.size, start) != kFailed;
        } else {
          // GetBitRate answers 0 while this is false, since payloadBytes_ does not cover a cluster
          // that was stepped over.
          clustersScanned_ = false;
        }
        break;
      default:
        // An unlisted id ends the scan but keeps what was read; FollowSeekHead can still reach the
        // missing elements.
        return;
    }
    if (!ok) return;
    // After a cluster of unknown size, WalkCluster has left the file at the next top-level id or
    // at the end. Otherwise the stored size decides: payload start 1012 with size 500 continues at
    // 1512.
    offset = h.unknownSize ? file_.Tell() : offset + h.size;
  }
}

// Nested SeekHeads first (each position read once, so SeekHeads that point
// at themselves or at each other end), then the Info, Tracks and Cues the
// linear scan did not reach.
void LMatroskaReader::FollowSeekHead() {
  for (;;) {
    uint64_t i = 0;
    while (i < seeks_.used && seeks_[i].id != kMkvSeekHead) ++i;
    if (i == seeks_.used) break;
    uint64_t position = seeks_[i].position;
    // The last entry fills the gap, as order does not matter here. The entry is removed before its
    // SeekHead is parsed, because that parse may append to seeks_.
    seeks_[i] = seeks_[seeks_.used - 1];
    --seeks_.used;
    bool visited = false;
    for (uint64_t v = 0; v < visitedSeekHeads_.used; ++v) visited = visited || visitedSeekHeads_[v] == position;
    if (visited) continue;
    AppendItem(visitedSeekHeads_, position);
    if (position >= fileSize_) return;
    file_.Seek(position);
    LEbmlHeader h;
    if (!ReadElementHeader(file_, fileSize_, &h) || !ParseSeekHead(h.size)) return;
  }
  for (uint64_t i = 0; i < seeks_.used; ++i) {
    uint64_t id = seeks_[i].id;
    // The flags are tested per entry, so a second entry for Tracks is skipped once the first was
    // parsed successfully.
    bool wanted = (id == kMkvInfo && !infoRead_) || (id == kMkvTracks && !tracksRead_) || (id == kMkvCues && !cuesDone_);
    if (!wanted) continue;
    if (seeks_[i].position >= fileSize_) return;
    file_.Seek(seeks_[i].position);
    LEbmlHeader h;
    if (!ReadElementHeader(file_, fileSize_, &h)) return;
    // An entry that names another element than the one there is passed over.
    if (h.id != id) continue;
    if (id == kMkvInfo) {
      if (!(infoRead_ = ParseInfo(h.size))) return;
    } else if (id == kMkvTracks) {
      if (!(tracksRead_ = ParseTracks(h.size))) return;
    } else if (!(cuesDone_ = ParseCues(h.size))) {
      return;
    }
  }
}

// Appends one entry to seeks_ for each Seek that holds both an id and a position; an incomplete
// Seek is dropped without failing the SeekHead.
bool LMatroskaReader::ParseSeekHead(uint64_t size) {
  return ForEachChild(file_, fileSize_, size, [&](const LEbmlHeader& seek) {
    if (seek.id != kMkvSeek) return true;
    uint64_t id = 0, position = 0;
    bool haveId = false, havePosition = false;
    bool ok = ForEachChild(file_, fileSize_, seek.size, [&](const LEbmlHeader& c) {
      if (c.id == kMkvSeekId) {
        // The payload is itself an element id. Read big-endian, the bytes 15 49 A9 66 give
        // 0x1549A966, which equals kMkvInfo.
        id = ReadUnsigned(file_, c.size);
        haveId = true;
      } else if (c.id == kMkvSeekPosition) {
        position = ReadUnsigned(file_, c.size);
        havePosition = true;
      }
      return true;
    });
    // The last condition keeps the sum below from wrapping. Whether the position lies inside the
    // file is tested by FollowSeekHead before it seeks.
    if (ok && haveId && havePosition && position <= UINT64_MAX - segmentStart_) {
      LMatroskaSeekEntry entry;
      entry.id = id;
      // Stored positions count from the Segment's payload: 4000 with segmentStart_ 52 becomes file
      // position 4052.
      entry.position = position + segmentStart_;
      if (!AppendItem(seeks_, entry)) OnAllocationFailure();
    }
    return ok;
  });
}

// Both values are optional. Finish replaces a scale of 0 and, if block times were seen, derives a
// duration that is not positive.
bool LMatroskaReader::ParseInfo(uint64_t size) {
  return ForEachChild(file_, fileSize_, size, [&](const LEbmlHeader& c) {
    if (c.id == kMkvTimecodeScale) timecodeScale_ = ReadUnsigned(file_, c.size);
    else if (c.id == kMkvDuration) duration_ = ReadFloat(file_, c.size);
    return true;
  });
}

bool LMatroskaReader::ParseTracks(uint64_t size) {
  return ForEachChild(file_, fileSize_, size, [&](const LEbmlHeader& c) {
    return c.id != kMkvTrackEntry || ParseTrackEntry(c.size);
  });
}

// The Video and Audio masters are entered in place: their children count as
// the entry's own. A child reaching past the entry ends it, keeping what was
// read.
bool LMatroskaReader::ParseTrackEntry(uint64_t size) {
  LMatroskaTrack track;
  uint64_t consumed = 0;
  bool allocated = true;
  while (consumed < size) {
    LEbmlHeader h;
    if (!ReadElementHeader(file_, fileSize_, &h)) break;
    consumed += h.length;
    // Only the master's header is counted and its payload is not skipped, so the next pass reads
    // its first child. A Video header of 2 bytes with 20 bytes of payload adds 2 here, and the 20
    // are counted child by child.
    if (h.id == kVideo || h.id == kAudio || h.size == 0) continue;
    if (consumed > size || h.size > size - consumed) break;
    uint64_t end = file_.Tell() + h.size;
    switch (h.id) {
      case kTrackNumber: {
        uint64_t n = ReadUnsigned(file_, h.size);
        // A number beyond int32 becomes -1: StoreTrack then lists no stream for the track, and
        // ReadBlock matches no block to it.
        track.number = n > INT32_MAX ? -1 : static_cast<int32_t>(n);
        break;
      }
      case kTrackType: track.type = static_cast<uint32_t>(ReadUnsigned(file_, h.size)); break;
      case kFlagLacing: track.flagLacing = static_cast<uint32_t>(ReadUnsigned(file_, h.size)); break;
      case kCodecId: allocated = ReadBytes(file_, h.size, &track.codecId, &track.codecIdSize); break;
      case kCodecPrivate:
        // Private data above the cap is skipped by SkipTo below, and the rest of the entry is
        // still used.
        if (h.size <= kMaxPayload) allocated = ReadBytes(file_, h.size, &track.codecPrivate, &track.codecPrivateSize);
        break;
      case kDefaultDuration: track.defaultDuration = ReadUnsigned(file_, h.size); break;
      case kPixelWidth: track.pixelWidth = ReadUnsigned(file_, h.size); break;
      case kPixelHeight: track.pixelHeight = ReadUnsigned(file_, h.size); break;
      case kDisplayWidth: track.displayWidth = ReadUnsigned(file_, h.size); break;
      case kDisplayHeight: track.displayHeight = ReadUnsigned(file_, h.size); break;
      case kFlagInterlaced: track.interlaced = static_cast<int32_t>(ReadUnsigned(file_, h.size)); break;
      case kSamplingFrequency: track.samplingFrequency = ReadFloat(file_, h.size); break;
      // GetChannels narrows this to uint8_t. The cap makes 300 read as 255, where plain narrowing
      // would give 44.
      case kChannels: track.channels = static_cast<int32_t>(std::min<uint64_t>(ReadUnsigned(file_, h.size), 255)); break;
      case kBitDepth: track.bitDepth = static_cast<int32_t>(std::min<uint64_t>(ReadUnsigned(file_, h.size), 64)); break;
      default: break;
    }
    if (!allocated) return false;
    SkipTo(end);
    consumed += h.size;
  }
  StoreTrack(track);
  return true;
}

// Type 1 goes to videoTrack_ and type 2 to audioTrack_, where a later track replaces an earlier
// one, while the stream lists gain an entry per numbered track. Other types are dropped.
void LMatroskaReader::StoreTrack(LMatroskaTrack& track) {
  auto clamp = [](uint64_t v) { return static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX)); };
  if (track.type == 1) {
    int32_t number = track.number;
    int32_t width = clamp(track.pixelWidth), height = clamp(track.pixelHeight);
    videoTrack_.MoveFrom(track);
    if (number >= 0 && !AppendVideoStreamInfo(videoStreams_, width, height)) OnAllocationFailure();
  } else if (track.type == 2) {
    int32_t number = track.number;
    double rate = track.samplingFrequency;
    // Converting a double outside the uint32 range is undefined, so it is tested first. NaN fails
    // the comparison as well and gives 0.
    uint32_t rateInt = rate > 0 && rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
    uint32_t channels = static_cast<uint32_t>(track.channels);
    audioTrack_.MoveFrom(track);
    if (number >= 0 && !AppendAudioStreamInfo(audioStreams_, channels, rateInt, number, u"")) OnAllocationFailure();
  }
}

// Entries are appended in file order and stay in index_ even if a later CuePoint fails; Finish
// puts them in time order.
bool LMatroskaReader::ParseCues(uint64_t size) {
  bool ok = ForEachChild(file_, fileSize_, size, [&](const LEbmlHeader& c) {
    return c.id != kMkvCuePoint || ParseCuePoint(c.size);
  });
  return ok;
}

// Cues of several tracks keep the selected track's entries (Cues of one
// track stay whole). Done once everything is read: a SeekHead may lead to
// the Cues before the Tracks.
void LMatroskaReader::KeepSelectedCues() {
  bool mixed = false;
  // If the entries share one track they are kept even when it is not the selected one, so an audio
  // reader can still seek by the video track's Cues.
  for (uint64_t i = 1; i < index_.used; ++i) mixed = mixed || index_[i].track != index_[0].track;
  if (!mixed) return;
  int32_t keep = Selected().number;
  for (uint64_t i = 0; i < index_.used;) {
    if (index_[i].track != keep) {
      // The entry moved in has not been tested yet, so i stays. This can break time order:
      // dropping the first of times 0, 5, 9 leaves 9, 5. Finish therefore calls this before its
      // order check.
      index_[i] = index_[index_.used - 1];
      --index_.used;
    } else {
      ++i;
    }
  }
}

// Adds at most one index entry per CuePoint; with several CueTrackPositions, the position comes
// from the last.
bool LMatroskaReader::ParseCuePoint(uint64_t size) {
  uint64_t time = 0, track = 0;
  int64_t position = -1;
  bool havePositions = false;
  bool ok = ForEachChild(file_, fileSize_, size, [&](const LEbmlHeader& c) {
    if (c.id == kMkvCueTime) {
      time = ReadUnsigned(file_, c.size);
    } else if (c.id == kMkvCueTrackPositions) {
      havePositions = true;
      // Starting over keeps a CueTrackPositions without a cluster position from taking the
      // previous one's.
      position = -1;
      return ForEachChild(file_, fileSize_, c.size, [&](const LEbmlHeader& p) {
        if (p.id == kMkvCueTrack) {
          track = ReadUnsigned(file_, p.size);
        } else if (p.id == kMkvCueClusterPosition) {
          uint64_t at = ReadUnsigned(file_, p.size);
          // The value -1 marks an entry with no usable position; SeekToTicks and Finish test for
          // it before they seek.
          position = at < fileSize_ ? static_cast<int64_t>(at + segmentStart_) : -1;
        }
        return true;
      });
    }
    return true;
  });
  if (ok && havePositions) {
    LMatroskaIndexEntry entry;
    entry.track = track > INT32_MAX ? -1 : static_cast<int32_t>(track);
    entry.position = position;
    // Clearing the top bit keeps the signed time from turning negative.
    entry.time = static_cast<int64_t>(time & INT64_MAX);
    if (!AppendItem(index_, entry)) OnAllocationFailure();
  }
  return ok;
}

// Indexes the selected track's key blocks of one cluster and counts its
// payload bytes.
int LMatroskaReader::ScanCluster(uint64_t size, uint64_t clusterPosition) {
  // Since readData is false, no payload is loaded. The packet just carries time and key flag from
  // ReadBlock to NoteBlockTime.
  LMediaPacket scratch;
  return WalkCluster(size, scratch, false, clusterPosition);
}

// Receives the blocks of the selected track, key or not, during a scan. ReadBlock matches them by
// track number, so Tracks must have been parsed before the clusters.
void LMatroskaReader::NoteBlockTime(int64_t time, int32_t keyValue, uint64_t clusterPosition) {
  if (time >= 0) {
    if (!timeSeen_) {
      largestTime_ = time;
      timeSeen_ = true;
    } else if (time > largestTime_) {
      // The latest step stands in for the length of the final block. Times 0, 40, 80 leave
      // largestTime_ 80 and lastIncrease_ 40, from which Finish makes a duration of 120 ticks.
      lastIncrease_ = time - largestTime_;
      largestTime_ = time;
    }
  }
  if (keyValue & 1) {
    LMatroskaIndexEntry entry;
    entry.track = Selected().number;
    // The position is that of the cluster, not the block, so key blocks of one cluster share it
    // and a seek resumes at the cluster's start.
    entry.position = static_cast<int64_t>(clusterPosition);
    entry.time = time;
    if (!AppendItem(index_, entry)) OnAllocationFailure();
  }
}

void LMatroskaReader::Finish() {
  KeepSelectedCues();
  if (timecodeScale_ == 0) timecodeScale_ = 1000000;
  // Written as a negation so that NaN is replaced along with zero and negative durations.
  if (!(duration_ > 0.0) && timeSeen_) duration_ = static_cast<double>(largestTime_) + static_cast<double>(lastIncrease_);
  bool unordered = false;
  for (uint64_t i = 1; i < index_.used; ++i) {
    // FindIndexEntry runs a binary search over unsigned times, so order is checked and sorted by
    // the same unsigned comparison. A negative block time therefore sorts last.
    unordered = unordered || static_cast<uint64_t>(index_[i - 1].time) > static_cast<uint64_t>(index_[i].time);
  }
  if (unordered) {
    std::stable_sort(index_.items, index_.items + index_.used, [](const LMatroskaIndexEntry& a, const LMatroskaIndexEntry& b) {
      return static_cast<uint64_t>(a.time) < static_cast<uint64_t>(b.time);
    });
  }
  if (video_ && videoTrack_.codecPrivate && videoTrack_.codecPrivateSize > 0) {
    SetCodecPrivateData(videoTrack_.codecPrivate, videoTrack_.codecPrivateSize);
  }
  // Matches the file position set below, so GetNextKeyFrameMs answers from entry 1 until a seek
  // changes it.
  currentEntry_ = 0;
  // Without an index (a large file without Cues) reading starts at the
  // first cluster, so the packets still come.
  file_.Seek(index_.used > 0 && index_[0].position >= 0 ? static_cast<uint64_t>(index_[0].position) : firstCluster_);
}

// Runs a complete open and hands over the streams found. On false the caller's lists are
// untouched; on true their old contents are freed first, so both pointers must be initialised.
bool ProbeMatroskaStreams(const char16_t* path, LVideoStreamInfo** videos, LAudioStreamInfo** audios) {
  LMatroskaReader reader(path, true);
  if (!reader.VideoStreams() && !reader.AudioStreams()) return false;
  FreeStreamInfoList(*videos);
  FreeStreamInfoList(*audios);
  // Entries are built anew instead of handing over the reader's list, which its destructor frees
  // on return.
  for (LVideoStreamInfo* v = reader.VideoStreams(); v; v = v->next) {
    if (!AppendVideoStreamInfo(*videos, v->width, v->height)) OnAllocationFailure();
  }
  for (LAudioStreamInfo* a = reader.AudioStreams(); a; a = a->next) {
    if (!AppendAudioStreamInfo(*audios, a->channels, a->sampleRate, a->streamId, a->language)) OnAllocationFailure();
  }
  return true;
}
