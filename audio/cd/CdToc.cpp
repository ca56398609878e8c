/*
 * Asks an optical drive for its table of contents and turns the big-endian reply into track
 * entries. ReadCdToc chooses the reply format and sends the command; ParseCdToc clears the count
 * and passes the bytes to the parser for that format. Both parsers limit the descriptors by the
 * length the reply claims and by the buffer size, and both store the lead-out behind the last
 * track, whose length depends on it.
 */
#include "audio/cd/CdToc.h"

#include <cstring>
#include <memory>

#include "base/optical/OpticalDrive.h"

namespace {

constexpr uint16_t kFeatureCdRead = 0x1E;

int32_t ParsePlainToc(const uint8_t* reply, uint32_t size, LCdToc* toc) {
  int32_t length = reply[0] << 8 | reply[1];
  if (length - 2 < 0) return 2;
  // The length field counts the bytes after itself, two of them header: 26 gives (26 - 2) / 8 = 3
  // descriptors, two tracks and the lead-out.
  int32_t descriptors = (length - 2) / 8;
  // A drive may claim more than it sent, and a CD has at most 99 tracks
  // and its lead-out.
  int32_t received = size >= 4 ? static_cast<int32_t>((size - 4) / 8) : 0;
  if (descriptors > received) descriptors = received;
  if (descriptors > kCdMaxTracks + 1) descriptors = kCdMaxTracks + 1;
  int32_t count = descriptors > 1 ? descriptors - 1 : 0;
  for (int32_t i = 0; i < descriptors; ++i) {
    const uint8_t* d = reply + 4 + 8 * i;
    toc->entries[i].firstSector = static_cast<int32_t>(static_cast<uint32_t>(d[4]) << 24 | d[5] << 16 | d[6] << 8 | d[7]);
    toc->entries[i].audio = (d[1] & ~0x20) == 0x14 ? 0 : 1;
    toc->entries[i].length = 0;
  }
  for (int32_t i = 0; i < count; ++i)
    toc->entries[i].length = toc->entries[i + 1].firstSector - toc->entries[i].firstSector;
  toc->count = static_cast<uint8_t>(count);
  return count > 0 ? 0 : 2;
}

int32_t ParseFullToc(const uint8_t* reply, uint32_t size, LCdToc* toc) {
  int32_t length = reply[0] << 8 | reply[1];
  if (length - 2 < 0) return 2;
  int32_t descriptors = (length - 2) / 11;
  int32_t received = size >= 4 ? static_cast<int32_t>((size - 4) / 11) : 0;
  if (descriptors > received) descriptors = received;
  int32_t session = 1;
  int32_t leadOut = 0;
  int32_t seen = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < descriptors; ++i) {
    const uint8_t* d = reply + 4 + 11 * i;
    // ReadCdToc zeroes the buffer before the command, so session 0 marks the end of what the drive
    // filled in.
    if (d[0] == 0) break;
    uint8_t control = d[1] & ~0x20;
    if (control != 0x10 && control != 0x11 && control != 0x12 && control != 0x14 && control != 0x16) continue;
    uint8_t point = d[3];
    // Minute, second and frame become a sector number less the 150 sectors before sector 0:
    // 00:02:00 gives 75 × 2 - 150 = 0.
    int32_t sector = d[10] + 75 * (d[9] + 60 * d[8]) - 150;
    if (d[0] != session) {
      // leadOut still belongs to the session just left, so that session's last track is closed
      // here, before an 0xA2 descriptor of the new session replaces the value.
      if (count > 0) toc->entries[count - 1].length = leadOut - toc->entries[count - 1].firstSector;
      session = d[0];
      seen = 0;
    } else if (point < 100 && seen != 0 && count > 0) {
      toc->entries[count - 1].length = sector - toc->entries[count - 1].firstSector;
    }
    if (point == 0xA2) leadOut = sector;
    // Tracks are numbered 1 to 99; POINT 0 names none.
    if (point >= 1 && point <= kCdMaxTracks) {
      toc->entries[point - 1].firstSector = sector;
      toc->entries[point - 1].audio = control == 0x10 || control == 0x11 || control == 0x12 ? 1 : 0;
      if (point > count) {
        count = point;
        ++seen;
      }
    }
  }
  if (count == 0) return 2;
  toc->entries[count - 1].length = leadOut - toc->entries[count - 1].firstSector;
  toc->entries[count].firstSector = leadOut;
  toc->entries[count].length = 0;
  toc->entries[count].audio = 0;
  toc->count = static_cast<uint8_t>(count);
  return 0;
}

}  // namespace

int32_t ParseCdToc(int32_t format, const uint8_t* reply, uint32_t size, LCdToc* toc) {
  toc->count = 0;
  if (size < 2) return 2;
  return format == 2 ? ParseFullToc(reply, size, toc) : ParsePlainToc(reply, size, toc);
}

int32_t ReadCdToc(LProgressSink* sink, LOpticalDrive* drive, LCdToc* toc) {
  int32_t format = drive->HasFeature(sink, kFeatureCdRead) ? 2 : 0;
  if (sink && sink->IsCancelled()) return 1;
  std::unique_ptr<uint8_t[]> reply(new uint8_t[kCdTocReplyBytes]());
  // Bytes 7 and 8 carry the allocation length, 0x09F6 = 2550, which must agree with
  // kCdTocReplyBytes.
  uint8_t cdb[10] = {0x43, 0x00, static_cast<uint8_t>(format), 0, 0, 0, 0x01, 0x09, 0xF6, 0x00};
  int32_t result = drive->SendCommand(sink, cdb, 10, reply.get(), kCdTocReplyBytes, 20000, kScsiDataIn);
  if (result != 0) return result;
  return ParseCdToc(format, reply.get(), kCdTocReplyBytes, toc);
}
