/*
 * Parses the boxes of a HEIF file and collects the bytes of single items. The parsers work on an
 * LMemoryReader, whose reads stop at its end; where a nested box gets a reader of its own, it
 * shares the start but ends with the box, so positions stay valid across readers. The list that
 * ReadItemLocations fills tells ReadItemData where an item's extents lie, in the source or in the
 * idat bytes. ReadHeifPrimaryInfo walks the top-level boxes itself and joins the primary item's id
 * with its type and properties.
 */
#include "image/formats/HeifBoxes.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/files/BufferedFile.h"

namespace {

// Sums without wrapping; false when the sum would not fit.
bool AddChecked(uint64_t a, uint64_t b, uint64_t* out) {
  if (a > UINT64_MAX - b) return false;
  *out = a + b;
  return true;
}

// The total of the item's extents, within the limit; false on overflow.
bool ExtentTotal(const LHeifItemLocation& location, uint64_t limit, uint64_t* total) {
  *total = 0;
  for (const LHeifExtent& e : location.extents)
    if (!AddChecked(*total, e.length, total) || *total > limit) return false;
  return true;
}

// The first match wins. ReadItemLocations puts each entry at the front, so of two entries with the
// same id the later one in the file is found. The pointer leads into the list and holds only while
// that is unchanged.
const LHeifItemLocation* FindLocation(const std::vector<LHeifItemLocation>& locations, uint32_t itemId) {
  for (const LHeifItemLocation& l : locations)
    if (l.itemId == itemId) return &l;
  return nullptr;
}

// Steps 1 to 4 shared by both sources: the location, the total (capped by
// what the source holds, before anything is allocated) and the idat case.
// Returns the location to read from the source, or null when done (ok says
// whether that was a success).
const LHeifItemLocation* PrepareItemData(const std::vector<LHeifItemLocation>& locations, const uint8_t* idat,
                                         uint64_t idatSize, uint64_t sourceSize, uint32_t itemId,
                                         std::vector<uint8_t>* out, bool* ok) {
  *ok = false;
  out->clear();
  const LHeifItemLocation* location = FindLocation(locations, itemId);
  if (!location) return nullptr;
  // Version 0 has no construction field. Method 1 takes the offsets within the idat bytes; method
  // 2, offsets within another item, is refused.
  if (location->version != 0 && location->construction == 2) return nullptr;
  const bool fromIdat = location->version != 0 && location->construction == 1;
  uint64_t total = 0;
  if (!ExtentTotal(*location, fromIdat ? idatSize : sourceSize, &total)) return nullptr;
  if (total > 1000000 && !IsMemoryAvailableFor(total)) return nullptr;
  out->reserve(total);
  if (!fromIdat) return location;
  // Base, offset and length come from the file and may add up past 64 bits; a wrapped sum would
  // look small and pass the end test, hence the checked additions.
  for (const LHeifExtent& e : location->extents) {
    uint64_t at = 0, end = 0;
    if (!AddChecked(location->baseOffset, e.offset, &at) || !AddChecked(at, e.length, &end) || end > idatSize ||
        !idat)
      return nullptr;
    out->insert(out->end(), idat + at, idat + end);
  }
  *ok = true;
  return nullptr;
}

}  // namespace

// A read past the end copies what is left, moves to the end and returns false. With a null out
// only the position moves.
bool LMemoryReader::Read(void* out, uint64_t n) {
  const uint64_t k = n < Remaining() ? n : Remaining();
  if (k && out) std::memcpy(out, start + position, k);
  position += n <= Remaining() ? n : Remaining();
  return k == n;
}

bool LMemoryReader::Skip(uint64_t n) {
  const uint64_t k = n < Remaining() ? n : Remaining();
  position += k;
  return k == n;
}

bool ReadBigEndianN(LMemoryReader& reader, int n, uint64_t* value) {
  // 0 bytes are allowed and give 0, which ReadItemLocations relies on for fields whose size is 0.
  // On failure value is not written, though the reader may have moved.
  if (n < 0 || n > 8) return false;
  uint8_t bytes[8] = {};
  if (!reader.Read(bytes, static_cast<uint64_t>(n))) return false;
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | bytes[i];
  *value = v;
  return true;
}

bool ReadBigEndian64(LMemoryReader& reader, uint64_t* value) { return ReadBigEndianN(reader, 8, value); }

// Leaves the reader at the box's content. The size includes the header and is not compared with
// the surrounding box: the callers do that, counting from where the box began.
bool ReadBoxHeader(LMemoryReader& reader, uint32_t* type, uint64_t* size) {
  uint64_t s = 0, t = 0;
  if (!ReadBigEndianN(reader, 4, &s) || !ReadBigEndianN(reader, 4, &t)) return false;
  *type = static_cast<uint32_t>(t);
  // A 32-bit size of 1 says that the real 64-bit size follows the type. The header is then 16
  // bytes long, so a smaller size cannot be right.
  if (s == 1) {
    if (!ReadBigEndian64(reader, &s) || s < 16) return false;
  } else if (s < 8) {
    // Sizes below the header's own (0 "to the end" among them) are refused.
    return false;
  }
  *size = s;
  return true;
}

bool ReadItemLocations(LMemoryReader& reader, std::vector<LHeifItemLocation>* list) {
  uint64_t v = 0, sizes = 0, sizes2 = 0, count = 0;
  if (!ReadBigEndianN(reader, 4, &v)) return false;
  const uint8_t version = static_cast<uint8_t>(v >> 24);
  if (!ReadBigEndianN(reader, 1, &sizes) || !ReadBigEndianN(reader, 1, &sizes2)) return false;
  // Each size is half a byte: 0x44 means 4-byte offsets and 4-byte lengths. A size over 8 is
  // refused by ReadBigEndianN when the field is read.
  const int offsetSize = static_cast<int>(sizes >> 4), lengthSize = static_cast<int>(sizes & 15);
  const int baseSize = static_cast<int>(sizes2 >> 4);
  const int indexSize = version == 1 || version == 2 ? static_cast<int>(sizes2 & 15) : 0;
  // An unknown version is not a failure; the list just gains nothing.
  if (version > 2) return true;
  if (!ReadBigEndianN(reader, version < 2 ? 2 : 4, &count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    LHeifItemLocation item;
    item.version = version;
    uint64_t id = 0, method = 0, reference = 0, extents = 0;
    if (!ReadBigEndianN(reader, version < 2 ? 2 : 4, &id)) return false;
    item.itemId = static_cast<uint32_t>(id);
    if (version == 1 || version == 2) {
      if (!ReadBigEndianN(reader, 2, &method)) return false;
      item.construction = static_cast<uint16_t>(method & 3);
    }
    if (!ReadBigEndianN(reader, 2, &reference) || !ReadBigEndianN(reader, baseSize, &item.baseOffset) ||
        !ReadBigEndianN(reader, 2, &extents))
      return false;
    item.dataReference = static_cast<uint16_t>(reference);
    // With all sizes 0 an extent takes no bytes, so the data could not limit the count; only one
    // is accepted.
    if (offsetSize == 0 && lengthSize == 0 && indexSize == 0 && extents > 1) return false;
    // Each extent takes at least one byte unless every size is 0.
    if (offsetSize + lengthSize + indexSize > 0 && extents > reader.Remaining()) return false;
    for (uint64_t e = 0; e < extents; ++e) {
      LHeifExtent extent;
      if (indexSize && !ReadBigEndianN(reader, indexSize, &extent.index)) return false;
      if (!ReadBigEndianN(reader, offsetSize, &extent.offset) || !ReadBigEndianN(reader, lengthSize, &extent.length))
        return false;
      item.extents.push_back(extent);
    }
    list->insert(list->begin(), std::move(item));
  }
  return true;
}

bool ReadItemInfos(LMemoryReader& reader, std::vector<LHeifItemInfo>* list) {
  uint64_t v = 0, count = 0;
  if (!ReadBigEndianN(reader, 4, &v)) return false;
  if (!ReadBigEndianN(reader, (v >> 24) == 0 ? 2 : 4, &count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t boxStart = reader.position;
    uint32_t type = 0;
    uint64_t size = 0;
    // An unreadable header, or a box that runs past the end, finishes the list as a success with
    // the entries so far; an entry cut within its fields returns false.
    if (!ReadBoxHeader(reader, &type, &size)) return true;
    if (size > reader.size - boxStart) return true;
    uint64_t flags = 0, id = 0, protection = 0, itemType = 0;
    if (!ReadBigEndianN(reader, 4, &flags)) return false;
    const uint8_t infeVersion = static_cast<uint8_t>(flags >> 24);
    if (!ReadBigEndianN(reader, infeVersion <= 2 ? 2 : 4, &id) || !ReadBigEndianN(reader, 2, &protection) ||
        !ReadBigEndianN(reader, 4, &itemType))
      return false;
    list->push_back({static_cast<uint32_t>(id), itemType});
    reader.position = boxStart + size;
  }
  return true;
}

bool ReadItemReferences(LMemoryReader& reader, uint64_t boxEnd, std::vector<LHeifItemReference>* list) {
  uint64_t v = 0;
  if (!ReadBigEndianN(reader, 4, &v)) return false;
  const int idSize = (v >> 24) == 0 ? 2 : 4;
  boxEnd = boxEnd < reader.size ? boxEnd : reader.size;
  while (reader.position < boxEnd) {
    uint64_t size = 0, type = 0, from = 0, count = 0;
    if (!ReadBigEndianN(reader, 4, &size) || !ReadBigEndianN(reader, 4, &type)) return false;
    // The entry's size serves only to notice the 64-bit form, whose 8 bytes are skipped; the next
    // entry starts where the list of ids ends.
    if (size == 1 && !reader.Skip(8)) return false;
    if (!ReadBigEndianN(reader, idSize, &from) || !ReadBigEndianN(reader, 2, &count)) return false;
    // Tested before the reserve, so that memory is taken only for ids the data can hold: 3 ids of
    // 2 bytes need 6 bytes.
    if (count * static_cast<uint64_t>(idSize) > reader.Remaining()) return false;
    LHeifItemReference reference;
    reference.from = static_cast<uint32_t>(from);
    reference.type = static_cast<uint32_t>(type);
    reference.to.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t to = 0;
      if (!ReadBigEndianN(reader, idSize, &to)) return false;
      reference.to.push_back(static_cast<uint32_t>(to));
    }
    list->push_back(std::move(reference));
  }
  return true;
}

// The first 23 bytes are fixed and packed with bit fields; the arrays of NAL units follow. On
// false c may be partly filled, so the caller must drop it, as ReadItemProperties does.
bool ReadHevcConfig(LHevcConfig* c, LMemoryReader& reader) {
  uint8_t b[23];
  if (!reader.Read(b, sizeof b)) return false;
  c->version = b[0];
  c->profileSpace = b[1] >> 6;
  c->tier = b[1] >> 5 & 1;
  c->profile = b[1] & 31;
  c->compatibility = uint32_t{b[2]} << 24 | uint32_t{b[3]} << 16 | uint32_t{b[4]} << 8 | b[5];
  std::memcpy(c->constraints, b + 6, 6);
  c->level = b[12];
  c->segmentation = static_cast<uint16_t>((b[13] & 0x0F) << 8 | b[14]);
  c->parallelism = b[15] & 3;
  c->chroma = b[16] & 3;
  c->lumaDepthMinus8 = b[17] & 7;
  c->chromaDepthMinus8 = b[18] & 7;
  c->frameRate = static_cast<uint16_t>(b[19] << 8 | b[20]);
  // Byte 21 holds four fields: 0x0F gives constantFrameRate 0, temporalLayers 1, temporalNested 1
  // and lengthSizeMinusOne 3, which means 4-byte lengths.
  c->constantFrameRate = b[21] >> 6;
  c->temporalLayers = b[21] >> 3 & 7;
  c->temporalNested = b[21] >> 2 & 1;
  c->lengthSizeMinusOne = b[21] & 3;
  const uint8_t arrays = b[22];
  for (uint8_t a = 0; a < arrays; ++a) {
    uint64_t header = 0, count = 0;
    if (!ReadBigEndianN(reader, 1, &header) || !ReadBigEndianN(reader, 2, &count)) return false;
    // Each unit has at least its 2 length bytes, which bounds count before the reserve.
    if (count * 2 > reader.Remaining()) return false;
    LHevcConfig::NalArray array;
    array.completeness = static_cast<uint8_t>(header >> 7);
    array.type = static_cast<uint8_t>(header & 63);
    array.units.reserve(count);
    for (uint64_t u = 0; u < count; ++u) {
      uint64_t length = 0;
      if (!ReadBigEndianN(reader, 2, &length) || length > reader.Remaining()) return false;
      std::vector<uint8_t> unit(length);
      if (!reader.Read(unit.data(), length)) return false;
      array.units.push_back(std::move(unit));
    }
    c->arrays.push_back(std::move(array));
  }
  return true;
}

// Works in two steps: ipco lists the properties, then ipma, which must come directly after it,
// names each item's properties by their position in that list.
bool ReadItemProperties(LMemoryReader& reader, uint64_t boxEnd, std::map<uint32_t, LHeifItemProperties>* map) {
  struct Property {
    uint32_t type = 0;
    uint32_t width = 0, height = 0;
    int32_t rotation = 0;
    std::shared_ptr<const LHevcConfig> hevc;
  };
  boxEnd = boxEnd < reader.size ? boxEnd : reader.size;
  const uint64_t ipcoStart = reader.position;
  uint32_t type = 0;
  uint64_t size = 0;
  if (!ReadBoxHeader(reader, &type, &size) || type != HeifFourCc("ipco") || size > boxEnd - ipcoStart) return false;
  const uint64_t ipcoEnd = ipcoStart + size;
  std::vector<Property> properties;
  while (reader.position + 8 <= ipcoEnd) {
    const uint64_t start = reader.position;
    uint32_t t = 0;
    uint64_t s = 0;
    if (!ReadBoxHeader(reader, &t, &s) || s > ipcoEnd - start) return false;
    const uint64_t content = s - (reader.position - start);
    Property p;
    p.type = t;
    // Shares the start so that positions carry over, but ends with this property, so a damaged one
    // cannot read into its neighbour.
    LMemoryReader body(reader.start, start + s);
    body.position = reader.position;
    // 4 bytes of version and flags, 4 of width and 4 of height: with 12 present the reads below
    // cannot fail and need no test.
    if (t == HeifFourCc("ispe") && content >= 12) {
      uint64_t flags = 0, w = 0, h = 0;
      ReadBigEndianN(body, 4, &flags);
      ReadBigEndianN(body, 4, &w);
      ReadBigEndianN(body, 4, &h);
      p.width = static_cast<uint32_t>(w);
      p.height = static_cast<uint32_t>(h);
    } else if (t == HeifFourCc("irot") && content >= 1) {
      uint64_t angle = 0;
      ReadBigEndianN(body, 1, &angle);
      p.rotation = static_cast<int32_t>(angle & 3) * 90;
    } else if (t == HeifFourCc("hvcC")) {
      auto config = std::make_shared<LHevcConfig>();
      if (!ReadHevcConfig(config.get(), body)) return false;
      p.hevc = std::move(config);
    }
    // Kept even when the type is unknown, because ipma counts every property; leaving one out
    // would shift the indexes after it.
    properties.push_back(std::move(p));
    reader.position = start + s;
  }
  reader.position = ipcoEnd;
  const uint64_t ipmaStart = reader.position;
  if (!ReadBoxHeader(reader, &type, &size) || type != HeifFourCc("ipma") || size > boxEnd - ipmaStart) return false;
  const uint64_t ipmaEnd = ipmaStart + size;
  LMemoryReader ipma(reader.start, ipmaEnd);
  ipma.position = reader.position;
  uint64_t flags = 0, count = 0;
  if (!ReadBigEndianN(ipma, 4, &flags) || !ReadBigEndianN(ipma, 4, &count)) return false;
  const uint8_t version = static_cast<uint8_t>(flags >> 24);
  const bool wide = (flags & 1) != 0;
  for (uint64_t i = 0; i < count; ++i) {
    // The smallest entry is an id of 2 or 4 bytes and one count byte. With less left the loop ends
    // without a failure; otherwise the two reads below cannot fail.
    if (ipma.Remaining() < (version == 0 ? 3u : 5u)) break;
    uint64_t id = 0, associations = 0;
    ReadBigEndianN(ipma, version == 0 ? 2 : 4, &id);
    ReadBigEndianN(ipma, 1, &associations);
    LHeifItemProperties item;
    for (uint64_t a = 0; a < associations; ++a) {
      uint64_t value = 0;
      if (!ReadBigEndianN(ipma, wide ? 2 : 1, &value)) return false;
      // The top bit is a flag and not part of the index: 0x83 gives 3, which is properties[2].
      // Index 0 stands for no property.
      const uint64_t index = value & (wide ? 0x7FFF : 0x7F);
      if (index == 0) continue;
      if (index > properties.size()) return false;
      const Property& p = properties[index - 1];
      if (p.type == HeifFourCc("ispe")) {
        item.width = p.width;
        item.height = p.height;
      } else if (p.type == HeifFourCc("irot")) {
        item.rotation = p.rotation;
        // Set for angle 0 as well: it tells that the property is present, not that the picture
        // turns.
        item.transformed = true;
      } else if (p.type == HeifFourCc("imir")) {
        item.transformed = true;
      } else if (p.type == HeifFourCc("hvcC")) {
        // Items that name the same property share one config rather than copying it.
        item.hevc = p.hevc;
      }
    }
    (*map)[static_cast<uint32_t>(id)] = item;
  }
  reader.position = ipmaEnd;
  return true;
}

bool ReadItemData(const LMemoryReader& source, const std::vector<LHeifItemLocation>& locations,
                  const uint8_t* idat, uint64_t idatSize, uint32_t itemId, std::vector<uint8_t>* out) {
  bool ok = false;
  const LHeifItemLocation* location = PrepareItemData(locations, idat, idatSize, source.size, itemId, out, &ok);
  if (!location) return ok;
  for (const LHeifExtent& e : location->extents) {
    uint64_t at = 0, end = 0;
    if (!AddChecked(location->baseOffset, e.offset, &at) || !AddChecked(at, e.length, &end) || end > source.size) {
      // Drops the extents already copied, so that a cut item is not taken for a whole one.
      out->clear();
      return false;
    }
    out->insert(out->end(), source.start + at, source.start + end);
  }
  return true;
}

// Follows the same rules as the form for memory. The range is tested against the file size before
// out grows, so a bad extent never causes a resize.
bool ReadItemData(LBufferedFile& source, const std::vector<LHeifItemLocation>& locations, const uint8_t* idat,
                  uint64_t idatSize, uint32_t itemId, std::vector<uint8_t>* out) {
  bool ok = false;
  const uint64_t fileSize = source.GetSize();
  const LHeifItemLocation* location = PrepareItemData(locations, idat, idatSize, fileSize, itemId, out, &ok);
  if (!location) return ok;
  for (const LHeifExtent& e : location->extents) {
    uint64_t at = 0, end = 0;
    if (!AddChecked(location->baseOffset, e.offset, &at) || !AddChecked(at, e.length, &end) || end > fileSize) {
      out->clear();
      return false;
    }
    const size_t was = out->size();
    out->resize(was + e.length);
    source.Seek(at);
    if (source.Read(out->data() + was, e.length) != e.length) {
      out->clear();
      return false;
    }
  }
  return true;
}

// Only the first meta box counts, and its outcome is returned. True needs a pitm box and an iinf
// entry for the id it names; properties are optional. On false info may be partly filled.
bool ReadHeifPrimaryInfo(const uint8_t* data, uint64_t size, LHeifPrimaryInfo* info) {
  LMemoryReader file(data, size);
  while (file.Remaining() >= 8) {
    const uint64_t start = file.position;
    uint32_t type = 0;
    uint64_t boxSize = 0;
    if (!ReadBoxHeader(file, &type, &boxSize) || boxSize > size - start) return false;
    if (type != HeifFourCc("meta")) {
      file.position = start + boxSize;
      continue;
    }
    const uint64_t metaEnd = start + boxSize;
    LMemoryReader meta(data, metaEnd);
    meta.position = file.position;
    if (!meta.Skip(4)) return false;  // version and flags
    bool havePrimary = false;
    std::vector<LHeifItemInfo> infos;
    std::map<uint32_t, LHeifItemProperties> properties;
    // The child boxes may come in any order, so they are only gathered here and matched with the
    // primary id after the loop.
    while (meta.Remaining() >= 8) {
      const uint64_t childStart = meta.position;
      uint32_t childType = 0;
      uint64_t childSize = 0;
      if (!ReadBoxHeader(meta, &childType, &childSize) || childSize > metaEnd - childStart) return false;
      const uint64_t childEnd = childStart + childSize;
      LMemoryReader child(data, childEnd);
      child.position = meta.position;
      if (childType == HeifFourCc("pitm")) {
        uint64_t flags = 0, id = 0;
        if (!ReadBigEndianN(child, 4, &flags) || !ReadBigEndianN(child, (flags >> 24) == 0 ? 2 : 4, &id))
          return false;
        info->itemId = static_cast<uint32_t>(id);
        havePrimary = true;
      } else if (childType == HeifFourCc("iinf")) {
        if (!ReadItemInfos(child, &infos)) return false;
      } else if (childType == HeifFourCc("iprp")) {
        if (!ReadItemProperties(child, childEnd, &properties)) return false;
      }
      meta.position = childEnd;
    }
    if (!havePrimary) return false;
    bool typed = false;
    // There is no early exit: with several entries for the id the last one's type stays.
    for (const LHeifItemInfo& i : infos)
      if (i.itemId == info->itemId) info->type = static_cast<uint32_t>(i.type), typed = true;
    auto found = properties.find(info->itemId);
    if (found != properties.end()) info->properties = found->second;
    return typed;
  }
  return false;
}
