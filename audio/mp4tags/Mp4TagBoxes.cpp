/*
 * Builds the MP4 boxes that hold tags, chapters and Xtra attributes, and reads a file's major
 * brand. A box states its full size through GetSize and fills a caller's buffer through Write,
 * which returns the position after its last byte, so that parents can chain their children. The
 * two must agree byte for byte, including on which parts are left out. SerialiseMp4Box ties them
 * together: it sizes the buffer by the first, runs the second and compares the end.
 */
#include "audio/mp4tags/Mp4TagBoxes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/FileRetry.h"
#include "platform/File.h"

namespace {

// Big-endian, as MP4 fields are; like its siblings it returns the next free position, so calls can
// be nested.
uint8_t* Put32(uint8_t* b, uint32_t v) {
  b[0] = uint8_t(v >> 24), b[1] = uint8_t(v >> 16), b[2] = uint8_t(v >> 8), b[3] = uint8_t(v);
  return b + 4;
}
uint8_t* Put16(uint8_t* b, uint32_t v) {
  b[0] = uint8_t(v >> 8), b[1] = uint8_t(v);
  return b + 2;
}
// Little-endian, for the values inside Xtra entries, unlike the box fields around them.
uint8_t* PutLE(uint8_t* b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[i] = uint8_t(v >> (8 * i));
  return b + bytes;
}
uint8_t* PutBytes(uint8_t* b, const void* data, size_t n) {
  if (n) std::memcpy(b, data, n);
  return b + n;
}
// Sums of sizes stop at the largest 32-bit value, which no buffer is made
// for.
uint32_t Clamp32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// An optional child that is null takes no room, matching the null tests in LMp4ItemList::Write.
uint32_t PresentSize(const LMp4TagBox* box) { return box ? box->GetSize() : 0; }

}  // namespace

// The size written includes these eight bytes of size and type.
uint8_t* LMp4TagBox::WriteHeader(uint8_t* buffer) const { return Put32(Put32(buffer, GetSize()), type); }

// ---- data atom ----

void LMp4DataAtom::SetPicture(const char16_t* path) {
  // Cleared first, so a file that cannot be opened, is too large or is read short leaves no
  // picture rather than the old one.
  picture.clear();
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) return;
  uint64_t size = 0;
  if (PlatformGetFileSizeOf(file, &size) && size <= kMaxPicture) {
    picture.resize(size);
    uint64_t got = 0;
    if (!PlatformReadFileAt(file, picture.data(), size, 0, &got) || got != size) picture.clear();
  }
  PlatformCloseFile(file);
}

// 16 bytes of header, type and a zero word, plus the value. The tests run in the same order as in
// Write, with the parent before the type, so both choose the same layout; a new type must be added
// to both.
uint32_t LMp4DataAtom::GetSize() const {
  if (parent == Mp4Type("trkn")) return 24;
  if (parent == Mp4Type("disk")) return 22;
  if (wellKnown == kText) return Clamp32(16 + uint64_t{text.size()});
  if (wellKnown == kInteger) return 20;
  if (wellKnown == kJpeg || wellKnown == kPng) return Clamp32(16 + uint64_t{picture.size()});
  return 16;
}

uint8_t* LMp4DataAtom::Write(uint8_t* b) const {
  b = WriteHeader(b);
  b = Put32(b, wellKnown & 0xFFFFFF);  // version 0, the 24-bit type
  b = Put32(b, 0);
  if (parent == Mp4Type("trkn") || parent == Mp4Type("disk")) {
    // The same pair serves both parents: `trkn` takes all 8 bytes (24 in total), `disk` drops the
    // last two (22).
    const uint8_t pair[8] = {0, 0, 0, pairNumber, 0, pairTotal, 0, 0};
    return PutBytes(b, pair, parent == Mp4Type("trkn") ? 8 : 6);
  }
  if (wellKnown == kText) return PutBytes(b, text.data(), text.size());
  // A four-byte value with the number in the upper half: 120 is written as 00 78 00 00.
  if (wellKnown == kInteger) return Put16(Put16(b, integer), 0);
  if (wellKnown == kJpeg || wellKnown == kPng) return PutBytes(b, picture.data(), picture.size());
  return b;
}

// ---- handler, counted array, children ----

uint8_t* LMp4HandlerBox::Write(uint8_t* b) const {
  // With the eight header bytes this comes to 33 bytes, which the box's stated size has to match.
  b = Put32(WriteHeader(b), flags & 0xFFFFFF);
  b = Put32(b, 0);
  b = Put32(b, handler);
  std::memset(b, 0, 13);  // 12 reserved bytes and the empty name
  return b + 13;
}

// 8 bytes of header, 4 of version and flags and 4 of count come before the entries.
uint32_t LMp4CountedArrayBox::GetSize() const { return Clamp32(16 + 4 * uint64_t{entries.size()}); }

uint8_t* LMp4CountedArrayBox::Write(uint8_t* b) const {
  b = Put32(Put32(WriteHeader(b), versionAndFlags), static_cast<uint32_t>(entries.size()));
  for (uint32_t e : entries) b = Put32(b, e);
  return b;
}

uint8_t* LMp4TwoChildFullBox::Write(uint8_t* b) const {
  b = Put32(WriteHeader(b), versionAndFlags);
  // Both children must be present; the second starts where the first ended.
  return second->Write(first->Write(b));
}

uint8_t* LMp4ThreeChildBox::Write(uint8_t* b) const {
  b = WriteHeader(b);
  for (const LMp4TagBox* child : children) b = child->Write(b);
  return b;
}

// Summed in 64 bits and clamped once at the end, so many large items cannot wrap round to a small
// size.
uint32_t LMp4ItemList::GetSize() const {
  uint64_t size = 8 + uint64_t{PresentSize(first)};
  for (const LMp4TagBox* item : fixed) size += PresentSize(item);
  for (const LMp4TagBox* item : added) size += PresentSize(item);
  return Clamp32(size);
}

uint8_t* LMp4ItemList::Write(uint8_t* b) const {
  b = WriteHeader(b);
  if (first) b = first->Write(b);
  for (const LMp4TagBox* item : fixed)
    if (item) b = item->Write(b);
  for (const LMp4TagBox* item : added)
    if (item) b = item->Write(b);
  return b;
}

// ---- chapters ----

uint32_t LMp4ChapterList::GetSize() const {
  // An empty list is left out altogether, header included, and Write makes the same test.
  if (chapters.empty()) return 0;
  // 8 header bytes, 8 of version, flags and zeros, and 1 of count. A chapter adds 8 for its start,
  // 1 for the title length and the title: one titled with 5 bytes makes 31 in all.
  uint64_t size = 17;
  for (const LChapter& c : chapters) size += 9 + c.title.size();
  return Clamp32(size);
}

uint8_t* LMp4ChapterList::Write(uint8_t* b) const {
  if (chapters.empty()) return b;
  b = Put32(Put32(WriteHeader(b), 0), 0);  // version and flags, then 4 zero bytes
  *b++ = static_cast<uint8_t>(chapters.size());
  for (const LChapter& c : chapters) {
    b = Put32(Put32(b, static_cast<uint32_t>(c.start >> 32)), static_cast<uint32_t>(c.start));
    *b++ = static_cast<uint8_t>(c.title.size());
    b = PutBytes(b, c.title.data(), c.title.size());
  }
  return b;
}

void AddMp4Chapter(LMp4ChapterList* list, uint64_t start, const std::string& title) {
  if (list->chapters.size() >= 255) return;  // the count is one byte
  try {
    // The title's length is written as one byte, hence the cut. If memory runs out, the chapter is
    // dropped and the list stays as it was.
    list->chapters.push_back({start, title.substr(0, 254)});
  } catch (const std::bad_alloc&) {
    ReportAllocationFailure();
  }
}

// ---- Xtra ----

void MakeXtraAttribute(LXtraAttribute* node, const char16_t* name, const char16_t* value) {
  char utf8[260];
  WideToUtf8N(utf8, name, 260);
  node->name = utf8;
  node->isRating = node->name == "WM/SharedUserRating";
  node->text.clear();
  node->rating = 0;
  if (node->isRating) {
    uint64_t n = 0;
    // Stops at the first character that is no digit, so text without a leading digit gives 0.
    // Capping at each step keeps long numbers from overflowing.
    for (const char16_t* c = value; *c >= u'0' && *c <= u'9'; ++c) n = std::min<uint64_t>(n * 10 + (*c - u'0'), UINT32_MAX);
    static constexpr uint64_t kFrom[6] = {0, 1, 64, 128, 196, 255}, kTo[6] = {0, 1, 25, 50, 75, 99};
    // Maps the six listed ratings from the 0 to 255 scale to 0 to 99, so 196 becomes 75; other
    // numbers pass unchanged.
    for (int i = 0; i < 6; ++i)
      if (n == kFrom[i]) {
        n = kTo[i];
        break;
      }
    node->rating = n;
    // Six bytes here plus the two zero bytes that end each entry make one 64-bit little-endian
    // number.
    node->valueBytes = 6;
  } else {
    node->text = value;
    node->valueBytes = static_cast<uint32_t>(std::min<uint64_t>(2 * node->text.size(), UINT32_MAX / 2));
  }
  // The fixed 20 bytes are the entry size, name length, value count and value size at 4 each, then
  // 2 for the type and 2 closing zeros.
  node->entrySize = Clamp32(20 + uint64_t{node->name.size()} + node->valueBytes);
}

uint32_t LMp4XtraBox::GetSize() const {
  uint64_t size = 8;
  for (const LXtraAttribute& a : attributes) size += a.entrySize;
  // Without attributes the box is absent: size 0, and Write adds nothing.
  return size <= 8 ? 0 : Clamp32(size);
}

uint8_t* LMp4XtraBox::Write(uint8_t* b) const {
  if (GetSize() == 0) return b;
  b = WriteHeader(b);
  for (const LXtraAttribute& a : attributes) {
    b = Put32(Put32(b, a.entrySize), static_cast<uint32_t>(a.name.size()));
    b = PutBytes(b, a.name.data(), a.name.size());
    // One value, whose size counts itself (4), the type (2), the data and the closing zeros (2).
    b = Put32(Put32(b, 1), a.valueBytes + 8);
    b = Put16(b, a.isRating ? 19 : 8);
    if (a.isRating) {
      b = PutLE(b, a.rating, 6);
    } else {
      for (char16_t c : a.text) b = PutLE(b, c, 2);
    }
    // Ends a text as its UTF-16 terminator, or supplies the top two bytes of a rating.
    b = Put16(b, 0);
  }
  return b;
}

std::vector<uint8_t> SerialiseMp4Box(const LMp4TagBox& box) {
  std::vector<uint8_t> out;
  uint32_t size = box.GetSize();
  // A clamped size stands for "too large", so no buffer is made. The result is empty then, just as
  // for a box that is absent.
  if (size == UINT32_MAX) return out;
  out.resize(size);
  uint8_t* end = box.Write(out.data());
  if (end != out.data() + size) out.clear();  // a size the body did not meet is not written
  return out;
}

// ---- brand ----

bool ReadMp4BrandText(const char16_t* path, char16_t* out) {
  // Leaves an empty string on the paths that return false.
  out[0] = 0;
  LFileHandle file = CreateFileRetrying(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting, 1000);
  if (file == kInvalidFileHandle) return false;
  uint64_t size = 0;
  PlatformGetFileSizeOf(file, &size);
  // Only boxes starting in the first 260 bytes are looked at. If the size query fails, `size`
  // stays 0 and the loop does not run.
  const uint64_t n = std::min<uint64_t>(size, 260);
  bool found = false;
  for (uint64_t at = 0; at < n;) {
    uint8_t head[12];
    uint64_t got = 0;
    if (!PlatformReadFileAt(file, head, 12, at, &got) || got != 12) break;
    uint32_t boxSize = uint32_t{head[0]} << 24 | uint32_t{head[1]} << 16 | uint32_t{head[2]} << 8 | head[3];
    // A zero size would never move `at` forward, and one reaching past the searched range leaves
    // nothing to find. This also applies to the `ftyp` box itself.
    if (boxSize == 0 || boxSize >= n) break;
    if (std::memcmp(head + 4, "ftyp", 4) != 0) {
      at += boxSize;
      continue;
    }
    // The major brand: the four bytes after the type. (Stepping back an
    // eighth of the box from there hits it only in 32-byte boxes; FFmpeg
    // writes 20 and 28.)
    char text[5] = {char(head[8]), char(head[9]), char(head[10]), char(head[11]), 0};
    // `out` needs room for 260 units, the capacity passed here.
    Utf8ToWideN(out, text, 260);
    found = true;
    break;
  }
  PlatformCloseFile(file);
  return found;
}
