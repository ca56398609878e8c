/*
 * Reads the "ilst" items of an MP4 file into a tag set. ReadMp4Tags requires "ftyp" as the first
 * box, descends through the movie box to the item list, and turns the first data box of each item
 * into a value according to the item's type. A box missing on that path or a broken item makes it
 * return false, but values set by earlier items stay in the set.
 */
#include <cstring>
#include <string>

#include "base/bytes/ByteOrder.h"
#include "base/text/Format.h"
#include "export/tags/Mp4BoxWalk.h"
#include "export/tags/Mp4TagBoxes.h"
#include "export/tags/Mp4TagWriter.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

void SetNumber(LTagSet& set, const char16_t* key, uint32_t value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  set.SetValue(key, text.c_str());
}

void SetTotal(LTagSet& set, const char16_t* name, uint32_t value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  set.SetPrefixed(name, text.c_str(), u"MP4");
}

}  // namespace

bool ReadMp4Tags(LTagSet& set, const char16_t* path) {
  LTagFile file;
  if (!file.OpenRead(path)) return false;
  uint64_t size = file.Size();
  LMp4BoxHeader ftyp, moov, udta, meta, ilst;
  if (!ReadMp4BoxHeader(file, 0, size, &ftyp) || std::memcmp(ftyp.type, "ftyp", 4) != 0) return false;
  // Each search begins behind the parent's header. "meta" has 4 more bytes, version and flags,
  // before its first child.
  if (!FindMp4Box(file, ftyp.End(), size, "moov", &moov) ||
      !FindMp4Box(file, moov.start + moov.headerBytes, moov.End(), "udta", &udta) ||
      !FindMp4Box(file, udta.start + udta.headerBytes, udta.End(), "meta", &meta) ||
      !FindMp4Box(file, meta.start + meta.headerBytes + 4, meta.End(), "ilst", &ilst))
    return false;
  LMp4BoxHeader item, data;
  for (uint64_t at = ilst.start + ilst.headerBytes; at < ilst.End(); at = item.End()) {
    // Each item and its data box are bounded by the item and the list.
    if (!ReadMp4BoxHeader(file, at, ilst.End(), &item)) return false;
    if (!ReadMp4BoxHeader(file, item.start + item.headerBytes, item.End(), &data) || data.size < data.headerBytes + 8)
      return false;
    uint8_t head[8];
    if (!file.Read(data.start + data.headerBytes, head, 8)) return false;
    // The 8 bytes read into head come before the payload: a data box of 20 bytes with an 8-byte
    // header holds 4 bytes of text.
    uint64_t n = data.size - data.headerBytes - 8;
    uint64_t payloadAt = data.start + data.headerBytes + 8;
    const uint8_t* type = reinterpret_cast<const uint8_t*>(item.type);
    if (std::memcmp(type, "covr", 4) == 0) {
      // An oversized cover is passed over before a buffer is allocated for it, and the items after
      // it are still read.
      if (n > kMaxCoverBytes) continue;
      std::string picture(n, '\0');
      if (!file.Read(payloadAt, picture.data(), n)) return false;
      SetCoverFromBytes(set, picture.data(), n, LoadBE32(head) == 13 ? u".jpg" : u".png");
      continue;
    }
    if (n > 1 << 16) continue;  // no text item of ours is that long
    std::string payload(n + 1, '\0');
    if (!file.Read(payloadAt, payload.data(), n)) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(payload.data());
    bool track = std::memcmp(type, "trkn", 4) == 0, disk = std::memcmp(type, "disk", 4) == 0;
    if (track || disk) {
      if (n < 4) continue;
      // A payload of 00 00 00 05 00 0C 00 00 gives number 5 and total 12. A total of 0 is not set.
      SetNumber(set, track ? u"TRACKNUMBER" : u"DISKNUMBER", LoadBE16(p + 2));
      if (n >= 6 && LoadBE16(p + 4)) SetTotal(set, track ? u"TOTALTRACKS" : u"TOTALDISCS", LoadBE16(p + 4));
    } else if (std::memcmp(type, "rtng", 4) == 0) {
      if (n >= 2) SetNumber(set, u"RATING", LoadBE16(p));
    } else if (const char16_t* key = Mp4AtomToTagKey(type)) {
      SetTagFromUtf8(set, key, payload.data(), n);
    }
  }
  return true;
}
