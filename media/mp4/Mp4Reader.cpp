/*
 * Builds, at construction, the state that the packet and query methods later work on. The
 * constructor opens the file and Open walks the top-level boxes. ParseMoov then descends through
 * ParseTrak, ParseMdia and ParseMinf, filling an LMp4Track on the way. SelectTrack lists the
 * finished track and may take ownership of it, leaving selected_ as an alias of videoTrack_ or
 * audioTrack_. Structure is read through ReadDirect, packets through ReadAt and its window, and
 * both check ranges against fileSize_.
 */
#include "media/mp4/Mp4Reader.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

namespace {

// Read-ahead of the packet reads: samples lie close together in the file,
// so one read serves many of them.
constexpr uint64_t kWindowSize = 64 * 1024;

// Three 5-bit letters, each plus 0x60.
void UnpackLanguage(uint16_t packed, char16_t* language) {
  // The first letter sits in the highest bits: 0x15C7 splits into 5, 14 and 7, which become 0x65,
  // 0x6E and 0x67, "eng".
  for (int i = 0; i < 3; ++i) language[i] = static_cast<char16_t>(((packed >> (10 - 5 * i)) & 31) + 0x60);
  language[3] = 0;
}

// Reads 36 bytes from offset, so callers check the box length first. The cast keeps negative
// entries, which rotated or mirrored pictures need.
void LoadMatrix(const LMp4Box& box, uint64_t offset, int32_t* matrix) {
  for (int i = 0; i < 9; ++i) matrix[i] = static_cast<int32_t>(box.U32(offset + 4 * i));
}

// The handler type of a "trak": its "mdia" box's "hdlr", 0 when missing.
uint32_t FindTrackHandler(const LMp4Box& trak) {
  LMp4Box mdia, hdlr;
  if (!FindMp4ChildBox(trak.Payload(), trak.PayloadSize(), FourCCBE("mdia"), &mdia)) return 0;
  if (!FindMp4ChildBox(mdia.Payload(), mdia.PayloadSize(), FourCCBE("hdlr"), &hdlr)) return 0;
  // Offsets into a box count from its start, header included: 8 bytes of header, 4 of version and
  // flags, 4 more, then the handler type at 16.
  return hdlr.Has(16, 4) ? hdlr.U32(16) : 0;
}

}  // namespace

LMp4Reader::LMp4Reader(const char16_t* path, int32_t selector) : selector_(selector) {
  file_ = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting);
  if (file_ == kInvalidFileHandle) return;
  // With a size of 0 each non-empty read is refused, so Open finds nothing and IsFailed reports
  // true.
  if (!PlatformGetFileSizeOf(file_, &fileSize_)) fileSize_ = 0;
  Open();
}

LMp4Reader::~LMp4Reader() {
  FreeStreamInfoList(videoStreams_);
  FreeStreamInfoList(audioStreams_);
  // selected_ is not deleted, since it only points to one of these two tracks.
  delete videoTrack_;
  delete audioTrack_;
  CheckedFree(window_);
  if (file_ != kInvalidFileHandle) PlatformCloseFile(file_);
}

void LMp4Reader::TakeStreamLists(LVideoStreamInfo** video, LAudioStreamInfo** audio) {
  *video = videoStreams_;
  *audio = audioStreams_;
  // The caller owns the lists from here; without the reset the destructor would free them too.
  videoStreams_ = nullptr;
  audioStreams_ = nullptr;
}

bool LMp4Reader::ReadDirect(uint64_t offset, void* destination, uint64_t n) {
  if (n == 0) return true;
  // Written as a subtraction because offset + n could wrap around for sizes taken from the file.
  if (offset > fileSize_ || n > fileSize_ - offset) return false;
  uint64_t done = 0;
  return PlatformReadFileAt(file_, destination, n, offset, &done) && done == n;
}

bool LMp4Reader::ReadAt(uint64_t offset, void* destination, uint64_t n) {
  if (n == 0) return true;
  if (offset > fileSize_ || n > fileSize_ - offset) return false;
  // The whole range must lie in the window. With 65536 bytes held from 1000, a read at 66000 has
  // 536 bytes left: 500 are served from memory, 600 cause a refill starting at 66000.
  if (window_ && offset >= windowStart_ && offset - windowStart_ <= windowFill_ &&
      n <= windowFill_ - (offset - windowStart_)) {
    std::memcpy(destination, window_ + (offset - windowStart_), n);
    return true;
  }
  // Reads of 32 KB or more bypass the window and leave its content valid for the small reads
  // around them.
  if (n >= kWindowSize / 2) return ReadDirect(offset, destination, n);
  if (!window_) {
    window_ = static_cast<uint8_t*>(CheckedMalloc(kWindowSize));
    if (!window_) return ReadDirect(offset, destination, n);
  }
  uint64_t want = fileSize_ - offset < kWindowSize ? fileSize_ - offset : kWindowSize;
  uint64_t done = 0;
  // The buffer is about to be overwritten, so it counts as empty until the read succeeds; a failed
  // read must not leave old bounds over new bytes.
  windowFill_ = 0;
  if (!PlatformReadFileAt(file_, window_, want, offset, &done)) return false;
  windowStart_ = offset;
  windowFill_ = done;
  // Bytes that did arrive stay usable in the window, but this request was not met in full.
  if (done < n) return false;
  std::memcpy(destination, window_, n);
  return true;
}

uint8_t* LMp4Reader::ReadWholeBox(uint64_t offset, uint64_t payload) {
  // The size comes from the file: bounded by what the file holds before
  // anything is allocated.
  if (payload > kMaxWholeBox || offset > fileSize_ || payload > fileSize_ - offset) return nullptr;
  // An empty payload still gets a block, so null means failure and nothing else. The caller
  // releases the block with CheckedFree.
  auto* data = static_cast<uint8_t*>(CheckedMalloc(payload > 0 ? payload : 1));
  if (!data) return nullptr;
  if (!ReadDirect(offset, data, payload)) {
    CheckedFree(data);
    return nullptr;
  }
  return data;
}

bool LMp4Reader::ReadTopLevelHeader(uint64_t position, uint32_t* type, uint64_t* payloadStart,
                                    uint64_t* payloadSize) {
  uint8_t head[16];
  // The walk normally ends here, when fewer than 8 bytes are left at position.
  if (!ReadDirect(position, head, 8)) return false;
  uint64_t size = LoadBE32(head);
  *type = LoadBE32(head + 4);
  uint64_t header = 8;
  // Size 1 announces a 64-bit size after the type; size 0 means the box runs to the end of the
  // file.
  if (size == 1) {
    if (!ReadDirect(position + 8, head + 8, 8)) return false;
    size = LoadBE64(head + 8);
    header = 16;
  } else if (size == 0) {
    size = fileSize_ - position;
  }
  // A "uuid" box carries a 16-byte extended type, which belongs to the header and not to the
  // payload.
  if (*type == FourCCBE("uuid")) {
    uint8_t extended[16];
    if (!ReadDirect(position + header, extended, 16)) return false;
    header += 16;
  }
  // Keeps the payload size from wrapping below zero and makes the walk advance by at least 8 bytes
  // per box. A 64-bit size of 12, for example, is less than its own 16-byte header.
  if (size < header) return false;
  *payloadStart = position + header;
  *payloadSize = size - header;
  return true;
}

void LMp4Reader::Open() {
  uint64_t position = 0;
  uint32_t type;
  uint64_t payloadStart, payloadSize;
  while (ReadTopLevelHeader(position, &type, &payloadStart, &payloadSize)) {
    bool go = true;
    // A "moof" is parsed only once a track is selected, so fragments ahead of the "moov" are
    // passed over. A parser that returns false ends the walk.
    if (type == FourCCBE("moov"))
      go = ParseMoov(payloadStart, payloadSize);
    else if (type == FourCCBE("sidx"))
      go = ParseSidx(payloadStart, payloadSize);
    else if (type == FourCCBE("moof") && selected_)
      go = ParseMoof(payloadStart, payloadSize);
    if (!go || payloadSize > UINT64_MAX - payloadStart) break;
    position = payloadStart + payloadSize;
  }
  // Runs after the walk, when the fragments that follow the "moov" have been seen.
  if (fragmented_ && movieDuration_ == 0 && selector_ != kMp4ListOnly) BuildFragmentIndex();
}

bool LMp4Reader::ParseMoov(uint64_t offset, uint64_t payload) {
  // Only the first "moov" counts; a further one is skipped without ending the walk.
  if (moovSeen_) return true;
  moovSeen_ = 1;
  uint8_t* data = ReadWholeBox(offset, payload);
  if (!data) return false;
  const uint8_t* cursor = data;
  uint64_t remaining = payload;
  bool result = true;
  for (;;) {
    LMp4Box box;
    LMp4ChildResult next = NextMp4ChildBox(&cursor, &remaining, &box);
    // Stray data ends the parsing and stops Open's walk, but a track already selected is kept.
    if (next == kMp4ChildStray) result = false;
    if (next != kMp4ChildFound) break;
    if (box.type == FourCCBE("mvex")) {
      fragmented_ = 1;
      // Clears a duration read from an earlier "mvhd", so that Open's test for the fragment index
      // can hold.
      movieDuration_ = 0;
    } else if (box.type == FourCCBE("mvhd")) {
      uint8_t version = box.Has(8, 1) ? box.U8(8) : 0;
      // Version 1 has 64-bit times and duration, which move the timescale by 8 bytes and the
      // fields after the duration by 12: the rate goes from 28 to 40. ParseTrak passes the
      // timescale and duration on, so they serve only tracks that come after this box.
      if (version == 1 && box.length >= 120) {
        movieTimescale_ = box.U32(28);
        movieDuration_ = box.U64(32);
        preferredRate_ = box.U32(40);
        preferredVolume_ = box.U16(44);
        LoadMatrix(box, 56, matrix_);
        nextTrackId_ = box.U32(116);
      } else if (version != 1 && box.length >= 108) {
        movieTimescale_ = box.U32(20);
        movieDuration_ = box.U32(24);
        preferredRate_ = box.U32(28);
        preferredVolume_ = box.U16(32);
        LoadMatrix(box, 44, matrix_);
        nextTrackId_ = box.U32(104);
      } else {
        result = false;
        break;
      }
    } else if (box.type == FourCCBE("trak")) {
      LMp4Track* track = CheckedNew<LMp4Track>();
      if (!track) continue;
      // Set before any child is parsed, so the handler type is known whatever the order of the
      // boxes inside "mdia".
      track->handlerType = FindTrackHandler(box);
      ParseTrak(box, *track);
      if (track->IsAudio() && track->audio.codec == kAudioCodecAc3) {
        // Left to the other readers, unless a wanted video track came first.
        FreeStreamInfoList(videoStreams_);
        FreeStreamInfoList(audioStreams_);
        delete track;
        result = false;
        break;
      }
      // Tracks after the selected one are parsed but not listed; complete lists need a selector
      // that matches no track.
      if (!selected_) SelectTrack(track);
      delete track;  // null when it was taken
    }
  }
  CheckedFree(data);
  return result;
}

bool LMp4Reader::IsSelecting(const LMp4Track& track) const {
  if (selected_) return false;
  // Audio can be chosen by track id or as the first audio track, video only as the first video
  // track.
  if (track.IsAudio()) return selector_ == static_cast<int32_t>(track.trackId) ||
                              (selector_ == kMp4SelectAudio && !audioTrack_);
  if (track.IsVideo()) return selector_ == kMp4SelectVideo && !videoTrack_;
  return false;
}

// The pointer is passed by reference to hand over ownership: null afterwards means the reader
// keeps the track, otherwise the caller must delete it.
void LMp4Reader::SelectTrack(LMp4Track*& track) {
  bool take = IsSelecting(*track);
  if (track->IsAudio()) {
    AppendAudioStreamInfo(audioStreams_, track->audio.channels, track->audio.sampleRate,
                          static_cast<int32_t>(track->trackId), track->language);
    if (take) audioTrack_ = selected_ = track;
  } else if (track->IsVideo()) {
    // Width and height are 16.16 fixed point: 0x07800000 gives 1920.
    AppendVideoStreamInfo(videoStreams_, static_cast<int32_t>(track->width >> 16),
                          static_cast<int32_t>(track->height >> 16));
    if (take) videoTrack_ = selected_ = track;
  } else {
    take = false;
  }
  if (take) track = nullptr;
}

void LMp4Reader::ParseTrak(const LMp4Box& trak, LMp4Track& track) {
  const uint8_t* cursor = trak.Payload();
  uint64_t remaining = trak.PayloadSize();
  LMp4Box box;
  while (NextMp4ChildBox(&cursor, &remaining, &box) == kMp4ChildFound) {
    if (box.type == FourCCBE("tkhd")) {
      uint8_t version = box.Has(8, 1) ? box.U8(8) : 0;
      // As in "mvhd", version 1 shifts the track id by 8 bytes and the fields after the duration
      // by 12.
      if (version == 1 && box.length >= 104) {
        track.trackId = box.U32(28);
        track.duration = box.U64(36);
        track.layer = static_cast<int16_t>(box.U16(52));
        LoadMatrix(box, 60, track.matrix);
        track.width = box.U32(96);
        track.height = box.U32(100);
      } else if (version != 1 && box.length >= 92) {
        track.trackId = box.U32(20);
        track.duration = box.U32(28);
        track.layer = static_cast<int16_t>(box.U16(40));
        LoadMatrix(box, 48, track.matrix);
        track.width = box.U32(84);
        track.height = box.U32(88);
      } else {
        break;
      }
    } else if (box.type == FourCCBE("edts")) {
      const uint8_t* inner = box.Payload();
      uint64_t left = box.PayloadSize();
      LMp4Box elst;
      // Only the first child of "edts" is looked at; if it is something else, the track's other
      // boxes are still read.
      if (NextMp4ChildBox(&inner, &left, &elst) != kMp4ChildFound || elst.type != FourCCBE("elst")) continue;
      // Also guarantees a length of at least 16, which the subtraction below relies on.
      if (!elst.Has(8, 8)) break;
      uint8_t version = elst.U8(8);
      uint32_t count = elst.U32(12);
      uint64_t entrySize = version == 1 ? 20 : 12;
      // Dividing avoids an overflow in count * entrySize. A version 0 box of 40 bytes holds (40 -
      // 16) / 12 = 2 entries, so a count of 3 is refused.
      if ((count & 0x80000000u) || (elst.length - 16) / entrySize < count) break;
      track.edits.SetCapacity(count);
      // The capacity shows whether the allocation worked; without it the loop would write past the
      // array.
      if (track.edits.capacity < count) break;
      for (uint32_t i = 0; i < count; ++i) {
        uint64_t at = 16 + i * entrySize;
        LMp4EditEntry& e = track.edits[i];
        if (version == 1) {
          e.segmentDuration = static_cast<int64_t>(elst.U64(at));
          e.mediaTime = static_cast<int64_t>(elst.U64(at + 8));
          at += 16;
        } else {
          e.segmentDuration = elst.U32(at);
          // The signed cast turns 0xFFFFFFFF into -1, the mark of an empty edit that EditShift
          // skips.
          e.mediaTime = static_cast<int32_t>(elst.U32(at + 4));
          at += 8;
        }
        e.rateInteger = static_cast<int16_t>(elst.U16(at));
        e.rateFraction = static_cast<int16_t>(elst.U16(at + 2));
      }
      // Set last, so a list that was refused part-way stays empty and EditShift adds nothing.
      track.edits.used = count;
    } else if (box.type == FourCCBE("mdia")) {
      ParseMdia(box, track);
    }
  }
  // Done after the loop, also when it stopped early, because the tables may come in any order.
  // ReadTrackPacket treats each entry as a single chunk, so runs of chunks must be expanded first.
  track.ExpandSampleToChunk();
  track.ComputeStartTimes(movieTimescale_, movieDuration_);
}

void LMp4Reader::ParseMdia(const LMp4Box& mdia, LMp4Track& track) {
  const uint8_t* cursor = mdia.Payload();
  uint64_t remaining = mdia.PayloadSize();
  LMp4Box box;
  while (NextMp4ChildBox(&cursor, &remaining, &box) == kMp4ChildFound) {
    if (box.type == FourCCBE("hdlr")) {
      // Ends this "mdia" only; ParseTrak goes on with the next box.
      if (box.length < 20) break;
      track.handlerType = box.U32(16);
    } else if (box.type == FourCCBE("mdhd")) {
      uint8_t version = box.Has(8, 1) ? box.U8(8) : 0;
      if (version == 1 && box.length >= 44) {
        track.mediaTimescale = box.U32(28);
        track.mediaDuration = box.U64(32);
        track.packedLanguage = box.U16(40);
      } else if (version != 1 && box.length >= 32) {
        track.mediaTimescale = box.U32(20);
        track.mediaDuration = box.U32(24);
        track.packedLanguage = box.U16(28);
      } else {
        break;
      }
      UnpackLanguage(track.packedLanguage, track.language);
    } else if (box.type == FourCCBE("minf")) {
      ParseMinf(box, track);
    }
  }
}

void LMp4Reader::ParseMinf(const LMp4Box& minf, LMp4Track& track) {
  const uint8_t* cursor = minf.Payload();
  uint64_t remaining = minf.PayloadSize();
  LMp4Box box;
  while (NextMp4ChildBox(&cursor, &remaining, &box) == kMp4ChildFound) {
    // Smallest length accepted per type, header included. A shorter box ends the walk, so an
    // "stbl" behind it is not read; other types need just their 8-byte header.
    uint64_t least = box.type == FourCCBE("vmhd")   ? 20
                     : box.type == FourCCBE("smhd") ? 16
                     : box.type == FourCCBE("dinf") ? 16
                     : box.type == FourCCBE("gmhd") ? 24
                     : box.type == FourCCBE("hdlr") ? 33
                                                    : 8;
    if (box.length < least) break;
    if (box.type == FourCCBE("stbl")) ParseStbl(box, track);
  }
}

bool ListMp4Streams(const char16_t* path, LVideoStreamInfo** video, LAudioStreamInfo** audio) {
  LMp4Reader* reader = CheckedNew<LMp4Reader>(path, kMp4ListOnly);
  if (!reader) return false;
  bool listed = reader->VideoStreams() || reader->AudioStreams();
  // Must come before the delete, which frees lists the reader still holds. When nothing is listed,
  // the caller's pointers are left untouched.
  if (listed) reader->TakeStreamLists(video, audio);
  delete reader;
  return listed;
}
