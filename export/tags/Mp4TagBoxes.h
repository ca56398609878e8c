// The metadata boxes of MP4, M4V and MOV files as we write them: the "meta"
// box with its "ilst" items, the "chpl" chapter list and the "Xtra" box
// the Windows shell reads, filled from a tag set; and the box kinds the tag
// writer classifies what it scans into.
#pragma once

#include <cstdint>
#include <string>

class LTagSet;

enum Mp4BoxKind : uint32_t {
  kMp4BoxFtyp = 0,
  kMp4BoxMdat = 1,
  kMp4BoxMoov = 2,
  kMp4BoxUdta = 3,
  kMp4BoxMeta = 4,
  kMp4BoxIlst = 5,
  kMp4BoxInnerFree = 6,
  kMp4BoxTopFree = 7,
  kMp4BoxChpl = 8,
  kMp4BoxXtra = 9,
  kMp4BoxOther = 10,
};

// name: a NUL-terminated type, compared whole ("free2" is no "free").
Mp4BoxKind ClassifyMp4Box(const char* name, bool topLevel);

// "RATING", "PRODUCER" and "ENCODEDBY" (exact case) to their Xtra attribute
// names; out (260 units) is emptied first.
bool MapExplorerTagName(const char16_t* tagName, char16_t* out);

// The tag key an ilst item type stands for, or null.
const char16_t* Mp4AtomToTagKey(const uint8_t type[4]);

// A whole serialised box: size, type, content (the box objects of
// audio/mp4tags/Mp4TagBoxes.h serialise into one).
class LMp4SerialBox {
 public:
  explicit LMp4SerialBox(const char type[4]);
  explicit LMp4SerialBox(const std::string& whole) : bytes_(whole) {}
  uint64_t Size() const { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }
  // Appends content and keeps the size field true.
  void Append(const void* data, uint64_t n);
  void AppendBox(const LMp4SerialBox& child) { Append(child.bytes_.data(), child.bytes_.size()); }

 private:
  std::string bytes_;
};

// "ilst" items from the set, in their fixed order.
LMp4SerialBox BuildMp4Ilst(const LTagSet& set);
// "meta" (version and flags, "hdlr" for "mdir", then the ilst).
LMp4SerialBox BuildMp4Meta(const LMp4SerialBox& ilst);
// "chpl" with one chapter per marker (at most 255, the count is a byte).
LMp4SerialBox BuildMp4Chapters(const LTagSet& set);
// "Xtra" entries in descending key order; empty (size 0) when none.
LMp4SerialBox BuildMp4Xtra(const LTagSet& set);
// Leading white space, a sign, decimal digits; 0 when there are none.
int64_t TagInteger(const char16_t* text);
