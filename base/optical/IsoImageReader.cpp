/*
 * Reads folders and files from an ISO 9660 image by path. Open scans the volume descriptors and
 * keeps one root entry, the Joliet one where present; lookups then start there and read one folder
 * per path component, without a cache. Sectors and sizes come from the image itself, so they are
 * checked against its length and against fixed limits before use. Functions that return false
 * leave their reason in error_, and the file stays open until Close, another Open or destruction.
 */
#include "base/optical/IsoImageReader.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/text/TextCompare.h"

namespace {

// ISO 9660 leaves the first 16 sectors to the system, so descriptors begin at byte 32768.
constexpr uint32_t kFirstDescriptorSector = 16;
// Real images hold a handful of descriptors; a run without a terminator is
// cut here rather than walked to the end of the image.
constexpr uint32_t kMaxDescriptors = 64;
// A folder of a few hundred thousand entries; larger ones are damage.
constexpr uint64_t kMaxFolderBytes = 32u << 20;
constexpr uint32_t kMaxPathDepth = 64;

constexpr uint8_t kFlagFolder = 0x02;
constexpr uint8_t kFlagMoreExtents = 0x80;

constexpr const char16_t* kCannotOpen = u"The image file could not be opened.";
constexpr const char16_t* kNotIso = u"The file is not an ISO 9660 image.";
constexpr const char16_t* kSectorSize = u"The image uses a sector size other than 2048 bytes.";
constexpr const char16_t* kPastEnd = u"The image is damaged: a folder or file lies past its end.";
constexpr const char16_t* kBadRecord = u"The image is damaged: a folder record is malformed.";
constexpr const char16_t* kFragmented = u"The image holds a file in pieces that are not contiguous.";
constexpr const char16_t* kNotFound = u"The image holds no such file or folder.";
constexpr const char16_t* kNotFolder = u"The path names a file, not a folder.";
constexpr const char16_t* kNotFile = u"The path names a folder, not a file.";
constexpr const char16_t* kTooLarge = u"The file is too large to read.";
constexpr const char16_t* kNotOpen = u"No image is open.";

bool IsJolietEscape(const uint8_t* descriptor) {
  // The three endings name the UCS-2 levels of Joliet; a supplementary descriptor with another
  // escape sequence is ignored.
  return descriptor[88] == '%' && descriptor[89] == '/' &&
         (descriptor[90] == '@' || descriptor[90] == 'C' || descriptor[90] == 'E');
}

// The root record of a volume descriptor (34 bytes at 156).
void ReadRootRecord(const uint8_t* descriptor, LIsoEntry* root) {
  const uint8_t* record = descriptor + 156;
  *root = LIsoEntry{};
  // ISO 9660 stores these numbers twice, little-endian first, so the first four bytes of each
  // field suffice.
  root->firstSector = LoadLE32(record + 2);
  root->size = LoadLE32(record + 10);
  root->folder = true;
}

// The record's name as text: UTF-16 big-endian for Joliet, else one byte a
// character; the ";1" version and a trailing dot of a name without an
// extension are dropped.
void DecodeName(const uint8_t* name, uint32_t length, bool joliet, char16_t (&out)[256]) {
  uint32_t n = 0;
  if (joliet) {
    // An odd last byte is ignored, and stopping at 255 characters leaves room for the terminator.
    for (uint32_t i = 0; i + 1 < length && n < 255; i += 2)
      out[n++] = static_cast<char16_t>((name[i] << 8) | name[i + 1]);
  } else {
    for (uint32_t i = 0; i < length && n < 255; ++i) out[n++] = name[i];
  }
  out[n] = 0;
  // Searched from the end, so just the last semicolon cuts the name: "README.;1" becomes "README."
  // here and "README" below.
  for (uint32_t i = n; i > 0; --i)
    if (out[i - 1] == u';') {
      n = i - 1;
      out[n] = 0;
      break;
    }
  // A name that is a single dot keeps it.
  if (n > 1 && out[n - 1] == u'.') out[--n] = 0;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

LIsoImageReader::~LIsoImageReader() { Close(); }

void LIsoImageReader::Close() {
  // The handle is reset afterwards, so closing twice does no harm.
  if (file_ != kInvalidFileHandle) PlatformCloseFile(file_);
  file_ = kInvalidFileHandle;
  imageSize_ = 0;
  joliet_ = false;
  root_ = LIsoEntry{};
}

bool LIsoImageReader::Fail(const char16_t* message) {
  error_ = message;
  return false;
}

bool LIsoImageReader::Open(const char16_t* path) {
  // Opening again drops the previous image, even when the new path then fails.
  Close();
  error_ = u"";
  if (!path || !path[0]) return Fail(kCannotOpen);
  file_ = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting);
  if (file_ == kInvalidFileHandle) return Fail(kCannotOpen);
  if (!PlatformGetFileSizeOf(file_, &imageSize_)) {
    Close();
    return Fail(kCannotOpen);
  }

  bool primary = false;
  // Held aside until the scan ends, because a Joliet root is accepted only together with a primary
  // descriptor.
  LIsoEntry jolietRoot;
  bool haveJoliet = false;
  uint8_t descriptor[kIsoSectorBytes];
  for (uint32_t i = 0; i < kMaxDescriptors; ++i) {
    uint64_t offset = static_cast<uint64_t>(kFirstDescriptorSector + i) * kIsoSectorBytes;
    // A failed read ends the scan like a foreign signature does; what was found before it still
    // counts.
    if (!ReadAt(offset, descriptor, sizeof descriptor) || std::memcmp(descriptor + 1, "CD001", 5) != 0) break;
    uint8_t type = descriptor[0];
    if (type == 255) break;
    // The first primary descriptor wins. Its block size must be 2048, since positions are computed
    // with that size throughout.
    if (type == 1 && !primary) {
      if (LoadLE16(descriptor + 128) != kIsoSectorBytes) {
        Close();
        return Fail(kSectorSize);
      }
      ReadRootRecord(descriptor, &root_);
      // A Joliet descriptor with another block size is passed over, and the primary names are used
      // instead.
      primary = true;
    } else if (type == 2 && !haveJoliet && IsJolietEscape(descriptor) &&
               LoadLE16(descriptor + 128) == kIsoSectorBytes) {
      ReadRootRecord(descriptor, &jolietRoot);
      haveJoliet = true;
    }
  }
  if (!primary) {
    Close();
    return Fail(kNotIso);
  }
  if (haveJoliet) {
    // The root and the flag change together: joliet_ tells DecodeName how names below this root
    // are encoded.
    root_ = jolietRoot;
    joliet_ = true;
  }
  // The scan may have ended on a failed read, which left a message behind.
  error_ = u"";
  return true;
}

bool LIsoImageReader::ReadAt(uint64_t offset, void* buffer, uint64_t n) {
  if (!IsOpen()) return Fail(kNotOpen);
  // Written as a subtraction because offset + n could wrap around; the first test keeps imageSize_
  // - offset from going below zero.
  if (offset > imageSize_ || n > imageSize_ - offset) return Fail(kPastEnd);
  uint64_t done = 0;
  // A short read counts as failure, so callers never take a partly filled buffer for data.
  if (!PlatformReadFileAt(file_, buffer, n, offset, &done) || done != n) return Fail(kPastEnd);
  return true;
}

bool LIsoImageReader::ReadFolder(const LIsoEntry& folder, std::vector<LIsoEntry>* entries) {
  entries->clear();
  // Checked before the allocation, whose size the image dictates.
  if (folder.size > kMaxFolderBytes) return Fail(kBadRecord);
  std::vector<uint8_t> data(folder.size);
  if (!ReadAt(static_cast<uint64_t>(folder.firstSector) * kIsoSectorBytes, data.data(), data.size()))
    return Fail(kPastEnd);

  bool continuing = false;  // the last entry's record said more extents follow
  uint64_t position = 0;
  while (position < data.size()) {
    const uint8_t* record = data.data() + position;
    uint32_t length = record[0];
    // A zero at position 2010 moves on to 2048, the start of the next sector.
    if (length == 0) {
      // Records never cross a sector; the rest of this one is padding.
      position = (position / kIsoSectorBytes + 1) * kIsoSectorBytes;
      continue;
    }
    // 34 is the 33 fixed bytes plus a name of at least one. Checking it first keeps the field
    // reads below inside the folder's data.
    if (length < 34 || length > data.size() - position) return Fail(kBadRecord);
    uint32_t nameLength = record[32];
    if (nameLength == 0 || 33u + nameLength > length) return Fail(kBadRecord);
    // Advanced before the skip below, which would otherwise meet the same record forever.
    position += length;

    const uint8_t* name = record + 33;
    if (nameLength == 1 && (name[0] == 0 || name[0] == 1)) continue;  // "." and ".."
    uint8_t flags = record[25];
    uint32_t sector = LoadLE32(record + 2);
    uint64_t size = LoadLE32(record + 10);
    // Cannot wrap: a 32-bit sector times 2048 plus a 32-bit size stays far below 64 bits.
    if (static_cast<uint64_t>(sector) * kIsoSectorBytes + size > imageSize_) return Fail(kPastEnd);

    if (continuing) {
      // A file above 4 GiB: its next piece. Only contiguous pieces read as
      // one file.
      LIsoEntry& last = entries->back();
      // If the first piece starts at sector 100 with 4294965248 bytes, which is 2097151 sectors,
      // the next must start at sector 2097251.
      if (static_cast<uint64_t>(last.firstSector) * kIsoSectorBytes + last.size !=
          static_cast<uint64_t>(sector) * kIsoSectorBytes)
        return Fail(kFragmented);
      last.size += size;
    } else {
      // Later pieces add nothing but size, so the name and folder flag come from the first record.
      LIsoEntry entry;
      DecodeName(name, nameLength, joliet_, entry.name);
      entry.firstSector = sector;
      entry.size = size;
      entry.folder = (flags & kFlagFolder) != 0;
      entries->push_back(entry);
    }
    continuing = (flags & kFlagMoreExtents) != 0;
  }
  // The folder ended although its last record promised another piece, so that file's size is
  // incomplete.
  if (continuing) return Fail(kBadRecord);
  return true;
}

bool LIsoImageReader::FindEntry(const char16_t* path, LIsoEntry* entry) {
  if (!IsOpen()) return Fail(kNotOpen);
  error_ = u"";
  LIsoEntry current = root_;
  std::vector<LIsoEntry> entries;
  uint32_t depth = 0;
  // A null or empty path, or one of separators alone, names the root.
  const char16_t* p = path ? path : u"";
  while (*p) {
    while (IsSeparator(*p)) ++p;
    if (!*p) break;
    char16_t component[256];
    uint32_t n = 0;
    while (*p && !IsSeparator(*p)) {
      // Decoded names have at most 255 characters, so a longer component could not match.
      if (n == 255) return Fail(kNotFound);
      component[n++] = *p++;
    }
    component[n] = 0;
    // Met when a path continues below a file, as in "A.TXT/B".
    if (!current.folder) return Fail(kNotFound);
    if (++depth > kMaxPathDepth) return Fail(kNotFound);
    // The message ReadFolder set is kept, so damage is not reported as a missing name.
    if (!ReadFolder(current, &entries)) return false;
    const LIsoEntry* match = nullptr;
    for (const LIsoEntry& e : entries)
      if (TextEqualsNoCase(e.name, component)) {
        match = &e;
        break;
      }
    if (!match) return Fail(kNotFound);
    // Copied by value, because match points into entries, which the next round refills.
    current = *match;
  }
  *entry = current;
  return true;
}

bool LIsoImageReader::ListFolder(const char16_t* folder, std::vector<LIsoEntry>* entries) {
  entries->clear();
  LIsoEntry entry;
  if (!FindEntry(folder, &entry)) return false;
  if (!entry.folder) return Fail(kNotFolder);
  return ReadFolder(entry, entries);
}

bool LIsoImageReader::ReadFile(const char16_t* path, std::vector<uint8_t>* bytes, uint64_t maxBytes) {
  bytes->clear();
  LIsoEntry entry;
  if (!FindEntry(path, &entry)) return false;
  if (entry.folder) return Fail(kNotFile);
  // Tested before resizing, so the caller's limit also bounds the memory taken.
  if (entry.size > maxBytes) return Fail(kTooLarge);
  bytes->resize(entry.size);
  if (!ReadAt(static_cast<uint64_t>(entry.firstSector) * kIsoSectorBytes, bytes->data(), entry.size)) {
    // On failure the caller gets an empty vector instead of zeros that look like content.
    bytes->clear();
    return false;
  }
  return true;
}
