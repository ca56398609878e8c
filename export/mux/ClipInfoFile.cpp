/*
 * Lays out a Blu-ray clip information file in memory and writes it beside its stream.
 * BuildClipInfo first turns the key frames into fine and coarse EP entries, since their counts fix
 * the file's size and the clip mark's offset, then fills the sections at fixed positions.
 * ClipInfoPath derives the name, and WriteClipInfoFile puts the bytes there through a new file and
 * a rename.
 */
#include "export/mux/ClipInfoFile.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The tolerance is smaller than the gap between neighbouring doubles at these rates, so the match
// is practically exact: 23.976 is not taken for 24000/1001.
bool RateIs(double rate, double wanted) { return std::fabs(rate - wanted) <= std::ldexp(1.0, -52); }

// Turns 90 kHz ticks into 45 kHz ones, halves rounded up: 3003 gives 1502.
uint32_t HalfRounded(int64_t ticks90k) { return static_cast<uint32_t>((ticks90k + 1) / 2); }

struct LEpEntry {
  uint32_t finePts, spnFine, coarsePts, spn;
};

// Header 0..39, ClipInfo 40..219, SequenceInfo 220..245, ProgramInfo
// 246..307, CPI from 308.
constexpr uint32_t kSequenceInfoStart = 220;
// Section lengths don't count their own four bytes, and the starts must agree with them: 40 + 4 +
// 176 = 220, 220 + 4 + 22 = 246, 246 + 4 + 58 = 308.
constexpr uint32_t kProgramInfoStart = 246;
constexpr uint32_t kCpiStart = 308;
constexpr uint32_t kEpEntriesStart = 332;

}  // namespace

uint8_t ClipVideoFormatByte(double frameRate) {
  uint8_t format = frameRate < 25.0 ? 6 : 4;
  uint8_t rate = RateIs(frameRate, 24000.0 / 1001.0) ? 1
                 : RateIs(frameRate, 25.0)           ? 3
                 : RateIs(frameRate, 30000.0 / 1001.0) ? 4
                                                       : 0;
  // 25 fps gives 0x43, 24000/1001 gives 0x61.
  return static_cast<uint8_t>(format << 4 | rate);
}

void BuildClipInfo(const LClipInfo& info, std::vector<uint8_t>* out) {
  // The EP map: the first key frame is the clip's start and is not listed.
  std::vector<LEpEntry> fine;
  std::vector<uint32_t> coarseIndex;
  // A lone key frame is kept, so the map is empty only when there are no key frames.
  size_t first = info.keyFrames.size() > 1 ? 1 : 0;
  for (size_t i = first; i < info.keyFrames.size(); ++i) {
    const LClipKeyFrame& k = info.keyFrames[i];
    // The fine time is bits 9 to 19 of the pts, the coarse time bits 19 to 32: 900000 gives fine
    // 1757 and coarse 1.
    uint64_t pts = static_cast<uint64_t>(k.pts);
    LEpEntry e{static_cast<uint32_t>((pts >> 9) & 0x7FF), k.spn & 0x1FFFF, static_cast<uint32_t>((pts >> 19) & 0x3FFF),
               k.spn};
    // Fine entries hold only low bits, so a new coarse entry is due whenever one of them wraps.
    // Going from packet 131071 to 131072, for example, drops spnFine from 131071 to 0.
    if (fine.empty() || e.coarsePts < fine.back().coarsePts || e.finePts < fine.back().finePts ||
        e.spnFine < fine.back().spnFine)
      coarseIndex.push_back(static_cast<uint32_t>(fine.size()));
    fine.push_back(e);
  }
  const uint32_t coarseCount = static_cast<uint32_t>(coarseIndex.size());
  const uint32_t fineCount = static_cast<uint32_t>(fine.size());
  const uint32_t clipMarkStart = kEpEntriesStart + 8 * coarseCount + 4 * fineCount;
  // Zero filling covers the reserved fields and the empty clip mark. With 2 coarse and 10 fine
  // entries the mark starts at 388 and the file has 392 bytes.
  out->assign(clipMarkStart + 4, 0);
  uint8_t* b = out->data();

  std::memcpy(b, "HDMV0100", 8);
  Put32(b + 8, kSequenceInfoStart);
  Put32(b + 12, kProgramInfoStart);
  Put32(b + 16, kCpiStart);
  Put32(b + 20, clipMarkStart);

  // ClipInfo.
  Put32(b + 40, 176);
  b[46] = 1;  // clip stream type
  b[47] = 1;  // application type: a movie
  Put32(b + 52, info.recordingRate);
  Put32(b + 56, info.sourcePackets);
  Put16(b + 188, 30);
  b[190] = 0x80;
  std::memcpy(b + 191, "HDMV", 4);

  // SequenceInfo: one ATC and one STC sequence from packet 0.
  Put32(b + 220, 22);
  b[225] = 1;
  b[230] = 1;
  Put16(b + 232, 0x1001);
  Put32(b + 238, HalfRounded(info.presentationStart));
  // 22500 ticks of 45 kHz add half a second to the end.
  Put32(b + 242, HalfRounded(info.presentationEnd) + 22500);

  // ProgramInfo: the PMT's video and audio streams.
  Put32(b + 246, 58);
  b[251] = 1;
  Put16(b + 256, 0x0100);
  b[258] = 2;
  Put16(b + 260, 0x1011);
  b[262] = 21;
  b[263] = 0x1B;
  b[264] = ClipVideoFormatByte(info.frameRate);
  b[265] = info.wideScreen ? 0x30 : 0x20;
  Put16(b + 284, 0x1100);
  b[286] = 21;
  b[287] = 0x80;
  b[288] = 0x34;
  std::memcpy(b + 289, "eng", 3);

  // CPI: the EP map of the video stream.
  Put32(b + 308, 20 + 8 * coarseCount + 4 * fineCount);
  Put16(b + 312, 1);
  b[315] = 1;
  Put16(b + 316, 0x1011);
  // 10 reserved bits, EP stream type 1 (4), coarse count (16), fine count (18).
  uint64_t counts = (uint64_t{1} << 34) | (uint64_t{coarseCount & 0xFFFF} << 18) | (fineCount & 0x3FFFF);
  // Six bytes, highest first: 2 coarse and 10 fine entries give 00 04 00 08 00 0A.
  for (int i = 0; i < 6; ++i) b[318 + i] = static_cast<uint8_t>(counts >> (8 * (5 - i)));
  Put32(b + 324, 14);
  // The fine table's offset, counted from byte 328: with 2 coarse entries 20, so it starts at 348.
  Put32(b + 328, 8 * coarseCount + 4);
  uint8_t* p = b + kEpEntriesStart;
  for (uint32_t index : coarseIndex) {
    // Each coarse entry names its first fine entry and carries the full packet number, from which
    // a reader restores the high bits the fine entries lack.
    Put32(p, (index & 0x3FFFF) << 14 | fine[index].coarsePts);
    Put32(p + 4, fine[index].spn);
    p += 8;
  }
  for (const LEpEntry& e : fine) {
    Put32(p, e.finePts << 17 | e.spnFine);
    p += 4;
  }
  // The clip mark stays empty: its length 0 is already there.
}

std::u16string ClipInfoPath(const std::u16string& streamPath) {
  size_t slash = streamPath.find_last_of(u"/\\");
  size_t dot = streamPath.find_last_of(u'.');
  std::u16string path = streamPath;
  // A dot inside a folder name is no extension: "a.b/clip" becomes "a.b/clip.clpi".
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.resize(dot);
  path += u".clpi";
  if (path.size() > 259) path.clear();
  return path;
}

bool WriteClipInfoFile(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  // ClipInfoPath returns an empty path for a name that is too long.
  if (path.empty()) return false;
  LPlatformAtomicFile file;
  if (!file.Begin(path.c_str())) return false;
  uint64_t done = 0;
  if (!PlatformWriteFile(file.handle(), bytes.data(), bytes.size(), &done) || done != bytes.size()) return false;
  // A player holding the old file blocks the rename: a few growing waits,
  // about a second in all.
  for (int wait = 8;; wait *= 2) {
    if (file.Commit()) return true;
    // Only a sharing violation is worth retrying. The waits run from 8 to 256 ms, 504 ms together,
    // with a last try after them.
    if (GetLastFileError() != kFileErrorSharingViolation || wait > 256) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
}
