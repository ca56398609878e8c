// ASF, WMV and WMA header attributes: our own attribute editor over the
// file's Content Description and Extended Content Description objects, and
// the tag reader and writer on top of it. An edit goes into the header in
// place when its Padding object takes the change, else into a new file
// that replaces the old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LTagSet;

struct LAsfAttribute {
  std::u16string name;
  uint16_t type = 0;  // 0 text, 1 bytes, 2 BOOL, 3 DWORD, 4 QWORD, 5 WORD
  std::string value;  // as stored: UTF-16LE text with its terminator, or little-endian numbers
};

class LAsfAttributeEditor {
 public:
  // Reads the header; false when the file is no ASF file or is damaged.
  bool Open(const char16_t* path);
  // Writes the attributes back; false when nothing could be written.
  bool Flush();

  bool GetString(const char16_t* name, std::u16string* out) const;
  const LAsfAttribute* Find(const char16_t* name) const;
  // Null: nothing happens; empty: the attribute is removed; else set as text.
  void SetString(const char16_t* name, const char16_t* value);
  void SetDword(const char16_t* name, uint32_t value);
  void SetPicture(const std::string& mime, const std::string& picture);
  void RemovePicture();

  std::vector<LAsfAttribute> attributes;

 private:
  std::u16string path_;
  std::string header_;           // the whole Header object as read
  uint64_t headerSize_ = 0;
};

// "WM/SharedUserRating" (0, 1, 25, 50, 75, 99, other) to "RATING" and back.
uint32_t AsfRatingToTag(uint32_t shared);
uint32_t TagRatingToAsf(int64_t rating);

bool ReadWmTags(LTagSet& set, const char16_t* path);
bool WriteWmTags(const LTagSet& set, const char16_t* path);
