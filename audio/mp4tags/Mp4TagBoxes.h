// MP4 metadata boxes as a small tree of objects that serialises into one
// buffer: the tag writers choose the boxes, their types and their order;
// each object knows its size and byte layout (all numbers big-endian
// unless said). Also the "chpl" chapter list, the "Xtra" attributes with the
// rating conversion, and the probe of an MP4 file's brand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t Mp4Type(const char (&four)[5]) {
  return uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 | uint32_t(uint8_t(four[2])) << 8 |
         uint8_t(four[3]);
}

// A box: an 8-byte header (size, type) and a body by kind. The caller gives
// Write a buffer of GetSize() bytes; it returns the position after what it
// wrote. Children are borrowed, never owned.
class LMp4TagBox {
 public:
  explicit LMp4TagBox(uint32_t type) : type(type) {}
  virtual ~LMp4TagBox() = default;
  virtual uint32_t GetSize() const = 0;
  uint32_t GetType() const { return type; }
  virtual uint8_t* Write(uint8_t* buffer) const = 0;

 protected:
  uint8_t* WriteHeader(uint8_t* buffer) const;
  uint32_t type;
};

// A header of a stored size and no body.
class LMp4PlainBox : public LMp4TagBox {
 public:
  LMp4PlainBox(uint32_t type, uint32_t size) : LMp4TagBox(type), size(size) {}
  uint32_t GetSize() const override { return size; }
  uint8_t* Write(uint8_t* buffer) const override { return WriteHeader(buffer); }
  uint32_t size;
};

// One child: size child + 8.
class LMp4OneChildBox : public LMp4TagBox {
 public:
  LMp4OneChildBox(uint32_t type, const LMp4TagBox* child) : LMp4TagBox(type), child(child) {}
  uint32_t GetSize() const override { return child->GetSize() + 8; }
  uint8_t* Write(uint8_t* buffer) const override { return child->Write(WriteHeader(buffer)); }
  const LMp4TagBox* child;
};

// The value of an item ("data"): version, a 24-bit well-known type, four
// zero bytes of locale, then the value by type and parent item.
class LMp4DataAtom : public LMp4TagBox {
 public:
  static constexpr uint32_t kText = 1, kJpeg = 13, kPng = 14, kInteger = 21;
  // A picture file larger than this is left out (the atom holds no value).
  static constexpr uint64_t kMaxPicture = 16u << 20;

  LMp4DataAtom(uint32_t parent, uint32_t wellKnownType) : LMp4TagBox(Mp4Type("data")), parent(parent), wellKnown(wellKnownType) {}
  void SetText(const std::string& utf8) { text = utf8; }
  void SetInteger(uint16_t value) { integer = value; }
  void SetPair(uint8_t number, uint8_t total) { pairNumber = number, pairTotal = total; }
  // Reads the picture file now (a missing or oversized one gives no value).
  void SetPicture(const char16_t* path);
  uint32_t GetSize() const override;
  uint8_t* Write(uint8_t* buffer) const override;

  uint32_t parent, wellKnown;
  std::string text;
  std::vector<uint8_t> picture;
  uint16_t integer = 0;
  uint8_t pairNumber = 0, pairTotal = 0;
};

// "hdlr": version and flags, 4 zero bytes, the handler type, 12 zero
// bytes, an empty name; 33 bytes.
class LMp4HandlerBox : public LMp4TagBox {
 public:
  explicit LMp4HandlerBox(uint32_t handler, uint32_t flags = 0)
      : LMp4TagBox(Mp4Type("hdlr")), handler(handler), flags(flags) {}
  uint32_t GetSize() const override { return 33; }
  uint8_t* Write(uint8_t* buffer) const override;
  uint32_t handler, flags;
};

// A full box of 32-bit entries with their count: 16 + 4 × count.
class LMp4CountedArrayBox : public LMp4TagBox {
 public:
  LMp4CountedArrayBox(uint32_t type, uint32_t versionAndFlags) : LMp4TagBox(type), versionAndFlags(versionAndFlags) {}
  uint32_t GetSize() const override;
  uint8_t* Write(uint8_t* buffer) const override;
  uint32_t versionAndFlags;
  std::vector<uint32_t> entries;
};

// A full box with two children, or a box with three, of a size its owner
// computes.
class LMp4TwoChildFullBox : public LMp4TagBox {
 public:
  LMp4TwoChildFullBox(uint32_t type, uint32_t versionAndFlags, const LMp4TagBox* first, const LMp4TagBox* second)
      : LMp4TagBox(type), versionAndFlags(versionAndFlags), first(first), second(second) {}
  uint32_t GetSize() const override { return size; }
  uint8_t* Write(uint8_t* buffer) const override;
  uint32_t versionAndFlags;
  const LMp4TagBox *first, *second;
  uint32_t size = 0;
};

class LMp4ThreeChildBox : public LMp4TagBox {
 public:
  LMp4ThreeChildBox(uint32_t type, const LMp4TagBox* a, const LMp4TagBox* b, const LMp4TagBox* c)
      : LMp4TagBox(type), children{a, b, c} {}
  uint32_t GetSize() const override { return size; }
  uint8_t* Write(uint8_t* buffer) const override;
  const LMp4TagBox* children[3];
  uint32_t size = 0;
};

// "ilst" and its like: an optional first child, the items of the fixed
// slots in slot order, then the added items in the order added; only
// present items count.
class LMp4ItemList : public LMp4TagBox {
 public:
  explicit LMp4ItemList(uint32_t type, size_t slots = 0) : LMp4TagBox(type), fixed(slots, nullptr) {}
  void SetSlot(size_t slot, const LMp4TagBox* item) { fixed.at(slot) = item; }
  void Add(const LMp4TagBox* item) { added.push_back(item); }
  uint32_t GetSize() const override;
  uint8_t* Write(uint8_t* buffer) const override;
  const LMp4TagBox* first = nullptr;
  std::vector<const LMp4TagBox*> fixed, added;
};

// "chpl": version and flags, 4 zero bytes, an 8-bit count, then per
// chapter a 64-bit start and a title of up to 254 bytes. Without chapters
// its size is 0 and it writes nothing.
class LMp4ChapterList : public LMp4TagBox {
 public:
  LMp4ChapterList() : LMp4TagBox(Mp4Type("chpl")) {}
  uint32_t GetSize() const override;
  uint8_t* Write(uint8_t* buffer) const override;
  struct LChapter {
    uint64_t start;
    std::string title;
  };
  std::vector<LChapter> chapters;
};
// Appends a chapter (title cut to 254 bytes); at most 255 chapters, the
// count being one byte. A failed allocation is reported, nothing added.
void AddMp4Chapter(LMp4ChapterList* list, uint64_t start, const std::string& title);

// One "Xtra" attribute: a UTF-8 name and a wide value, or the rating as a
// single number.
struct LXtraAttribute {
  std::string name;
  std::u16string text;
  uint64_t rating = 0;
  bool isRating = false;
  uint32_t valueBytes = 0;
  uint32_t entrySize = 0;
};
// Fills the node: "WM/SharedUserRating" maps 0, 1, 64, 128, 196, 255 to 0,
// 1, 25, 50, 75, 99 (other numbers unchanged) and is stored as a 64-bit
// integer of type 19; other names keep their text, of type 8.
void MakeXtraAttribute(LXtraAttribute* node, const char16_t* name, const char16_t* value);

// "Xtra": the attribute entries in order; a box of 8 bytes or less is
// treated as empty (size 0, nothing written).
class LMp4XtraBox : public LMp4TagBox {
 public:
  LMp4XtraBox() : LMp4TagBox(Mp4Type("Xtra")) {}
  uint32_t GetSize() const override;
  uint8_t* Write(uint8_t* buffer) const override;
  std::vector<LXtraAttribute> attributes;
};

// The bytes of a tree of boxes, or empty when a size would pass 4 GiB.
std::vector<uint8_t> SerialiseMp4Box(const LMp4TagBox& box);

// The major brand of an MP4 file's "ftyp" box among its first 260 bytes
// (an ".mp3" that is really an MP4); out holds 260 characters.
bool ReadMp4BrandText(const char16_t* path, char16_t* out);
