/*
 * Opens a Matroska or WebM file down to its Segment and SeekHead, and repairs both after elements
 * have been added or moved. OpenMatroska checks the document header, then records the Segment and
 * the top-level positions its SeekHead lists. After writing, FixSize has to come before
 * RewriteSeekHead, because the new entries come from a scan that ends where the Segment's stored
 * size says. SeekHead positions count from the start of the Segment's data, while positions held
 * in memory count from the start of the file.
 */
#include "export/tags/MatroskaLayout.h"

#include <string_view>

namespace {

constexpr uint32_t kEbmlVersion = 0x4286, kEbmlReadVersion = 0x42F7, kEbmlMaxIdLength = 0x42F2,
                   kEbmlMaxSizeLength = 0x42F3, kDocType = 0x4282, kDocTypeVersion = 0x4287,
                   kDocTypeReadVersion = 0x4285;

int64_t ScanSegmentFor(LEbmlFile& file, const LMatroskaSegment& segment, uint32_t id) {
  LEbmlElement fresh;
  file.Seek(segment.segment.headerPosition);
  ReadEbmlHeader(fresh, file);
  return IsNullElement(fresh) ? 0 : FindChildElement(fresh, id, file);
}

}  // namespace

// Expects element to be read already. The document type comes first because it decides whether the
// loop below skips a leading checksum.
bool LEbmlDocHeader::Read(LEbmlFile& file) {
  docType[0] = 0;
  int64_t at = FindChildElement(element, kDocType, file);
  if (at) {
    LEbmlElement child;
    file.Seek(at);
    ReadEbmlHeader(child, file);
    ReadElementString(child, docType, file);
  }
  // These values hold for elements the header leaves out.
  version = readVersion = 1;
  maxIdLength = 4;
  maxSizeLength = 8;
  docTypeVersion = docTypeReadVersion = 1;
  bool matroska = std::u16string_view(docType) == u"matroska";
  for (LEbmlCursor c(file, element, matroska); c.Valid(); c.Next()) {
    uint64_t value = 0;
    uint64_t* field = c.current.id == kEbmlVersion        ? &version
                      : c.current.id == kEbmlReadVersion  ? &readVersion
                      : c.current.id == kEbmlMaxIdLength  ? &maxIdLength
                      : c.current.id == kEbmlMaxSizeLength ? &maxSizeLength
                      : c.current.id == kDocTypeVersion   ? &docTypeVersion
                      : c.current.id == kDocTypeReadVersion ? &docTypeReadVersion
                                                            : nullptr;
    LEbmlElement child = c.current;
    int64_t resume = file.position;
    // The number goes through a local, so an element of unusable length keeps the default.
    if (field && ReadElementUInt(child, file, &value)) *field = value;
    file.Seek(resume);
  }
  file.Seek(element.End());
  return IsValid();
}

// The length limits match the readers: ReadEbmlId takes at most four bytes and ReadEbmlSize at
// most eight.
bool LEbmlDocHeader::IsValid() const {
  std::u16string_view type = docType;
  return !IsNullElement(element) && version && readVersion && maxIdLength >= 1 && maxIdLength <= 4 &&
         maxSizeLength >= 1 && maxSizeLength <= 8 && (type == u"matroska" || type == u"webm") && docTypeVersion &&
         docTypeReadVersion && docTypeVersion >= docTypeReadVersion;
}

// Stops at the first byte 0x1A, the start of the EBML header's id, and sets only headerPosition.
// OpenMatroska then checks the full id there and does not search on if it differs.
bool FindEbmlStart(LEbmlFile& file, LEbmlElement* header) {
  int64_t size = file.Size();
  uint8_t block[260];
  for (int64_t at = 0; at < size; at += sizeof block) {
    uint64_t n = size - at < static_cast<int64_t>(sizeof block) ? size - at : sizeof block;
    if (!file.file.Read(at, block, n)) return false;
    for (uint64_t i = 0; i < n; ++i)
      if (block[i] == 0x1A) {
        header->headerPosition = at + static_cast<int64_t>(i);
        return true;
      }
  }
  return false;
}

bool OpenMatroska(LEbmlFile& file, LEbmlDocHeader* header, LMatroskaSegment* segment) {
  LEbmlElement start;
  if (!FindEbmlStart(file, &start)) return false;
  file.Seek(start.headerPosition);
  ReadEbmlHeader(header->element, file);
  if (header->element.id != kMkvEbmlHeader || !header->element.dataPosition || !header->element.dataSize) return false;
  if (!header->Read(file)) return false;
  segment->segment = LEbmlElement{};
  file.Seek(header->element.End());
  if (file.position < file.Size()) ReadEbmlHeader(segment->segment, file);
  if (IsNullElement(segment->segment)) return false;
  // A Segment of unknown or excessive size ends with the file.
  if (segment->segment.End() > file.Size()) segment->segment.dataSize = file.Size() - segment->segment.dataPosition;
  // Has to be set before ReadSeekHead, which uses it to decide on skipping a checksum. A missing
  // SeekHead does not make opening fail.
  segment->isMatroska = std::u16string_view(header->docType) == u"matroska";
  ReadSeekHead(file, segment);
  return true;
}

void ReadSeekHead(LEbmlFile& file, LMatroskaSegment* segment) {
  segment->seekHead = LEbmlElement{};
  segment->seeks.clear();
  LEbmlElement head;
  file.Seek(segment->segment.dataPosition);
  ReadEbmlHeader(head, file);
  // Only a SeekHead that is the very first element of the Segment is used; otherwise the record
  // stays null and FindTopLevel scans instead.
  if (head.id != kMkvSeekHead || IsNullElement(head)) return;
  segment->seekHead = head;
  for (LEbmlCursor c(file, segment->seekHead, segment->isMatroska); c.Valid(); c.Next()) {
    if (c.current.id != kMkvSeek) continue;
    LEbmlElement seek = c.current;
    int64_t resume = file.position;
    int64_t idAt = FindChildElement(seek, kMkvSeekId, file), posAt = FindChildElement(seek, kMkvSeekPosition, file);
    LEbmlElement idElement, posElement;
    if (idAt) {
      file.Seek(idAt);
      ReadEbmlHeader(idElement, file);
    }
    if (posAt) {
      file.Seek(posAt);
      ReadEbmlHeader(posElement, file);
    }
    uint64_t id = 0, position = 0;
    // A damaged Seek ends the reading, and the entries collected before it remain.
    if (IsNullElement(idElement) || IsNullElement(posElement) || idElement.dataSize > 4 ||
        !ReadElementUInt(idElement, file, &id) || !ReadElementUInt(posElement, file, &position))
      return;
    // With Segment data starting at 52, a stored position of 200 means 252 in the file.
    int64_t absolute = segment->segment.dataPosition + static_cast<int64_t>(position);
    bool replaced = false;
    for (auto& entry : segment->seeks)
      if (entry.first == id) {
        entry.second = absolute;  // a later Seek for the same id wins
        replaced = true;
      }
    if (!replaced) segment->seeks.emplace_back(static_cast<uint32_t>(id), absolute);
    file.Seek(resume);
  }
}

// When there is a SeekHead it alone decides: an id it does not list gives 0 even if the element
// exists. The element at a listed position is not checked, so callers must compare its id. Without
// a SeekHead the scan caches what it finds in segment, and those positions do not follow later
// moves.
int64_t LMatroskaSegment::FindTopLevel(uint32_t id, LEbmlFile& file) {
  if (!IsNullElement(seekHead)) {
    for (const auto& entry : seeks)
      if (entry.first == id) return entry.second < file.Size() ? entry.second : 0;
    return 0;
  }
  return FindChildElement(segment, id, file);
}

bool LMatroskaSegment::FixSize(LEbmlFile& file) {
  file.file.Flush();
  uint64_t size = static_cast<uint64_t>(file.Size() - segment.dataPosition);
  // What remains of the header after the four-byte Segment id. The field keeps this width because
  // the data follows it directly, so a size that needs more bytes fails.
  int64_t width = segment.dataPosition - segment.headerPosition - 4;
  if (width < 1 || width > 8 || width < SizeFieldLength(size)) return false;
  uint8_t field[8] = {};
  if (width == SizeFieldLength(size)) {
    for (int i = 0; i < width; ++i) field[i] = static_cast<uint8_t>(size >> (8 * (width - 1 - i)));
    field[0] |= static_cast<uint8_t>(0x80 >> (width - 1));
  } else {
    // Wider than needed, the field is padded with zeros behind its marker: width 8 and size
    // 5,000,000 give 01 00 00 00 00 4C 4B 40. The number is at least one byte shorter than the
    // field here, so it cannot overwrite the marker.
    field[0] = static_cast<uint8_t>(0x80 >> (width - 1));
    int n = UIntByteCount(size);
    for (int i = 0; i < n; ++i) field[width - n + i] = static_cast<uint8_t>(size >> (8 * (n - 1 - i)));
  }
  file.Seek(segment.headerPosition + 4);
  if (!file.Write(field, static_cast<uint64_t>(width))) return false;
  segment.dataSize = static_cast<int64_t>(size);
  return true;
}

void CollectSeekEntries(LSeekEntries* entries, LEbmlFile& file, const LMatroskaSegment& segment, bool addAttachments,
                        bool addChapters) {
  entries->clear();
  if (IsNullElement(segment.seekHead)) return;
  // A new record starts with an empty child index, so the scan sees elements where they are now
  // and not where segment remembers them.
  LEbmlElement fresh;
  file.Seek(segment.segment.headerPosition);
  ReadEbmlHeader(fresh, file);
  if (IsNullElement(fresh)) return;
  if (fresh.End() > file.Size()) fresh.dataSize = file.Size() - fresh.dataPosition;
  auto has = [&](uint32_t id) {
    for (const auto& e : segment.seeks)
      if (e.first == id) return true;
    return false;
  };
  auto add = [&](uint32_t id) {
    int64_t at = FindChildElement(fresh, id, file);
    // Inserting at the front reverses the order of the loop below. An id that is no longer found
    // simply drops out.
    if (at) entries->insert(entries->begin(), {id, at - fresh.dataPosition});
  };
  for (uint32_t id : {kMkvInfo, kMkvAttachments, kMkvTags, kMkvCluster, kMkvTracks, kMkvCues, kMkvChapters})
    if (has(id)) add(id);
  if (addAttachments && !has(kMkvAttachments)) add(kMkvAttachments);
  if (addChapters && !has(kMkvChapters)) add(kMkvChapters);
}

namespace {

bool WriteSeekEntries(const LSeekEntries& entries, LEbmlFile& file) {
  for (const auto& e : entries) {
    uint8_t n = UIntByteCount(static_cast<uint64_t>(e.second));
    uint8_t id[4] = {static_cast<uint8_t>(e.first >> 24), static_cast<uint8_t>(e.first >> 16),
                     static_cast<uint8_t>(e.first >> 8), static_cast<uint8_t>(e.first)};
    // The id element takes 2 + 1 + 4 bytes and the position 2 + 1 + n, hence 10 + n. With the
    // Seek's own three-byte header that makes the 13 + n that RewriteSeekHead counts.
    if (!WriteElementHeader(file, kMkvSeek, 10u + n) || !WriteElement(file, kMkvSeekId, id, 4) ||
        !WriteUIntElement(file, kMkvSeekPosition, static_cast<uint64_t>(e.second)))
      return false;
  }
  return true;
}

}  // namespace

bool RewriteSeekHead(LEbmlFile& file, const LMatroskaSegment& segment, bool addAttachments, bool addChapters) {
  LSeekEntries entries;
  CollectSeekEntries(&entries, file, segment, addAttachments, addChapters);
  if (IsNullElement(segment.seekHead)) return true;
  const LEbmlElement& old = segment.seekHead;
  LEbmlElement after;
  file.Seek(old.End());
  ReadEbmlHeader(after, file);
  int64_t v = after.id == kMkvVoid && !IsNullElement(after) ? after.TotalSize() : 0;
  int64_t d = 0;
  for (const auto& e : entries) d += 13 + UIntByteCount(static_cast<uint64_t>(e.second));
  int64_t oldWidth = old.dataPosition - old.headerPosition - 4;
  // Growth against the old SeekHead and the one Void behind it; the four id bytes cancel out.
  // Three entries with two-byte positions give d = 45; against 30 old data bytes, a one-byte size
  // field and a Void of 100, g = 46 - 31 - 100 = -85, and a Void of 85 bytes fills the rest.
  int64_t g = (d + SizeFieldLength(d)) - (oldWidth + old.dataSize) - v;
  if (g > 0 || (g == -1 && d != old.dataSize)) {
    // No room where it was: the file goes on without a SeekHead.
    VoidOutElement(file, old);
    return true;
  }
  // The data is as long as before and only the old size field is one byte wider than needed, so
  // the old header stays and just the entries are replaced.
  if (g == -1) {
    file.Seek(old.dataPosition);
    WriteSeekEntries(entries, file);
    return true;
  }
  file.Seek(old.headerPosition);
  WriteElementHeader(file, kMkvSeekHead, static_cast<uint64_t>(d));
  WriteSeekEntries(entries, file);
  if (g <= -2) WriteVoidElement(file, static_cast<uint64_t>(-g));
  return true;
}

// On success the file position is left at the start of the run found, ready for the caller to
// write. Only space before the first Cluster is considered.
bool FindFreeSpace(LEbmlFile& file, int64_t segmentHeader, uint64_t dataSize, int64_t* slack) {
  int64_t need = static_cast<int64_t>(dataSize + SizeFieldLength(dataSize) + 4);
  LEbmlElement segment;
  file.Seek(segmentHeader);
  ReadEbmlHeader(segment, file);
  if (IsNullElement(segment)) return false;
  if (segment.End() > file.Size()) segment.dataSize = file.Size() - segment.dataPosition;
  // Checksums are not skipped here, because a run of free space may begin with one.
  for (LEbmlCursor c(file, segment, false); c.Valid(); c.Next()) {
    if (c.current.id == kMkvCluster) return false;
    if (c.current.id != kMkvVoid && c.current.id != kMkvCrc32) continue;
    LEbmlElement first = c.current;
    int64_t sum = first.TotalSize();
    LEbmlElement next;
    for (int64_t at = first.End(); at < segment.End();) {
      file.Seek(at);
      ReadEbmlHeader(next, file);
      if (next.id != kMkvVoid || IsNullElement(next) || next.End() > segment.End()) break;
      sum += next.TotalSize();
      at = next.End();
    }
    // The run must fit exactly or leave at least two bytes for a Void. Data of 414 bytes needs
    // 420, so a run of 500 gives a slack of -80.
    if (sum >= need && sum - need != 1) {
      file.Seek(first.headerPosition);
      *slack = -(sum - need);
      return true;
    }
    file.Seek(first.End());
    c.current = first;
  }
  return false;
}
