/*
 * Walks the packets of one 2048-byte pack in order and folds what they hold into a unit's record,
 * so the packs of a unit must share one record, navigation pack first.
 */
#include "export/mux/VobuTable.h"

namespace {

constexpr int32_t kPackBytes = 2048;

// Joins the 33 bits of an MPEG time stamp from five bytes (3, 8, 7, 8 and 7 bits), dropping the
// marker bits: hex 21 00 05 BF 21 gives 65536 + 24448 + 16 = 90000, one second.
int64_t ReadTime(const uint8_t* p) {
  return (int64_t{p[0]} >> 1 & 7) << 30 | int64_t{p[1]} << 22 | (int64_t{p[2]} >> 1) << 15 | int64_t{p[3]} << 7 |
         p[4] >> 1;
}

}  // namespace

int32_t ParseVobPack(const uint8_t* pack, int32_t at, uint32_t* startCode, LVobuRecord* record, int64_t fileBytes,
                     int64_t allBytes, int32_t part) {
  if (!pack || at < 0) return 0;
  int32_t handled = 0;
  while (at + 6 <= kPackBytes) {
    if (pack[at] != 0 || pack[at + 1] != 0 || pack[at + 2] != 1) break;
    const uint8_t code = pack[at + 3];
    if (startCode) *startCode = 0x100u | code;
    ++handled;
    if (code == 0xBA) {
      // MPEG-2 pack header: 14 bytes and its stuffing.
      if (at + 14 > kPackBytes) break;
      at += 14 + (pack[at + 13] & 7);
      continue;
    }
    const int32_t length = pack[at + 4] << 8 | pack[at + 5];
    const int32_t end = at + 6 + length;
    if (end > kPackBytes) break;
    if (code == 0xBF && record && at + 6 < end && pack[at + 6] == 0x00) {
      // The navigation pack's PCI: the unit begins here.
      const bool beyond = fileBytes >= kVobPartLimit;
      record->navPosition = beyond ? fileBytes - kVobPartLimit : fileBytes;
      record->navSector = allBytes / kPackBytes;
      record->vobPart = static_cast<uint8_t>(part == 0 ? 1 : part + (beyond ? 1 : 0));
      record->valid = true;
    } else if (code == 0xE0 && record && at + 9 <= end) {
      if (record->firstVideoPosition < 0) record->firstVideoPosition = allBytes;
      const uint8_t flags = pack[at + 7];
      if ((flags & 0x80) && at + 14 <= end) {
        const int64_t pts = ReadTime(pack + at + 9);
        // Pictures are stored in decode order, so the times need not rise from packet to packet;
        // keep the smallest and the largest.
        if (record->firstPts < 0 || pts < record->firstPts) record->firstPts = pts;
        if (pts > record->lastPts) record->lastPts = pts;
        // A packet without a decode time of its own is decoded when it is shown, so its
        // presentation time stands in.
        if ((flags & 0x40) && at + 19 <= end && record->firstDts < 0) record->firstDts = ReadTime(pack + at + 14);
        else if (!(flags & 0x40) && record->firstDts < 0) record->firstDts = pts;
      }
    } else if (code == 0xBD && record && at + 9 <= end) {
      // Byte 8 counts the optional header bytes, so this is the first payload byte, the substream
      // number. The distance needs navSector, hence the test of valid: navigation pack 100 and
      // audio pack 103 give 3.
      const int32_t sub = at + 9 + pack[at + 8];
      if (sub < end && pack[sub] >= 0x80 && pack[sub] <= 0xA7 && record->firstAudioSector < 0 && record->valid)
        record->firstAudioSector = static_cast<int32_t>(allBytes / kPackBytes - record->navSector);
    }
    at = end;
  }
  return handled;
}
