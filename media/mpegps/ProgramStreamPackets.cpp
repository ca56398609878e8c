// Program-stream packets: whole video access units cut from the PES
// payloads with their stamps, audio PES payloads, the key-frame index and
// seeking.
#include <cstring>

#include "media/mpegps/ProgramStreamReader.h"
#include "media/mpegps/ProgramStreamSyntax.h"

namespace {

// The packet's payload: a copy in its own buffer, or empty without memory.
void FillPayload(LMediaPacket& packet, const uint8_t* bytes, uint64_t n) {
  uint8_t* buffer = packet.ReserveBuffer(static_cast<int64_t>(n));
  packet.data = buffer;
  packet.size = buffer ? static_cast<int64_t>(n) : 0;
  if (buffer && n) std::memcpy(buffer, bytes, n);
}

int64_t Relative(int64_t stamp, int64_t base) { return stamp - base > 0 ? stamp - base : 0; }

bool IsLpcmSubStream(uint8_t sub) { return sub >= 0xA0 && sub <= 0xA7; }

}  // namespace

bool LMpegPsReader::ReadPacket(LMediaPacket& packet) {
  if (failed_) return false;
  return videoMode_ ? ReadVideoPacket(packet) : ReadAudioPacket(packet);
}

uint64_t LMpegPsReader::UnboundedPieceSize() const {
  uint64_t left = file_.Size() - file_.Position();
  return left < kMaxPesPiece ? left : kMaxPesPiece;
}

bool LMpegPsReader::ReadNextPes() {
  pes_.pts = pes_.dts = -1;
  pes_.payload.used = 0;
  if (inUnboundedPes_) {
    // The rest of a PES of unbounded length, one piece at a time.
    uint64_t want = UnboundedPieceSize();
    if (pes_.payload.capacity < want) pes_.payload.SetCapacity(want);
    if (pes_.payload.capacity < want) return false;
    pes_.payload.used = ReadUnbounded(pes_.payload.items, want);
    inUnboundedPes_ = pes_.payload.used == kMaxPesPiece;
    if (pes_.payload.used) return true;
  }
  uint8_t id;
  uint64_t offset;
  while (file_.FindStartCode(&id, &offset)) {
    bool wanted = videoMode_ ? IsPsVideoId(id) : (IsPsAudioId(id) || id == kPsPrivate1);
    if (id == kPsPack) {
      ReadPack();
      continue;
    }
    if (!wanted) {
      SkipByLength();
      continue;
    }
    uint64_t payload;
    if (!ReadPesHeader(&pes_.pts, &pes_.dts, &payload)) return false;
    pes_.id = id;
    uint64_t want = payload == UINT64_MAX ? UnboundedPieceSize() : payload;
    if (pes_.payload.capacity < want) pes_.payload.SetCapacity(want);
    if (pes_.payload.capacity < want) return false;
    if (payload == UINT64_MAX) {
      pes_.payload.used = ReadUnbounded(pes_.payload.items, want);
      inUnboundedPes_ = pes_.payload.used == kMaxPesPiece;
    } else {
      pes_.payload.used = file_.Read(pes_.payload.items, want);
    }
    return true;
  }
  return false;
}

bool LMpegPsReader::ReadAudioPacket(LMediaPacket& packet) {
  if (!ReadNextPes()) return false;
  int64_t pts = pes_.pts >= 0 ? pes_.pts : lastAudioPts_;
  if (pes_.pts >= 0) lastAudioPts_ = pes_.pts;
  int64_t dts = pes_.dts >= 0 ? pes_.dts : pts;
  if (pts >= 0) {
    if (timeBase_ == -1) timeBase_ = dts >= 0 && dts < pts ? dts : pts;
    pts = Relative(pts, timeBase_);
    dts = Relative(dts, timeBase_);
  }
  const uint8_t* bytes = pes_.payload.items;
  uint64_t n = pes_.payload.used;
  bool lpcm = false;
  if (pes_.id == kPsPrivate1 && n > 0) {
    lpcm = audioCodec_ == kAudioCodecPcm && IsLpcmSubStream(bytes[0]);
    uint64_t skip = Private1HeaderBytes(bytes[0]);
    skip = skip < n ? skip : n;
    bytes += skip;
    n -= skip;
  }
  if (lpcm && lpcmSeekStamp_ >= 0) {
    // The decoder places a packet found by a seek by its stamp: that of its
    // first byte, counted from the stream's first sample.
    pts = dts = lpcmSeekStamp_;
    lpcmSeekStamp_ = -1;
  }
  FillPayload(packet, bytes, n);
  packet.pts = pts >= 0 ? pts : kNoTimestamp;
  packet.dts = pts >= 0 ? dts : kNoTimestamp;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 90000;
  packet.keyFrame = 0;
  return true;
}

void LMpegPsReader::DropPendingFront(uint64_t n) {
  uint64_t have = pending_.used - pendingStart_;
  if (n > have) n = have;
  pendingStart_ += n;
  if (pendingStart_ == pending_.used) {
    pending_.used = pendingStart_ = 0;
  } else if (pendingStart_ > pending_.used / 2) {
    std::memmove(pending_.items, pending_.items + pendingStart_, pending_.used - pendingStart_);
    pending_.used -= pendingStart_;
    pendingStart_ = 0;
  }
  uint64_t kept = 0;
  for (uint64_t i = 0; i < stamps_.used; ++i) {
    LPsPendingStamp s = stamps_[i];
    s.offset = s.offset > static_cast<int64_t>(n) ? s.offset - static_cast<int64_t>(n) : 0;
    stamps_[kept++] = s;
  }
  stamps_.used = kept;
}

void LMpegPsReader::EmitAccessUnit(uint64_t n, LMediaPacket& packet) {
  // A stamp belongs to the first unit that starts in its PES: the one at
  // the unit's first byte is this unit's; one whose PES began inside this
  // unit passes on to the next unit.
  int64_t pts = -1, dts = -1;
  bool own = false, carried = false;
  LPsPendingStamp carry{};
  uint64_t kept = 0;
  for (uint64_t i = 0; i < stamps_.used; ++i) {
    const LPsPendingStamp& s = stamps_[i];
    if (s.offset >= static_cast<int64_t>(n)) {
      stamps_[kept++] = s;
    } else if (s.offset <= 0) {
      if (!own) {
        pts = s.pts;
        dts = s.dts;
        own = true;
      }
    } else {
      carry = s;
      carried = true;
    }
  }
  stamps_.used = kept;
  if (carried) {
    carry.offset = static_cast<int64_t>(n);  // the next unit's first byte
    LArray<LPsPendingStamp> reordered;
    reordered.SetCapacity(stamps_.used + 1);
    if (reordered.capacity == stamps_.used + 1) {
      reordered[0] = carry;
      for (uint64_t i = 0; i < stamps_.used; ++i) reordered[i + 1] = stamps_[i];
      reordered.used = stamps_.used + 1;
      stamps_ = static_cast<LArray<LPsPendingStamp>&&>(reordered);
    }
  }

  bool ptsFromStream = pts >= 0, dtsFromStream = dts >= 0;
  if (ptsFromStream && !dtsFromStream) {
    // A PES carries a DTS only when it differs from the PTS.
    dts = pts;
    dtsFromStream = true;
  }
  // An MPEG-1/2 picture without a stamp of its own is shown where its
  // place in the group of pictures says, counted from a stamped picture of
  // the group (the B-pictures between the reference pictures come first);
  // other pictures follow the last one shown.
  bool groupStart = false;
  int32_t place = MpegTemporalReference(videoCodec_, pending_.items + pendingStart_, n, &groupStart);
  // A group's place 0 follows the last picture shown before it.
  if (groupStart) groupAnchor_ = latestPts_ >= 0 ? latestPts_ + frameDuration_ : -1;
  bool placed = !ptsFromStream && place >= 0 && groupAnchor_ >= 0;
  if (pts < 0 && !placed) pts = previousPts_ >= 0 ? previousPts_ + frameDuration_ : 0;
  if (dts < 0) dts = previousDts_ >= 0 ? previousDts_ + frameDuration_ : (pts >= 0 ? pts : 0);
  if (timeBase_ == -1) timeBase_ = dtsFromStream && dts < pts ? dts : pts;
  if (ptsFromStream) pts = Relative(pts, timeBase_);
  if (dtsFromStream) dts = Relative(dts, timeBase_);
  if (placed) pts = groupAnchor_ + place * frameDuration_;
  if (ptsFromStream && place >= 0) groupAnchor_ = pts - place * frameDuration_;
  if (pts > latestPts_) latestPts_ = pts;
  if (previousDts_ >= 0 && dts <= previousDts_) dts = previousDts_ + frameDuration_;
  if (pts < dts) pts = dts;
  previousPts_ = pts;
  previousDts_ = dts;

  const uint8_t* bytes = pending_.items + pendingStart_;
  packet.keyFrame = ContainsKeyFrame(videoCodec_, bytes, n) ? 1 : 0;
  FillPayload(packet, bytes, n);
  packet.pts = pts;
  packet.dts = dts;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 90000;
  if (packet.keyFrame && pts > 0) keyFrameMs_ = pts / 90;
  DropPendingFront(n);
}

bool LMpegPsReader::ReadVideoPacket(LMediaPacket& packet) {
  for (;;) {
    uint64_t have = pending_.used - pendingStart_;
    const uint8_t* bytes = pending_.items + pendingStart_;
    if (have >= 4) {
      // Bytes before the first start code belong to no unit.
      uint64_t first = FindEsStartCode(bytes, have, 0);
      if (first < have) {
        if (first > 0 && bytes[first - 1] == 0) --first;
        if (first > 0) {
          DropPendingFront(first);
          continue;
        }
      }
    }
    uint64_t end = 0;
    if (have > 4 && FindAccessUnitEnd(videoCodec_, bytes, have, &end) && end > 0) {
      // a whole unit
    } else if (have >= kMaxAccessUnit) {
      end = have;  // no end in sight: cut here; the next unit starts at a start code again
    } else if (ended_ || !ReadNextPes()) {
      ended_ = true;
      if (have == 0) return false;
      end = have;
    } else {
      if (pes_.pts >= 0) AppendItem(stamps_, LPsPendingStamp{static_cast<int64_t>(have), pes_.pts, pes_.dts});
      if (!AppendItems(pending_, pes_.payload.items, pes_.payload.used)) return false;
      continue;
    }
    EmitAccessUnit(end, packet);
    // A packet found by the index may start with units before its key frame.
    if (skipToKeyFrame_ && !packet.keyFrame) continue;
    skipToKeyFrame_ = false;
    return true;
  }
}

int64_t LMpegPsReader::LpcmFrames(uint64_t n) const {
  int64_t bitsPerFrame = bitsPerSample_ * channels_;
  return bitsPerFrame > 0 ? static_cast<int64_t>(n * 8 / static_cast<uint64_t>(bitsPerFrame)) : 0;
}

int64_t LMpegPsReader::LpcmStamp(int64_t samples) const {
  // The first sample as the decoder places it (rounded down), then the
  // smallest stamp that places the wanted one exactly (rates up to 90 kHz).
  const __int128 rate = sampleRate_;
  __int128 sample = static_cast<__int128>(firstAudioPts_) * rate / 90000 + samples;
  return static_cast<int64_t>((sample * 90000 + rate - 1) / rate);
}

void LMpegPsReader::BuildSeekIndex() {
  uint64_t saved = file_.Position();
  file_.SeekTo(0);
  timeBase_ = -1;
  LArray<uint8_t> head;
  head.SetCapacity(4096);
  if (head.capacity < 4096) {
    file_.SeekTo(saved);
    return;
  }
  // In audio mode: the LPCM samples before each packet, as the reads count
  // them; without video the audio packets themselves are the seek points.
  int64_t lpcmSamples = 0;
  const bool audioPoints = !videoMode_ && videoCodec_ == 0;
  uint8_t id;
  uint64_t offset;
  while (file_.FindStartCode(&id, &offset)) {
    if (id == kPsPack) {
      int64_t scr = ReadPack();
      if (timeBase_ == -1 && scr >= 0) timeBase_ = scr;
      continue;
    }
    const bool audio = !videoMode_ && (IsPsAudioId(id) || id == kPsPrivate1);
    if (!IsPsVideoId(id) && !audio) {
      SkipByLength();
      continue;
    }
    int64_t pts, dts;
    uint64_t payload;
    if (!ReadPesHeader(&pts, &dts, &payload)) break;
    uint64_t payloadStart = file_.Position();
    if (audio) {
      if (pts >= 0 && timeBase_ == -1) timeBase_ = dts >= 0 && dts < pts ? dts : pts;
      uint8_t sub = 0;
      bool lpcm = payload != UINT64_MAX && payload > 0 && id == kPsPrivate1 && file_.Read(&sub, 1) == 1 &&
                  audioCodec_ == kAudioCodecPcm && IsLpcmSubStream(sub);
      if (audioPoints && pts >= 0) {
        int64_t time = Relative(pts, timeBase_) / 90;
        if (seekIndex_.used == 0 || seekIndex_[seekIndex_.used - 1].timeMs != time) {
          if (!AppendItem(seekIndex_, LPsSeekEntry{time, static_cast<int64_t>(offset), lpcmSamples})) break;
        }
      }
      if (lpcm) {
        if (lpcmSamples == 0 && pts >= 0 && firstAudioPts_ < 0) firstAudioPts_ = Relative(pts, timeBase_);
        uint64_t skip = Private1HeaderBytes(sub);
        lpcmSamples += LpcmFrames(payload > skip ? payload - skip : 0);
      }
    } else {
      uint64_t want = payload != UINT64_MAX && payload < 4096 ? payload : 4096;
      uint64_t got = file_.Read(head.items, want);
      if (HasMpegBPicture(videoCodec_, head.items, got)) seekReordered_ = true;
      int64_t before = UnitsBeforeKeyFrame(videoCodec_, head.items, got, true);
      if (before >= 0 && pts >= 0) {
        if (timeBase_ == -1) timeBase_ = pts;
        // The packet's stamp is its first unit's; a key frame starting later
        // in it is that many frames on.
        int64_t time = (Relative(pts, timeBase_) + before * frameDuration_) / 90;
        if (seekIndex_.used == 0 || seekIndex_[seekIndex_.used - 1].timeMs != time) {
          if (!AppendItem(seekIndex_, LPsSeekEntry{time, static_cast<int64_t>(offset), lpcmSamples, before == 0}))
            break;
        }
      }
    }
    if (payload != UINT64_MAX) {
      file_.SeekTo(payloadStart + payload);
    } else {
      file_.SeekTo(payloadStart);
      uint8_t next;
      uint64_t nextOffset;
      if (file_.FindStartCode(&next, &nextOffset)) file_.SeekTo(nextOffset);
    }
  }
  file_.SeekTo(saved);
}

bool LMpegPsReader::Seek(int64_t timeMs) {
  pending_.used = pendingStart_ = 0;
  stamps_.used = 0;
  previousPts_ = previousDts_ = -1;
  groupAnchor_ = latestPts_ = -1;
  lastAudioPts_ = -1;
  inUnboundedPes_ = false;
  ended_ = false;
  skipToKeyFrame_ = false;
  lpcmSeekStamp_ = -1;
  if (failed_) return false;
  if (timeMs > 0) {
    if (seekIndex_.used == 0) BuildSeekIndex();
    if (seekIndex_.used == 0) return false;
    if (timeMs >= seekIndex_[0].timeMs) {
      uint64_t low = 0, high = seekIndex_.used;  // the last entry at or before the time
      while (high - low > 1) {
        uint64_t middle = low + (high - low) / 2;
        if (seekIndex_[middle].timeMs <= timeMs)
          low = middle;
        else
          high = middle;
      }
      // A key frame whose time is an estimate may be shown after the time
      // when pictures are reordered: the one before it is sure to lie before.
      if (!seekIndex_[low].ownStamp && seekReordered_ && low > 0) --low;
      file_.SeekTo(static_cast<uint64_t>(seekIndex_[low].offset));
      keyFrameMs_ = seekIndex_[low].timeMs;
      if (!videoMode_ && firstAudioPts_ >= 0 && sampleRate_ > 0 && seekIndex_[low].samples >= 0)
        lpcmSeekStamp_ = LpcmStamp(seekIndex_[low].samples);
      skipToKeyFrame_ = videoMode_;
      return true;
    }
  }
  file_.SeekTo(0);
  keyFrameMs_ = 0;
  return true;
}
