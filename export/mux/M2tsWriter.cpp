/*
 * Packs encoded video, audio and graphics into 188-byte transport packets, with a 4-byte arrival
 * stamp before each in Blu-ray mode. Begin only prepares the tables; WritePacket converts times to
 * 90 kHz, puts out tables and clock packets when due, wraps the payload in a PES and splits it.
 * Blu-ray audio that is not behind the last written PES is held and released by a later video
 * packet or by Finish. Two clocks run side by side, stream time at 90 kHz and arrival and PCR at
 * 27 MHz, a factor of 300 apart. The codec private data has to be set before the packets that
 * depend on it.
 */
#include "export/mux/M2tsWriter.h"

#include <cstring>

#include "export/jobs/AdtsHeader.h"
#include "export/jobs/NalConversion.h"
#include "export/jobs/PesPacket.h"
#include "export/jobs/TransportPacket.h"
#include "export/jobs/TsTables.h"

namespace {

constexpr uint16_t kVideoPid = 0x1011;
constexpr uint16_t kAudioPid = 0x1100;
constexpr uint16_t kGraphicsPid = 0x1400;
constexpr uint16_t kPmtPid = 0x0100;
constexpr uint16_t kSitPid = 0x001F;
constexpr uint16_t kNullPid = 0x1FFF;
constexpr uint8_t kPrivateStream1 = 0xBD;

constexpr int64_t kBluRayBaseTime = 54000000;  // 600 s at 90 kHz
constexpr int64_t kPlainBaseTime = 63000;      // 0.7 s
// This one is in 27 MHz ticks while the times around it are in 90 kHz ticks; dividing by 300 gives
// 45000, the same half second.
constexpr int64_t kPcrLead = 13500000;         // 0.5 s at 27 MHz
// The spacing corresponds to 48 Mbit/s: 188 * 8 bits * 27000000 / 846 = 48000000.
constexpr int64_t kTicksPerPacket = 846;       // 27 MHz arrival spacing
constexpr int64_t kTableInterval = 45000;      // 0.5 s
constexpr int64_t kPcrInterval = 8100;         // 90 ms
constexpr int kAlignedUnit = 32;               // source packets

constexpr uint8_t kBluRayProgramDescriptors[] = {0x05, 0x04, 'H', 'D', 'M', 'V', 0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC};
// AVC video descriptor: High profile, level 4.1.
constexpr uint8_t kAvcDescriptor[] = {0x28, 0x04, 0x64, 0x00, 0x29, 0xBF};
constexpr uint8_t kLpcmDescriptor[] = {0x05, 0x08, 'H', 'D', 'M', 'V', 0x00, 0x80, 0x34, 0xC0};
// The selection information table after its pointer field: partial
// transport stream descriptor, service 1, and its CRC.
constexpr uint8_t kSelectionSection[28] = {0x7F, 0xF0, 0x19, 0xFF, 0xFF, 0xC1, 0x00, 0x00, 0xF0, 0x0A,
                                           0x63, 0x08, 0xC1, 0x5A, 0xAE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0x00, 0x01, 0x80, 0x00, 0x34, 0x1E, 0xE7, 0x4E};

// The counter is the low half of the fourth header byte and wraps from 15 to 0; the flags in the
// high half are preserved.
void SetContinuity(uint8_t* packet, uint8_t continuity) {
  packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | (continuity & 0x0F));
}

}  // namespace

LM2tsWriter::LM2tsWriter(const LExportSettings& settings, LOutputFile* output, const char16_t* streamPath)
    : settings_(settings), output_(output), streamPath_(streamPath ? streamPath : u""), bluRay_(settings.m2tsBdav) {
  baseTime_ = bluRay_ ? kBluRayBaseTime : kPlainBaseTime;
  // The offset is in milliseconds, 90 ticks each.
  startOffset_ = settings.m2tsPtsOffset * 90;
  // The first PCR lies half a second before the first packet and cannot be
  // negative.
  if (baseTime_ + startOffset_ < kPcrLead / 300) startOffset_ = kPcrLead / 300 - baseTime_;
  lastPesTime_ = nextPcrTime_ = largestTime_ = baseTime_ + startOffset_;
}

// Finish may still write here, which is why the output has to outlive the writer. After an
// explicit Finish this call writes nothing more.
LM2tsWriter::~LM2tsWriter() { Finish(); }

void LM2tsWriter::SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) {
  nalLengthSize_ = 0;
  parameterSets_.length = 0;
  if (!bytes || length == 0) return;
  int32_t lengthSize = 0;
  // A first byte of 1 marks an AVC decoder configuration record, whose packets carry
  // length-prefixed NAL units. A nonzero nalLengthSize_ then makes WritePacket convert them to
  // start codes; otherwise video payloads pass unchanged.
  if (bytes[0] == 1 && DecoderConfigToAnnexB(kNalCodecH264, bytes, length, &parameterSets_, &lengthSize)) {
    nalLengthSize_ = lengthSize;
  } else {
    parameterSets_.length = 0;
    parameterSets_.Append(bytes, length);
  }
}

void LM2tsWriter::SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) {
  // A null pointer gives an empty range whatever the length says. WritePacket adds ADTS headers
  // only when at least two bytes are stored.
  audioPrivate_.assign(bytes, bytes + (bytes ? length : 0));
}

// Writes nothing to the output: the three table packets are kept in memory and repeated by
// WriteTables, which changes only their continuity counters.
bool LM2tsWriter::Begin() {
  const LTsProgram programs[2] = {{0, kSitPid}, {1, kPmtPid}};
  BuildPat(pat_, programs, 2, 0);
  if (bluRay_) {
    const LTsStream streams[2] = {{0x1B, kVideoPid, kAvcDescriptor, sizeof kAvcDescriptor},
                                  {0x80, kAudioPid, kLpcmDescriptor, sizeof kLpcmDescriptor}};
    BuildPmt(pmt_, kPmtPid, kBluRayProgramDescriptors, sizeof kBluRayProgramDescriptors, streams, 2, 0);
  } else {
    const LTsStream streams[2] = {{0x81, kAudioPid}, {0x02, kVideoPid}};
    BuildPmt(pmt_, kPmtPid, nullptr, 0, streams, 2, 0);
  }
  LTsPacket header;
  header.pid = kSitPid;
  header.payloadStart = true;
  int used = SerializeTsPacketHeader(header, sit_);
  sit_[used] = 0;  // pointer field
  std::memcpy(sit_ + used + 1, kSelectionSection, sizeof kSelectionSection);
  // The pointer byte and the 28 section bytes take 29; the rest of the packet is filled with 0xFF.
  // After a 4-byte header that is 188 - 4 - 29 = 155 bytes.
  std::memset(sit_ + used + 29, 0xFF, static_cast<size_t>(kTsPacketSize - used - 29));
  return true;
}

int64_t LM2tsWriter::To90k(int64_t time, const LStreamPacket& packet) const {
  // Without a usable time base the time is taken to be in 90 kHz ticks already.
  if (packet.timeBaseDen <= 0 || packet.timeBaseNum <= 0) return time;
  // 128 bits keep the product from overflowing. One tick of 1/60000 s is 1.5 ticks at 90 kHz:
  // (180000 + 60000) / 120000 = 2, and minus one tick gives -2.
  __int128 scaled = static_cast<__int128>(time) * packet.timeBaseNum * 90000 * 2;
  __int128 den = static_cast<__int128>(packet.timeBaseDen) * 2;
  // Rounded to nearest, halves away from zero.
  __int128 q = scaled >= 0 ? (scaled + den / 2) / den : -((-scaled + den / 2) / den);
  return static_cast<int64_t>(q);
}

void LM2tsWriter::PutPacket(const uint8_t* packet188, uint32_t arrival) {
  if (bluRay_) {
    // Only 30 bits of the arrival time fit, so the stamp wraps about every 39.8 s (2^30 /
    // 27000000).
    const uint32_t stamp = arrival & 0x3FFFFFFF;  // copy-permission bits 0
    const uint8_t head[4] = {static_cast<uint8_t>(stamp >> 24), static_cast<uint8_t>(stamp >> 16),
                             static_cast<uint8_t>(stamp >> 8), static_cast<uint8_t>(stamp)};
    output_->Write(head, 4);
  }
  output_->Write(packet188, kTsPacketSize);
  // Counted in both modes; key frame positions, the final padding and the clip information rely on
  // this number. Write errors are not checked here but through Failed later.
  ++spn_;
}

void LM2tsWriter::WriteTables() {
  // The three tables share one arrival time; the counter does not move.
  const uint32_t arrival = static_cast<uint32_t>(arrival_);
  // Continuity is counted per PID, yet one counter serves all three tables because they are only
  // ever written together, the last running one ahead.
  SetContinuity(pat_, tableContinuity_);
  SetContinuity(pmt_, tableContinuity_);
  SetContinuity(sit_, static_cast<uint8_t>(tableContinuity_ + 1));
  PutPacket(pat_, arrival);
  PutPacket(pmt_, arrival);
  PutPacket(sit_, arrival);
  ++tableContinuity_;
}

// Writes at most one clock packet per call, so after a jump in time the following calls catch up
// step by step. nextPcrTime_ and pcr_ advance by the same 90 ms, 8100 and 2430000 ticks, which
// keeps the PCR half a second behind the time that triggers it.
void LM2tsWriter::CheckPcr() {
  if (lastPesTime_ < nextPcrTime_) return;
  LTsPacket packet;
  InitTransportPacket(&packet, 0);
  AddPcrAdaptationField(&packet, static_cast<uint64_t>(pcr_));
  uint8_t bytes[kTsPacketSize];
  SerializeTsPacketHeader(packet, bytes);
  PutPacket(bytes, static_cast<uint32_t>(pcr_));
  // The arrival clock is set anew from the PCR, one packet spacing later, so the two cannot drift
  // apart.
  arrival_ = pcr_ + kTicksPerPacket;
  nextPcrTime_ += kPcrInterval;
  pcr_ += kPcrInterval * 300;
}

void LM2tsWriter::WritePes(const uint8_t* pes, uint64_t length, int32_t stream) {
  const uint16_t pid = stream == kVideoStream ? kVideoPid : stream == kAudioStream ? kAudioPid : kGraphicsPid;
  uint8_t bytes[kTsPacketSize];
  for (uint64_t offset = 0; offset < length;) {
    LTsPacket packet;
    InitTransportPacket(&packet, stream);
    packet.pid = pid;
    packet.payloadStart = offset == 0;
    packet.continuity = continuity_[stream]++ & 0x0F;
    // A packet carries up to 184 payload bytes. A PES of 400 bytes becomes pieces of 184, 184 and
    // 32, and the last gets stuffing for the missing 152 so that the payload ends with the packet.
    const int piece = length - offset < 184 ? static_cast<int>(length - offset) : 184;
    if (piece < 184) AddTsStuffing(&packet, piece);
    const int head = SerializeTsPacketHeader(packet, bytes);
    std::memcpy(bytes + head, pes + offset, static_cast<size_t>(piece));
    PutPacket(bytes, static_cast<uint32_t>(arrival_));
    arrival_ += kTicksPerPacket;
    offset += static_cast<uint64_t>(piece);
  }
  // From now on WritePacket no longer repeats the tables.
  if (stream == kGraphicsStream) graphicsSeen_ = true;
}

void LM2tsWriter::WriteHeldAudio(int64_t before, bool all) {
  size_t done = 0;
  // The queue is in order of arrival, and the loop stops at the first entry that is not earlier
  // than the limit. An entry exactly at the limit waits.
  for (; done < heldAudio_.size() && (all || heldAudio_[done].pts < before); ++done) {
    CheckPcr();
    WritePes(heldAudio_[done].bytes.data(), heldAudio_[done].bytes.size(), kAudioStream);
    lastPesTime_ = heldAudio_[done].pts;
  }
  heldAudio_.erase(heldAudio_.begin(), heldAudio_.begin() + static_cast<std::ptrdiff_t>(done));
}

bool LM2tsWriter::WritePacket(const LStreamPacket& packet, int32_t stream) {
  ++calls_;
  if (finished_) return false;
  // Packets of other streams, including graphics in plain mode, are skipped and reported as
  // success, so they do not fail the export.
  if (stream != kVideoStream && stream != kAudioStream && !(bluRay_ && stream == kGraphicsStream)) return true;
  if (!packet.data || packet.size <= 0) return false;

  const int64_t start = baseTime_ + startOffset_;
  int64_t pts = packet.pts != kNoPacketTime ? packet.pts : packet.dts != kNoPacketTime ? packet.dts : 0;
  pts = To90k(pts, packet) + start;
  const int64_t dts = packet.dts != kNoPacketTime ? To90k(packet.dts, packet) + start : pts;
  if (pts > largestTime_) largestTime_ = pts;
  // The first packet of whichever stream starts the clocks. With a PTS of 54000000 the PCR begins
  // at 54000000 * 300 - 13500000 = 16186500000.
  if (firstPacket_) {
    firstPacket_ = false;
    nextPcrTime_ = pts;
    pcr_ = arrival_ = pts * 300 - kPcrLead;
  }

  LPesPacket pes;
  // This returns before any table or clock packet is written, so leading audio does not reach the
  // output yet. Audio behind the last written PES goes through the path below at once.
  if (bluRay_ && stream == kAudioStream && pts >= lastPesTime_) {
    // Audio ahead of the video waits until a video packet passes it.
    if (!BuildPesPacket(&pes, packet.data, static_cast<uint64_t>(packet.size), kPrivateStream1, pts, -1))
      return false;
    LHeldPes held{pts, std::vector<uint8_t>(pes.data.bytes, pes.data.bytes + pes.data.length)};
    heldAudio_.push_back(std::move(held));
    return true;
  }

  // A negative lastTableTime_ means no tables were written yet. Repeats need a gap of more than
  // 45000 ticks: after tables at 54000000, a DTS of 54045000 does not trigger them.
  if (lastTableTime_ < 0 || (dts - lastTableTime_ > kTableInterval && !graphicsSeen_)) {
    WriteTables();
    lastTableTime_ = dts;
  }
  CheckPcr();
  if (bluRay_ && stream == kVideoStream) {
    WriteHeldAudio(dts, false);
    // Recorded after the tables, the clock packet and the released audio, so that spn_ is the
    // number of the first packet of this frame. Moving it earlier would point the index at other
    // data.
    if (packet.IsKeyFrame()) keyFrames_.push_back({pts, static_cast<uint32_t>(spn_)});
  }

  LStreamPacket payload = packet;
  LPacketBuffer rewritten;
  if (stream == kVideoStream && nalLengthSize_ != 0) {
    if (!LengthPrefixedToAnnexB(nalLengthSize_, packet, parameterSets_.bytes, parameterSets_.length, &rewritten,
                                &payload))
      return false;
  } else if (stream == kAudioStream && audioPrivate_.size() > 1) {
    if (!AddAdtsHeader(audioPrivate_.data(), audioPrivate_.size(), packet, &rewritten, &payload)) return false;
  }

  const uint8_t id = stream == kVideoStream ? kPesVideoStreamId : kPrivateStream1;
  int64_t pesDts = -1;
  // A value of -1 means the PES carries a PTS only. Video gets a DTS just when the two differ, as
  // with reordered frames.
  if (stream == kVideoStream && dts != pts) pesDts = dts;
  if (stream == kGraphicsStream && payload.data[0] != 0x14 && payload.data[0] != 0x80) pesDts = dts;
  if (!BuildPesPacket(&pes, payload.data, static_cast<uint64_t>(payload.size), id, pts, pesDts)) return false;
  WritePes(pes.data.bytes, pes.data.length, stream);
  // A video PES without its own DTS decodes at its PTS; the PCR follows it.
  if (stream == kVideoStream) lastPesTime_ = pesDts >= 0 ? pesDts : pts;
  else if (stream == kAudioStream) lastPesTime_ = pts;
  return !output_->Failed();
}

bool LM2tsWriter::Finish() {
  if (finished_) return !output_->Failed();
  // Set before the remaining writes, so a second call, such as the destructor's, only reports the
  // output's state and WritePacket refuses further data.
  finished_ = true;
  // Audio still waiting for a later video packet belongs to the stream;
  // without any video before it, the tables lead it.
  if (!heldAudio_.empty() && lastTableTime_ < 0) {
    WriteTables();
    lastTableTime_ = heldAudio_.front().pts;
  }
  WriteHeldAudio(0, true);
  if (!bluRay_) return !output_->Failed();
  uint8_t null[kTsPacketSize];
  std::memset(null, 0xFF, sizeof null);
  // Fills the last aligned unit: 100 packets get 28 null packets to reach 128. An empty stream
  // stays empty, since 0 is already a multiple of 32.
  while (spn_ % kAlignedUnit != 0) {
    null[0] = 0x47;
    null[1] = static_cast<uint8_t>(kNullPid >> 8);
    null[2] = static_cast<uint8_t>(kNullPid);
    null[3] = static_cast<uint8_t>(0x10 | (nullContinuity_++ & 0x0F));
    PutPacket(null, static_cast<uint32_t>(arrival_));
    arrival_ += kTicksPerPacket;
  }
  if (output_->Failed()) return false;
  if (skipClipInfo_) return true;
  LClipInfo info;
  const int64_t start = baseTime_ + startOffset_;
  const double seconds = static_cast<double>(largestTime_ - start) / 90000.0;
  // Bytes per second over the presentation time: 250000 packets in 10 s give 4800000. Below half a
  // second the rate is set to 0, which also avoids dividing by zero.
  info.recordingRate = seconds < 0.5 ? 0 : static_cast<uint32_t>(static_cast<double>(spn_) * 192.0 / seconds);
  info.sourcePackets = static_cast<uint32_t>(spn_);
  info.presentationStart = start;
  // The largest PTS seen, which is where the last picture or sound begins, not where it ends.
  info.presentationEnd = largestTime_;
  info.frameRate = settings_.frameRate;
  info.wideScreen = settings_.m2tsWideScreen;
  info.keyFrames = keyFrames_;
  std::vector<uint8_t> bytes;
  BuildClipInfo(info, &bytes);
  // The clip information is an index beside the stream: a stream written
  // without it still plays, so its failure is not the export's.
  WriteClipInfoFile(ClipInfoPath(streamPath_), bytes);
  return true;
}
