/*
 * Turns added tracks and encoded packets into a Matroska or WebM file. Tracks must be added before
 * Begin, which writes the fixed front part and notes where unknown values sit. The track
 * descriptions wait for the first packet that can settle the codec data; from then on packets pass
 * through WriteBlock, which converts H.264 where needed and manages clusters. Finish writes the
 * index and seeks back to the noted places. A failed write sets failed_, which stays set, so
 * helper results can be ignored until a method returns.
 */
#include "export/mux/MatroskaWriter.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/formats/AnnexB.h"
#include "base/math/Rational.h"
#include "export/jobs/NalConversion.h"
#include "export/settings/EncoderParams.h"

namespace {

constexpr int64_t kClusterMs = 5000;
// 12 bytes of id and size plus four entries of 28 bytes, each a 2-byte id, an 8-byte size and 18
// bytes of payload: 12 + 4 * 28 = 124.
constexpr uint64_t kSeekHeadSize = 124;

// Tests for a start code exactly at i without reading past n. For 00 00 00 01 the match falls on
// the first zero, so that zero is not counted into the unit before.
bool StartCode(const uint8_t* d, uint64_t n, uint64_t i, uint64_t* length) {
  if (i + 3 <= n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
    *length = 3;
    return true;
  }
  if (i + 4 <= n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 1) {
    *length = 4;
    return true;
  }
  return false;
}

uint64_t DoubleBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  return bits;
}

}  // namespace

LMatroskaWriter::LMatroskaWriter(const LExportSettings& settings, LOutputFile* output)
    : settings_(settings), output_(output), webm_(settings.outputType == kOutputWebm) {}

LMatroskaWriter::~LMatroskaWriter() {
  if (begun_ && !finished_) Finish();
}

const char* LMatroskaWriter::VideoCodecId() const {
  LEncoderParams p;
  int32_t codec = settings_.GetCodecParams(&p) ? p.videoCodec : settings_.videoCodec;
  switch (codec) {
    case 10:
    case kCodecMpeg4: return "V_MPEG4/ISO/ASP";
    case kCodecVp8: return "V_VP8";
    case kCodecVp9: return "V_VP9";
    case 0x41563031: return "V_AV1";
    case kCodecHevc: return "V_MPEGH/ISO/HEVC";
    default: return "V_MPEG4/ISO/AVC";
  }
}

const char* LMatroskaWriter::AudioCodecId() const {
  LEncoderParams p;
  int32_t codec = settings_.GetCodecParams(&p) ? p.audioCodec : settings_.audioCodec;
  return codec == kCodecMp3 ? "A_MPEG/L3" : codec == kCodecVorbis ? "A_VORBIS" : "A_AAC";
}

int32_t LMatroskaWriter::AddVideoTrack(int32_t width, int32_t height, double fps) {
  if (videoStream_ >= 0 || begun_) return -1;
  videoStream_ = audioStream_ >= 0 ? 1 : 0;
  width_ = (width + 1) & ~1;
  height_ = (height + 1) & ~1;
  if (fps > 0.0) {
    LRational r = DoubleToRational(1.0 / fps);
    frameNum_ = r.numerator;
    frameDen_ = r.denominator;
  }
  return videoStream_;
}

int32_t LMatroskaWriter::AddAudioTrack(int32_t sampleRate, int32_t channels) {
  if (audioStream_ >= 0 || begun_) return -1;
  audioStream_ = videoStream_ >= 0 ? 1 : 0;
  sampleRate_ = sampleRate;
  channels_ = channels;
  return audioStream_;
}

void LMatroskaWriter::SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) {
  if (!bytes || length == 0) return;
  LEncoderParams p;
  if (settings_.GetCodecParams(&p) && p.videoCodec == kCodecH264) {
    ParseH264Config(bytes, length);
    return;
  }
  videoPrivate_.assign(bytes, bytes + length);
  rawConfig_ = true;
  annexB_ = false;
}

void LMatroskaWriter::SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) {
  if (bytes && length) audioPrivate_.assign(bytes, bytes + length);
}

void LMatroskaWriter::ParseH264Config(const uint8_t* d, uint64_t n) {
  // A ready AVC configuration record: version 1, 4-byte unit lengths, at least one SPS. The 11
  // bytes are the 6-byte head, two 2-byte lengths and the PPS count. A record whose first SPS or
  // PPS runs past n changes nothing.
  if (n >= 8 && d[0] == 1 && (d[4] & 3) == 3 && (d[5] & 0x1F) != 0) {
    uint32_t spsLength = LoadBE16(d + 6);
    if (n >= spsLength + 11u && n >= spsLength + 11u + LoadBE16(d + 9 + spsLength)) {
      videoPrivate_.assign(d, d + n);
      rawConfig_ = true;
      annexB_ = false;
    }
    return;
  }
  // Start-code form: the SPS and the unit after it as the PPS. Data in
  // neither form leaves everything as it was.
  uint64_t code = 0, i = 0, spsStart = 0, spsEnd = 0;
  if (!StartCode(d, n, 0, &code)) return;
  // Set before the search, so packets are still converted to length-prefixed units when no usable
  // SPS and PPS pair follows.
  rawConfig_ = false;
  annexB_ = true;
  bool found = false;
  for (; i < n; ++i) {
    if (!StartCode(d, n, i, &code)) continue;
    uint64_t start = i + code;
    if (start < n && (d[start] & 0x1F) == 7) {
      spsStart = start;
      found = true;
      break;
    }
  }
  if (!found) return;
  uint64_t j = spsStart;
  while (j < n && !StartCode(d, n, j, &code)) ++j;
  spsEnd = j;
  while (spsEnd > spsStart && d[spsEnd - 1] == 0) --spsEnd;
  if (j >= n || spsEnd - spsStart < 4) return;
  uint64_t ppsStart = j + code, k = ppsStart;
  while (k < n && !StartCode(d, n, k, &code)) ++k;
  uint64_t ppsEnd = k;
  while (k < n && ppsEnd > ppsStart && d[ppsEnd - 1] == 0) --ppsEnd;
  const uint64_t spsLength = spsEnd - spsStart, ppsLength = ppsEnd - ppsStart;
  if (spsLength > 0xFFFF || ppsLength > 0xFFFF) return;
  // Version, the profile, compatibility and level bytes from the SPS, 0xFF for 4-byte unit lengths
  // and 0xE1 for one SPS.
  std::vector<uint8_t> record = {1, d[spsStart + 1], d[spsStart + 2], d[spsStart + 3], 0xFF, 0xE1};
  record.push_back(uint8_t(spsLength >> 8));
  record.push_back(uint8_t(spsLength));
  record.insert(record.end(), d + spsStart, d + spsEnd);
  record.push_back(1);
  record.push_back(uint8_t(ppsLength >> 8));
  record.push_back(uint8_t(ppsLength));
  record.insert(record.end(), d + ppsStart, d + ppsEnd);
  videoPrivate_ = std::move(record);
}

bool LMatroskaWriter::Put(const void* data, uint64_t n) {
  if (!output_->Write(data, n)) failed_ = true;
  return !failed_;
}

// Matroska ids carry their length marker in their leading bits, so the value alone gives the byte
// count: 0x4DBB goes out as 4D BB, 0xA3 as one byte.
bool LMatroskaWriter::PutId(uint32_t id) {
  uint8_t b[4];
  int n = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
  for (int i = 0; i < n; ++i) b[i] = uint8_t(id >> (8 * (n - 1 - i)));
  return Put(b, n);
}

// A first byte of 0x01 announces an 8-byte size and leaves 56 bits for the value. The fixed width
// lets PatchSize8 overwrite it in place.
bool LMatroskaWriter::PutSize8(uint64_t size) {
  uint8_t b[8];
  StoreBE64(b, size);
  b[0] = 0x01;
  return Put(b, 8);
}

// 0x88 is a one-byte size of 8, so an element takes its id plus 9 bytes; the hand-computed sizes
// below rely on that. Floats come through here as DoubleBits.
bool LMatroskaWriter::PutUint8(uint32_t id, uint64_t value) {
  uint8_t b[9] = {0x88};
  StoreBE64(b + 1, value);
  return PutId(id) && Put(b, 9);
}

bool LMatroskaWriter::PatchSize8(uint64_t position, uint64_t size) {
  uint64_t end = output_->Position();
  bool ok = output_->Seek(position) && PutSize8(size) && output_->Seek(end);
  if (!ok) failed_ = true;
  return ok;
}

bool LMatroskaWriter::Begin() {
  if (begun_) return !failed_;
  begun_ = true;
  const char* doc = webm_ ? "webm" : "matroska";
  const uint8_t docLength = static_cast<uint8_t>(std::strlen(doc));
  PutId(0x1A45DFA3);
  PutSize8(webm_ ? 31 : 35);
  const uint8_t head[] = {0x42, 0x86, 0x81, 1, 0x42, 0xF7, 0x81, 1, 0x42, 0xF2, 0x81, 4, 0x42, 0xF3, 0x81, 8,
                          0x42, 0x82, uint8_t(0x80 | docLength)};
  Put(head, sizeof head);
  Put(doc, docLength);
  const uint8_t versions[] = {0x42, 0x87, 0x81, uint8_t(webm_ ? 1 : 4), 0x42, 0x85, 0x81, uint8_t(webm_ ? 1 : 2)};
  Put(versions, sizeof versions);
  segmentPosition_ = output_->Position();
  PutId(0x18538067);
  PutSize8(0);
  segmentData_ = output_->Position();
  // SeekHead: Info, Tracks, Tags, Cues; positions patched at Finish.
  PutId(0x114D9B74);
  PutSize8(kSeekHeadSize - 12);
  const uint32_t ids[4] = {0x1549A966, 0x1654AE6B, 0x1254C367, 0x1C53BB6B};
  for (int i = 0; i < 4; ++i) {
    PutId(0x4DBB);
    PutSize8(18);
    uint8_t seekId[7] = {0x53, 0xAB, 0x84};
    StoreBE32(seekId + 3, ids[i]);
    Put(seekId, 7);
    // Skips the 2-byte id and the size byte, so that Finish overwrites just the 8-byte value.
    seekPositions_[i] = output_->Position() + 3;
    PutUint8(0x53AC, 0);
  }
  const uint8_t voidElement[10] = {0xEC, 0x88};
  Put(voidElement, 10);
  infoPosition_ = output_->Position();
  PutId(0x1549A966);
  // Info payload: 12 + 11 + 11 + 19 + 11 = 64 bytes. Adding or resizing an element here means
  // changing this number too.
  PutSize8(64);
  // One tick is 1,000,000 ns, so cluster times, block times and the duration are in milliseconds.
  PutUint8(0x2AD7B1, 1000000);
  PutId(0x4D80);
  Put("\x88QVX App ", 9);
  PutId(0x5741);
  Put("\x88QVX App ", 9);
  uint8_t uid[19] = {0x73, 0xA4, 0x90};
  std::memset(uid + 3, 0x3C, 8);
  std::memset(uid + 11, 0x5A, 8);
  Put(uid, 19);
  durationPosition_ = output_->Position() + 3;
  PutUint8(0x4489, DoubleBits(0.0));
  return !failed_;
}

// Must agree byte for byte with WriteTrackEntry, since the size is written ahead of the payload.
// 83 and 42 cover the fixed elements. A 40-byte private record adds 2 bytes of id, 1 of size and
// 40 of data, 43 in all.
uint64_t LMatroskaWriter::TrackEntrySize(bool video) const {
  const std::vector<uint8_t>& priv = video ? videoPrivate_ : audioPrivate_;
  uint64_t privSize = priv.empty() ? 0 : 2 + (priv.size() >= 128 ? 2 : 1) + priv.size();
  const char* id = video ? VideoCodecId() : AudioCodecId();
  return (video ? 83 : 42) + std::strlen(id) + privSize;
}

bool LMatroskaWriter::WriteTrackEntry(bool video) {
  const int32_t stream = video ? videoStream_ : audioStream_;
  PutId(0xAE);
  PutSize8(TrackEntrySize(video));
  const uint8_t number[] = {0xD7, 0x81, uint8_t(stream + 1), 0x73, 0xC5, 0x81, uint8_t(stream + 1),
                            0x83, 0x81, uint8_t(video ? 1 : 2), 0x9C, 0x81, 0};
  Put(number, sizeof number);
  // Frame duration in nanoseconds: 1/25 s gives 1 * 1000000000 / 25 = 40000000.
  if (video)
    PutUint8(0x23E383, frameDen_ > 0 ? uint64_t(frameNum_) * 1000000000ull / uint64_t(frameDen_) : 40000000);
  const uint8_t language[] = {0x22, 0xB5, 0x9C, 0x88, 'u', 'n', 'd', 0, 0, 0, 0, 0};
  Put(language, sizeof language);
  const char* id = video ? VideoCodecId() : AudioCodecId();
  const uint8_t idHead[2] = {0x86, uint8_t(0x80 | std::strlen(id))};
  Put(idHead, 2);
  Put(id, std::strlen(id));
  const std::vector<uint8_t>& priv = video ? videoPrivate_ : audioPrivate_;
  if (!priv.empty()) {
    PutId(0x63A2);
    if (priv.size() >= 128) {
      const uint8_t size[2] = {uint8_t(0x40 | (priv.size() >> 8)), uint8_t(priv.size())};
      Put(size, 2);
    } else {
      const uint8_t size = uint8_t(0x80 | priv.size());
      Put(&size, 1);
    }
    Put(priv.data(), priv.size());
  }
  if (video) {
    const uint8_t head[2] = {0xE0, 0xAA};
    Put(head, 2);
    PutUint8(0xB0, uint64_t(width_));
    PutUint8(0xBA, uint64_t(height_));
    PutUint8(0x54B0, uint64_t(width_));
    PutUint8(0x54BA, uint64_t(height_));
  } else {
    const uint8_t head[5] = {0xE1, 0x8D, 0x9F, 0x81, uint8_t(channels_)};
    Put(head, 5);
    PutUint8(0xB5, DoubleBits(double(sampleRate_)));
  }
  return !failed_;
}

// Runs once, after the codec private data is known, because track sizes are computed from it and
// not patched later.
bool LMatroskaWriter::WriteTracks() {
  tracksPosition_ = output_->Position();
  uint64_t size = 0;
  // Each TrackEntry: its 1-byte id, 8-byte size and payload.
  if (videoStream_ >= 0) size += 9 + TrackEntrySize(true);
  if (audioStream_ >= 0) size += 9 + TrackEntrySize(false);
  PutId(0x1654AE6B);
  PutSize8(size);
  // Entries in stream order.
  for (int32_t s = 0; s < 2; ++s) {
    if (s == videoStream_) WriteTrackEntry(true);
    if (s == audioStream_) WriteTrackEntry(false);
  }
  tagsPosition_ = output_->Position();
  PutId(0x1254C367);
  PutSize8(47);
  PutId(0x7373);
  PutSize8(37);
  PutId(0x63C0);
  PutSize8(0);
  PutId(0x67C8);
  PutSize8(17);
  Put("\x45\xA3\x88LANGUAGE", 11);
  Put("\x44\x87\x83und", 6);
  headerWritten_ = true;
  return !failed_;
}

bool LMatroskaWriter::WritePacket(const LStreamPacket& packet, int32_t stream) {
  if (failed_ || !begun_) return false;
  if (!packet.data || packet.size <= 0) return true;
  if (stream != videoStream_ && stream != audioStream_) return false;
  if (!headerWritten_) {
    if (stream == audioStream_ && videoStream_ >= 0) {
      // Copies the bytes, since held_ outlives this call and the packet only points at its data.
      LHeldPacket copy;
      copy.timing.CopyTimingFrom(packet);
      copy.data.assign(packet.data, packet.data + packet.size);
      held_.push_back(std::move(copy));
      return true;
    }
    LEncoderParams p;
    // With no codec data set so far, the SPS and PPS are looked for in this key frame. This must
    // precede WriteTracks, which stores the record.
    if (stream == videoStream_ && packet.IsKeyFrame() && videoPrivate_.empty() && settings_.GetCodecParams(&p) &&
        p.videoCodec == kCodecH264)
      ParseH264Config(packet.data, static_cast<uint64_t>(packet.size));
    if (!WriteTracks()) return false;
    // Held audio goes out before the packet that released it. out points into held_, so the list
    // is cleared only after the loop.
    for (LHeldPacket& h : held_) {
      LStreamPacket out = h.timing;
      out.data = h.data.data();
      out.size = static_cast<int64_t>(h.data.size());
      if (!WriteBlock(out, audioStream_)) return false;
    }
    held_.clear();
  }
  return WriteBlock(packet, stream);
}

bool LMatroskaWriter::WriteBlock(const LStreamPacket& packet, int32_t stream) {
  int64_t time;
  int64_t stamp = packet.pts != kNoPacketTime ? packet.pts : packet.dts;
  if (stamp != kNoPacketTime && packet.timeBaseDen > 0) {
    time = stamp * packet.timeBaseNum * 1000 / packet.timeBaseDen;
  } else if (frameDen_ >= 1) {
    // Without a time stamp the block number gives the time, rounded up: block 1 at 1/30 s is (1000
    // + 29) / 30 = 34 ms.
    time = (blockCounter_ * frameNum_ * 1000 + frameDen_ - 1) / frameDen_;
  } else {
    time = (blockCounter_ * 1000 + 23) / 24;
  }
  ++blockCounter_;
  if (time > largestTime_) largestTime_ = time;
  // A new cluster every 5 s, and before the relative time leaves 16 bits.
  if (!clusterOpen_ || time >= clusterCount_ * kClusterMs || time - clusterTime_ > 32767 ||
      time - clusterTime_ < -32768) {
    // Closes the previous cluster: its size excludes the 4-byte id and the 8-byte size field,
    // hence 12, and sits right after the id.
    if (clusterOpen_) PatchSize8(clusterPosition_ + 4, output_->Position() - clusterPosition_ - 12);
    clusterPosition_ = output_->Position();
    if (!clusterOpen_) firstCluster_ = clusterPosition_;
    clusterOpen_ = true;
    // Cluster times are unsigned, so a negative time opens the cluster at 0 and the block keeps
    // the negative offset. clusterCount_ then moves to the next 5 s step: time 12000 sets it to 3,
    // making 15000 the next regular start.
    clusterTime_ = time < 0 ? 0 : time;
    while (clusterCount_ * kClusterMs <= time) ++clusterCount_;
    PutId(0x1F43B675);
    PutSize8(0);
    PutUint8(0xE7, uint64_t(clusterTime_));
  }
  // Conversion is off once a ready configuration was stored. Otherwise an earlier start-code find,
  // or a start code at the head of this packet, turns it on, for H.264 only.
  const bool rewrite = stream == videoStream_ && !rawConfig_ &&
                       (annexB_ || (packet.size >= 4 && packet.data[0] == 0 && packet.data[1] == 0 &&
                                    (packet.data[2] == 1 || (packet.data[2] == 0 && packet.data[3] == 1))));
  LEncoderParams p;
  const bool h264 = settings_.GetCodecParams(&p) && p.videoCodec == kCodecH264;
  std::vector<uint8_t> converted;
  const uint8_t* payload = packet.data;
  uint64_t size = static_cast<uint64_t>(packet.size);
  if (rewrite && h264) {
    annexB_ = true;
    // A 3-byte start code becomes a 4-byte length, one byte more per unit, so a third extra is
    // enough: 300 bytes get room for 408.
    converted.resize(size + size / 3 + 8);
    uint8_t* cursor = converted.data();
    AnnexBToLengthPrefixed(packet.data, size, &cursor);
    size = static_cast<uint64_t>(cursor - converted.data());
    payload = converted.data();
  }
  const uint64_t value = size + 4;
  if (value <= 0x1FFFFF) {
    // 0x20 marks a 3-byte size. A 1000-byte payload gives 1004, written as 20 03 EC.
    const uint8_t head[4] = {0xA3, uint8_t(0x20 | (value >> 16)), uint8_t(value >> 8), uint8_t(value)};
    Put(head, 4);
  } else {
    // Too large for three bytes: the 8-byte size field.
    PutId(0xA3);
    PutSize8(value);
  }
  const int16_t relative = static_cast<int16_t>(time - clusterTime_);
  const uint8_t block[4] = {uint8_t(0x80 | (stream + 1)), uint8_t(uint16_t(relative) >> 8), uint8_t(relative),
                            uint8_t(packet.IsKeyFrame() ? 0x80 : 0)};
  Put(block, 4);
  Put(payload, size);
  return !failed_;
}

bool LMatroskaWriter::Finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (!begun_) return false;
  // No packet has released the Tracks yet, for example when a video track got no packets; held
  // audio is written now.
  if (!headerWritten_) {
    WriteTracks();
    for (LHeldPacket& h : held_) {
      LStreamPacket out = h.timing;
      out.data = h.data.data();
      out.size = static_cast<int64_t>(h.data.size());
      WriteBlock(out, audioStream_);
    }
    held_.clear();
  }
  if (clusterOpen_) PatchSize8(clusterPosition_ + 4, output_->Position() - clusterPosition_ - 12);
  const uint64_t cues = output_->Position();
  PutId(0x1C53BB6B);
  // One cue point at 0: CueTime (10 bytes) and CueTrackPositions (18).
  Put("\x9E", 1);
  const uint8_t point[] = {0xBB, 0x9C};
  Put(point, 2);
  PutUint8(0xB3, 0);
  const uint8_t positions[] = {0xB7, 0x90, 0xF7, 0x81, 1};
  Put(positions, sizeof positions);
  PutUint8(0xF1, clusterOpen_ ? firstCluster_ - segmentData_ : 0);
  const uint8_t relative[] = {0xF0, 0x81, 0};
  Put(relative, 3);
  const uint64_t end = output_->Position();
  PatchSize8(segmentPosition_ + 4, end - segmentData_);
  // Same order as ids in Begin, because each target goes into the slot of the same index.
  const uint64_t targets[4] = {infoPosition_, tracksPosition_, tagsPosition_, cues};
  for (int i = 0; i < 4; ++i) {
    uint8_t b[8];
    StoreBE64(b, targets[i] - segmentData_);
    output_->Seek(seekPositions_[i]);
    Put(b, 8);
  }
  uint8_t seconds[8];
  // A set, positive duration wins; otherwise the latest block time is used, in milliseconds like
  // the time scale.
  StoreBE64(seconds, DoubleBits(durationSet && duration > 0 ? double(duration) : double(largestTime_)));
  output_->Seek(durationPosition_);
  Put(seconds, 8);
  output_->Seek(end);
  return !failed_ && !output_->Failed();
}
