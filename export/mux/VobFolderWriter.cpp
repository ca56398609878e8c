#include "export/mux/VobFolderWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "export/mp4/OutputFile.h"
#include "export/mux/FfmpegWriter.h"

namespace {

constexpr int32_t kPackHeaderBytes = 14;
constexpr int32_t kPesRoom = kVobPackBytes - kPackHeaderBytes;  // 2034: one PES packet fills the pack
constexpr int64_t kScrPerPack = 43885;  // 2048 bytes at 10.08 Mbit/s, 27 MHz
constexpr int32_t kPlainVideoHeader = 9;
constexpr int32_t kPlainVideoPayload = kPesRoom - kPlainVideoHeader;  // 2025
constexpr int32_t kFirstKeyHeader = 22;
constexpr int32_t kKeyHeader = 20;
constexpr int32_t kFirstAudioHeader = 22;
constexpr int32_t kAudioHeader = 19;
constexpr int32_t kFirstAudioPayload = kPesRoom - kFirstAudioHeader;  // 2012
constexpr int32_t kAudioPayload = kPesRoom - kAudioHeader;            // 2015

// Within the navigation pack: the system header, PCI and DSI packets.
constexpr int32_t kSystemHeaderAt = kPackHeaderBytes;  // 24 bytes
constexpr int32_t kPciAt = kSystemHeaderAt + 24;       // packet head; data from +7
constexpr int32_t kPciData = kPciAt + 7;
constexpr int32_t kDsiAt = kPciAt + 6 + 980;
constexpr int32_t kDsiData = kDsiAt + 7;
constexpr int32_t kEndTimeInNav = kDsiData + 48;  // 1079
constexpr int32_t kNavWrittenBytes = 24 + 986 + 553;

constexpr uint8_t kSystemHeader[24] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0x7F,
                                       0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
// PCI and DSI packet heads (private stream 2, sub-streams 0 and 1).
constexpr uint8_t kPciHead[7] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
constexpr uint8_t kDsiHead[7] = {0, 0, 1, 0xBF, 0x03, 0xFA, 0x01};
constexpr uint32_t kUnusedSearch = 0xBFFFFFFF;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// A 33-bit 90 kHz time in its 5-byte PES form with the 4-bit prefix.
void PutTime(uint8_t* p, uint8_t prefix, int64_t t) {
  const uint64_t v = static_cast<uint64_t>(t) & 0x1FFFFFFFFull;
  p[0] = uint8_t(prefix << 4 | (v >> 30 & 7) << 1 | 1);
  p[1] = uint8_t(v >> 22);
  p[2] = uint8_t((v >> 15 & 0x7F) << 1 | 1);
  p[3] = uint8_t(v >> 7);
  p[4] = uint8_t((v & 0x7F) << 1 | 1);
}

uint8_t Bcd(int64_t v) {
  v = std::clamp<int64_t>(v, 0, 99);
  return uint8_t((v / 10) << 4 | (v % 10));
}

// A padding packet of n bytes (n >= 6).
void PutPadding(uint8_t* p, int32_t n) {
  p[0] = 0;
  p[1] = 0;
  p[2] = 1;
  p[3] = 0xBE;
  Put16(p + 4, uint32_t(n - 6));
  std::memset(p + 6, 0xFF, size_t(n - 6));
}

// The picture coding type of an MPEG-2 picture (1 I, 2 P, 3 B), 0 when the
// packet holds no picture header.
int32_t PictureType(const uint8_t* data, int64_t size) {
  for (int64_t i = 0; i + 5 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0) return (data[i + 5] >> 3) & 7;
  }
  return 0;
}

}  // namespace

void VobTimeCode(int64_t n, bool ntsc, uint8_t out[4]) {
  int64_t hours, minutes, seconds, frames;
  if (ntsc) {
    // 29.97 frames a second, 1798.2 a minute, counted exactly in integers
    // (rounded products of the rates put whole hours at 59:59).
    hours = n / 107892;
    const int64_t allMinutes = n * 10 / 17982;
    minutes = allMinutes - 60 * hours;
    seconds = n * 1000 / 29970 - 60 * allMinutes;
    frames = n % 30;
  } else {
    hours = n / 90000;
    minutes = n / 1500 - 60 * hours;
    seconds = n / 25 - 60 * (n / 1500);
    frames = n % 25;
  }
  out[0] = Bcd(hours);
  out[1] = Bcd(std::clamp<int64_t>(minutes, 0, 59));
  out[2] = Bcd(std::clamp<int64_t>(seconds, 0, 59));
  out[3] = uint8_t(Bcd(frames) | (ntsc ? 0xC0 : 0x40));
}

LVobFolderWriter::LVobFolderWriter(const LExportSettings& settings, const char16_t* path)
    : settings_(settings), title_(uint8_t(std::max<int32_t>(settings.vobNumber, 1))) {
  const std::u16string full = path ? path : u"";
  const size_t slash = full.find_last_of(u"/\\");
  folder_ = slash == std::u16string::npos ? u"." : slash == 0 ? u"/" : full.substr(0, slash);
  const std::u16string name = slash == std::u16string::npos ? full : full.substr(slash + 1);
  mask_ = settings.vobMask[0] ? std::u16string(settings.vobMask) : name;
  // Half the time the decoder's 1835008-bit buffer takes to fill, in 90 kHz.
  const int32_t kbps = settings.vobAverageBitrate > 0 ? settings.vobAverageBitrate : 4000;
  startOffset_ = 82575360 / kbps;
  if (settings.vobPal) SetVideoRate(1, 25);
  else SetVideoRate(1001, 30000);
}

LVobFolderWriter::~LVobFolderWriter() = default;

void LVobFolderWriter::SetVideoRate(int32_t num, int32_t den) {
  if (num > 0 && den > 0) {
    rateNum_ = num;
    rateDen_ = den;
  }
}

std::u16string LVobFolderWriter::FirstFilePath() const { return PartPath(1); }

bool LVobFolderWriter::Begin() { return true; }

std::u16string LVobFolderWriter::PartPath(int32_t part) const {
  char16_t name[260];
  if (!FormatVobName(mask_.c_str(), title_, part, name, 260)) return std::u16string();
  return folder_ + u"/" + name;
}

bool LVobFolderWriter::OpenNextFile() {
  const std::u16string full = PartPath(part_ + 1);
  if (full.empty()) return false;
  // A name without a number cannot hold a second part: the units go on in
  // the same file rather than replace the first.
  if (file_ && !names_.empty() && names_.back() == full) return true;
  if (!CloseFile()) return false;
  auto next = std::make_unique<LFileOutput>();
  if (!next->Open(full.c_str())) return false;
  ++part_;
  file_ = std::move(next);
  names_.push_back(full);
  fileBytes_ = 0;
  endTimePatches_.clear();
  return true;
}

bool LVobFolderWriter::PatchEndTimes() {
  if (!file_) return true;
  uint8_t end[4];
  Put32(end, uint32_t(std::max<int64_t>(videoEndPts_, 0) + startOffset_));
  const uint64_t back = file_->Position();
  for (int64_t at : endTimePatches_)
    if (!file_->Seek(uint64_t(at)) || !file_->Write(end, 4)) return false;
  return file_->Seek(back);
}

bool LVobFolderWriter::CloseFile() {
  if (!file_) return true;
  bool ok = PatchEndTimes() && file_->Flush() && !file_->Failed();
  done_.push_back(std::move(file_));
  return ok;
}

bool LVobFolderWriter::CommitParts() {
  if (failed_ || !finished_) return false;
  for (auto& part : done_)
    if (!part->Commit()) return false;
  return true;
}

void LVobFolderWriter::PutPackHeader(uint8_t* p, int32_t stuffing) {
  const uint64_t base = static_cast<uint64_t>(scr_ / 300) & 0x1FFFFFFFFull;
  const uint32_t ext = static_cast<uint32_t>(scr_ % 300);
  p[0] = 0;
  p[1] = 0;
  p[2] = 1;
  p[3] = 0xBA;
  p[4] = uint8_t(0x44 | (base >> 30 & 7) << 3 | (base >> 28 & 3));
  p[5] = uint8_t(base >> 20);
  p[6] = uint8_t(0x04 | (base >> 15 & 0x1F) << 3 | (base >> 13 & 3));
  p[7] = uint8_t(base >> 5);
  p[8] = uint8_t(0x04 | (base & 0x1F) << 3 | (ext >> 7 & 3));
  p[9] = uint8_t((ext & 0x7F) << 1 | 1);
  p[10] = 0x01;
  p[11] = 0x89;
  p[12] = 0xC3;
  p[13] = uint8_t(0xF8 | stuffing);
  std::memset(p + kPackHeaderBytes, 0xFF, size_t(stuffing));
  scr_ += kScrPerPack;
}

bool LVobFolderWriter::WritePack(const uint8_t* pack) {
  if (failed_ || !file_) return false;
  if (table_ && !table_->empty()) {
    uint32_t code = 0;
    ParseVobPack(pack, 0, &code, &table_->back(), fileBytes_, packs_ * kVobPackBytes, part_);
  }
  if (!file_->Write(pack, kVobPackBytes)) {
    failed_ = true;
    return false;
  }
  fileBytes_ += kVobPackBytes;
  ++packs_;
  return true;
}

// A zeroed navigation pack opens the unit; CompleteNavigationPack fills it.
bool LVobFolderWriter::StartVobu(int64_t pts90) {
  if (!file_ && !OpenNextFile()) {
    failed_ = true;
    return false;
  }
  uint8_t pack[kVobPackBytes] = {};
  navScr_ = scr_;
  PutPackHeader(pack);
  // The packet heads are known now; their fields follow when the unit ends.
  std::memcpy(pack + kSystemHeaderAt, kSystemHeader, sizeof(kSystemHeader));
  std::memcpy(pack + kPciAt, kPciHead, sizeof(kPciHead));
  std::memcpy(pack + kDsiAt, kDsiHead, sizeof(kDsiHead));
  navFilePos_ = int64_t(file_->Position());
  navLbn_ = packs_;
  if (table_) table_->push_back(LVobuRecord());
  if (!WritePack(pack)) return false;
  navOpen_ = true;
  vobuHasVideo_ = false;
  ++vobuCount_;
  vobuFirstPts_ = pts90;
  vobuLastPts_ = -1;
  refCount_ = 0;
  std::fill(std::begin(refEnds_), std::end(refEnds_), 0);
  vobuFrames_ = frames_;
  return true;
}

bool LVobFolderWriter::CompleteNavigationPack() {
  if (!navOpen_) return true;
  navOpen_ = false;
  uint8_t nav[kVobPackBytes] = {};
  std::memcpy(nav + kSystemHeaderAt, kSystemHeader, sizeof(kSystemHeader));
  std::memcpy(nav + kPciAt, kPciHead, sizeof(kPciHead));
  std::memcpy(nav + kDsiAt, kDsiHead, sizeof(kDsiHead));
  const uint32_t lbn = uint32_t(navLbn_);
  const int64_t start = vobuFirstPts_ + startOffset_;
  const int64_t end = std::max(vobuLastPts_, vobuFirstPts_) + startOffset_;
  uint8_t timeCode[4];
  VobTimeCode(vobuFrames_, rateNum_ == 1001, timeCode);
  // PCI general information.
  Put32(nav + kPciData + 0, lbn);
  Put32(nav + kPciData + 12, uint32_t(start));
  Put32(nav + kPciData + 16, uint32_t(end));
  std::memcpy(nav + kPciData + 24, timeCode, 4);
  // DSI general information.
  uint8_t* dsi = nav + kDsiData;
  Put32(dsi + 0, uint32_t(navScr_ / 300));
  Put32(dsi + 4, lbn);
  Put32(dsi + 8, uint32_t(std::max<int64_t>(packs_ - 1 - navLbn_, 0)));
  for (int32_t i = 0; i < 3; ++i) Put32(dsi + 12 + 4 * i, uint32_t(refEnds_[i]));
  Put16(dsi + 24, title_);
  std::memcpy(dsi + 28, timeCode, 4);
  Put32(dsi + 44, uint32_t(2 * startOffset_));
  // The VOB's video end time is known only when the file closes.
  endTimePatches_.push_back(navFilePos_ + kEndTimeInNav);
  // Search pointers: the next and the previous unit by number, the time
  // steps unused.
  uint8_t* sri = dsi + 234;
  const uint32_t next = 0x80000000u | uint32_t(vobuCount_ + 1);
  const uint32_t previous = previousVobu_ < 0 ? kUnusedSearch : 0x80000000u | uint32_t(previousVobu_);
  Put32(sri, next);
  for (int32_t i = 0; i < 19; ++i) Put32(sri + 4 + 4 * i, kUnusedSearch);
  Put32(sri + 80, next);
  Put32(sri + 84, previous);
  for (int32_t i = 0; i < 19; ++i) Put32(sri + 88 + 4 * i, kUnusedSearch);
  Put32(sri + 164, previous);
  previousVobu_ = vobuCount_;
  if (table_ && !table_->empty()) {
    LVobuRecord& record = table_->back();
    for (int32_t i = 0; i < 3; ++i) record.referenceEnds[i] = static_cast<int32_t>(refEnds_[i]);
    record.lastPts = end;
  }
  const uint64_t back = file_->Position();
  if (!file_->Seek(uint64_t(navFilePos_ + kSystemHeaderAt)) ||
      !file_->Write(nav + kSystemHeaderAt, kNavWrittenBytes) || !file_->Seek(back)) {
    failed_ = true;
    return false;
  }
  return true;
}

int64_t LVobFolderWriter::To90k(int64_t time, const LStreamPacket& packet) const {
  if (time == kNoPacketTime || packet.timeBaseDen <= 0) return 0;
  const long double ticks = static_cast<long double>(time) * packet.timeBaseNum * 90000 / packet.timeBaseDen;
  return static_cast<int64_t>(std::llround(ticks));
}

bool LVobFolderWriter::WritePacket(const LStreamPacket& packet, int32_t stream) {
  if (!packet.data || packet.size <= 0 || failed_ || finished_) return false;
  if (stream != kVideoStream && stream != kAudioStream && stream != kSubPictureStream) return false;
  if (!started_) {
    // Whatever comes first opens the first unit.
    started_ = true;
    const int64_t pts = packet.pts != kNoPacketTime ? packet.pts : packet.dts;
    if (!StartVobu(To90k(pts, packet))) return false;
  }
  bool ok = stream == kVideoStream   ? WriteVideo(packet)
            : stream == kAudioStream ? WriteAudio(packet)
                                     : WriteSubPicture(packet);
  if (!ok) failed_ = true;
  return ok && !failed_;
}

// One pack of buffered video. A pack whose buffer starts a key frame carries
// its time stamps; the last pack of a run is closed with a padding packet or,
// when fewer than 6 bytes are left, stuffing in the PES header.
bool LVobFolderWriter::WriteVideoPack() {
  uint8_t pack[kVobPackBytes];
  PutPackHeader(pack);
  uint8_t* p = pack + kPackHeaderBytes;
  int32_t header = kPlainVideoHeader;
  if (videoHeadKey_) header = firstVideoPes_ ? kFirstKeyHeader : kKeyHeader;
  const int32_t room = kPesRoom - header;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(int64_t(video_.size()), room));
  const int32_t left = room - n;  // only in a final pack
  const int32_t stuffing = left > 0 && left < 6 ? left : 0;
  const int32_t padding = left >= 6 ? left : 0;
  p[0] = 0;
  p[1] = 0;
  p[2] = 1;
  p[3] = 0xE0;
  Put16(p + 4, uint32_t(kPesRoom - 6 - padding));
  if (videoHeadKey_ && firstVideoPes_) {
    p[6] = 0x81;
    p[7] = 0xC1;
    p[8] = uint8_t(13 + stuffing);
    PutTime(p + 9, 3, std::max<int64_t>(headPts_ + startOffset_, 0));
    PutTime(p + 14, 1, std::max<int64_t>(headDts_ + startOffset_, 0));
    p[19] = 0x1E;  // P-STD buffer: 232 KiB
    p[20] = 0x60;
    p[21] = 0xE8;
  } else if (videoHeadKey_) {
    p[6] = 0x80;
    p[7] = 0xC0;
    p[8] = uint8_t(11 + stuffing);
    PutTime(p + 9, 3, std::max<int64_t>(headPts_ + startOffset_, 0));
    PutTime(p + 14, 1, std::max<int64_t>(headDts_ + startOffset_, 0));
    p[19] = 0xFF;
  } else {
    p[6] = 0x81;
    p[7] = 0x00;
    p[8] = uint8_t(stuffing);
  }
  std::memset(p + header, 0xFF, size_t(stuffing));
  std::memcpy(p + header + stuffing, video_.data(), size_t(n));
  if (padding) PutPadding(p + header + n, padding);
  if (videoHeadKey_) firstVideoPes_ = false;
  videoHeadKey_ = false;
  // Reference pictures that end in this pack.
  const int64_t relative = packs_ - navLbn_;
  for (auto it = videoRefEnds_.begin(); it != videoRefEnds_.end();) {
    if (it->offset <= n) {
      if (refCount_ < 3) refEnds_[refCount_++] = relative;
      it = videoRefEnds_.erase(it);
    } else {
      it->offset -= n;
      ++it;
    }
  }
  video_.erase(video_.begin(), video_.begin() + n);
  return WritePack(pack);
}

bool LVobFolderWriter::FlushVideo(bool endOfStream) {
  if (endOfStream) {
    const uint8_t sequenceEnd[4] = {0, 0, 1, 0xB7};
    video_.insert(video_.end(), sequenceEnd, sequenceEnd + 4);
  }
  while (!video_.empty())
    if (!WriteVideoPack()) return false;
  return true;
}

bool LVobFolderWriter::WriteVideo(const LStreamPacket& packet) {
  const int64_t pts = To90k(packet.pts != kNoPacketTime ? packet.pts : packet.dts, packet);
  const int64_t dts = packet.dts != kNoPacketTime ? To90k(packet.dts, packet) : pts;
  const int64_t frame90 = std::max<int64_t>(1, int64_t(90000) * rateNum_ / rateDen_);
  // The clock follows the decode times, at most a frame ahead per frame.
  scr_ = std::min(std::max(dts * 300, scr_), scr_ + frame90 * 300);
  const bool key = packet.IsKeyFrame() && (packet.flags & 6) == 0;
  if (key) {
    // A key frame opens a unit of its own: the last one is closed first.
    if (!FlushVideo(false)) return false;
    if (vobuHasVideo_ || !navOpen_) {
      if (!CompleteNavigationPack()) return false;
      if (fileBytes_ > splitBytes_ && !OpenNextFile()) return false;
      if (!StartVobu(pts)) return false;
    } else {
      vobuFirstPts_ = pts;
      vobuFrames_ = frames_;
    }
    videoHeadKey_ = true;
    headPts_ = pts;
    headDts_ = dts;
  }
  vobuHasVideo_ = true;
  ++frames_;
  const int64_t end = pts + frame90;
  vobuLastPts_ = std::max(vobuLastPts_, end);
  videoEndPts_ = std::max(videoEndPts_, end);
  video_.insert(video_.end(), packet.data, packet.data + packet.size);
  // I and P pictures are the references whose ends the unit records.
  const int32_t type = PictureType(packet.data, packet.size);
  if (type == 1 || type == 2 || (type == 0 && packet.IsKeyFrame())) videoRefEnds_.push_back({int64_t(video_.size())});
  for (;;) {
    const int32_t header = videoHeadKey_ ? (firstVideoPes_ ? kFirstKeyHeader : kKeyHeader) : kPlainVideoHeader;
    if (int64_t(video_.size()) <= kPesRoom - header) break;
    if (!WriteVideoPack()) return false;
  }
  waitingForVideo_ = false;
  return WriteWholeAudioPacks();
}

// One audio pack: the frames that start in it are counted and the first
// one's time stamped; the last pack of the stream is filled by stuffing in
// the pack header or a padding packet.
bool LVobFolderWriter::WriteAudioPack(bool final) {
  uint8_t pack[kVobPackBytes];
  const int32_t header = firstAudioPack_ ? kFirstAudioHeader : kAudioHeader;
  const int32_t room = kPesRoom - header;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(int64_t(audio_.size()), room));
  const int32_t left = room - n;
  const int32_t stuffing = final && left > 0 && left <= 5 ? left : 0;
  const int32_t padding = left > 5 ? left : 0;
  PutPackHeader(pack, stuffing);
  uint8_t* p = pack + kPackHeaderBytes + stuffing;
  int32_t startingFrames = 0;
  int64_t pts = 0, firstOffset = 0;
  for (const LAudioFrame& f : audioFrames_) {
    if (f.offset >= n) break;
    if (startingFrames++ == 0) {
      pts = f.pts90;
      firstOffset = f.offset;
    }
  }
  p[0] = 0;
  p[1] = 0;
  p[2] = 1;
  p[3] = 0xBD;
  Put16(p + 4, uint32_t(kPesRoom - 6 - stuffing - padding));
  p[6] = 0x81;
  // A pack in which no frame starts carries no time stamp: stuffing
  // stands in its place.
  const uint8_t ptsFlag = startingFrames ? 0x80 : 0x00;
  if (firstAudioPack_) {
    p[7] = uint8_t(ptsFlag | 0x01);
    p[8] = 0x09;
    uint8_t* at = p + 9;
    if (startingFrames) {
      PutTime(at, 2, std::max<int64_t>(pts + startOffset_, 0));
      at += 5;
    }
    at[0] = 0x1E;  // P-STD buffer: 58 KiB
    at[1] = 0x60;
    at[2] = 0x3A;
    std::memset(at + 3, 0xFF, size_t(p + 18 - (at + 3)));
  } else {
    p[7] = ptsFlag;
    p[8] = 0x06;
    if (startingFrames) {
      PutTime(p + 9, 2, std::max<int64_t>(pts + startOffset_, 0));
      p[14] = 0xFF;
    } else {
      std::memset(p + 9, 0xFF, 6);
    }
  }
  uint8_t* sub = p + header - 4;
  sub[0] = 0x80;  // AC-3, first stream
  sub[1] = uint8_t(startingFrames);
  // The first frame's start, counted from the pointer's last byte.
  Put16(sub + 2, startingFrames ? uint32_t(firstOffset + 1) : 0);
  std::memcpy(p + header, audio_.data(), size_t(n));
  if (padding) PutPadding(p + header + n, padding);
  audio_.erase(audio_.begin(), audio_.begin() + n);
  audioFrames_.erase(std::remove_if(audioFrames_.begin(), audioFrames_.end(),
                                    [n](const LAudioFrame& f) { return f.offset < n; }),
                     audioFrames_.end());
  for (LAudioFrame& f : audioFrames_) f.offset -= n;
  firstAudioPack_ = false;
  return WritePack(pack);
}

bool LVobFolderWriter::WriteAudio(const LStreamPacket& packet) {
  const int64_t pts = To90k(packet.pts != kNoPacketTime ? packet.pts : packet.dts, packet);
  audioFrames_.push_back({int64_t(audio_.size()), pts});
  audio_.insert(audio_.end(), packet.data, packet.data + packet.size);
  return WriteWholeAudioPacks();
}

// Sound waits for the first picture, so a unit's video follows its
// navigation pack.
bool LVobFolderWriter::WriteWholeAudioPacks() {
  if (waitingForVideo_) return true;
  while (int64_t(audio_.size()) > (firstAudioPack_ ? kFirstAudioPayload : kAudioPayload))
    if (!WriteAudioPack(false)) return false;
  return true;
}

// A sub-picture unit in as many packs as it needs; the last is closed with a
// padding packet, or stuffing in the PES header when under 6 bytes are left.
bool LVobFolderWriter::WriteSubPicture(const LStreamPacket& packet) {
  const int64_t pts = To90k(packet.pts != kNoPacketTime ? packet.pts : packet.dts, packet);
  int64_t done = 0;
  bool first = true;
  while (done < packet.size) {
    uint8_t pack[kVobPackBytes];
    PutPackHeader(pack);
    uint8_t* p = pack + kPackHeaderBytes;
    const int32_t header = first ? 18 : 10;
    const int32_t room = kPesRoom - header;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(packet.size - done, room));
    const int32_t left = room - n;
    const int32_t stuffing = left > 0 && left < 6 ? left : 0;
    const int32_t padding = left >= 6 ? left : 0;
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = 0xBD;
    Put16(p + 4, uint32_t(kPesRoom - 6 - padding));
    p[6] = 0x81;
    if (first) {
      p[7] = 0x81;
      p[8] = uint8_t(8 + stuffing);
      PutTime(p + 9, 2, std::max<int64_t>(pts + startOffset_, 0));
      p[14] = 0x1E;  // P-STD buffer: 58 KiB
      p[15] = 0x60;
      p[16] = 0x3A;
    } else {
      p[7] = 0x00;
      p[8] = uint8_t(stuffing);
    }
    std::memset(p + header - 1, 0xFF, size_t(stuffing));
    p[header - 1 + stuffing] = 0x20;  // sub-picture stream 0
    std::memcpy(p + header + stuffing, packet.data + done, size_t(n));
    if (padding) PutPadding(p + header + n, padding);
    if (!WritePack(pack)) return false;
    done += n;
    first = false;
  }
  return true;
}

bool LVobFolderWriter::Finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (!started_) return false;  // nothing was written: no file to put in place
  bool ok = !failed_;
  while (ok && !audio_.empty()) ok = WriteAudioPack(true);
  ok = ok && FlushVideo(true) && CompleteNavigationPack();
  ok = CloseFile() && ok;
  if (!ok) failed_ = true;
  return ok;
}
