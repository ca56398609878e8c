// EBML element access for the Matroska tag code: element records found in
// a file, ids and sizes, children found lazily, a cursor over the children
// of an element, and element headers, whole elements and Void padding
// written at the file's current position.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "export/tags/TagFileIo.h"
#include "media/matroska/MatroskaEbml.h"  // the element ids

inline constexpr uint32_t kMkvTargets = 0x63C0;

// A file with a current position, as the element code reads and writes it.
class LEbmlFile {
 public:
  LTagFile file;
  int64_t position = 0;

  bool Read(void* buffer, uint64_t n);
  bool Write(const void* data, uint64_t n);
  void Seek(int64_t at) { position = at; }
  int64_t Size() const { return static_cast<int64_t>(file.Size()); }
};

struct LEbmlElement {
  uint32_t id = 0;
  int64_t headerPosition = 0;
  int64_t dataPosition = 0;
  int64_t dataSize = 0;
  // The first child met of each id, with its header position.
  std::vector<std::pair<uint32_t, int64_t>> childIndex;
  int64_t scanPosition = 0;

  int64_t End() const { return dataPosition + dataSize; }
  int64_t TotalSize() const { return End() - headerPosition; }
};

bool IsNullElement(const LEbmlElement& element);
bool ReadEbmlId(LEbmlFile& file, uint32_t* id);
bool ReadEbmlSize(LEbmlFile& file, uint64_t* size);
// At the file's position; a record left with zero fields when nothing is there.
void ReadEbmlHeader(LEbmlElement& element, LEbmlFile& file);
// The element's data, at most maxBytes (and never past the file's end).
bool ReadElementData(const LEbmlElement& element, std::string* out, LEbmlFile& file,
                     uint64_t maxBytes = 1u << 20);
// The element whose header is at `at`; a null record for 0, for a position
// past the file and for an element that would end beyond it.
LEbmlElement ElementAtPosition(LEbmlFile& file, int64_t at);
// The total size of the Void elements that follow `at` directly, up to end.
int64_t VoidBytesAfter(LEbmlFile& file, int64_t at, int64_t end);
// The first 259 bytes of the data as UTF-8 text.
bool ReadElementString(const LEbmlElement& element, char16_t* text, LEbmlFile& file);
// The big-endian value of 1 to 8 data bytes; false for other lengths.
bool ReadElementUInt(const LEbmlElement& element, LEbmlFile& file, uint64_t* value);
// Header position of the first child with the id, or 0.
int64_t FindChildElement(LEbmlElement& element, uint32_t id, LEbmlFile& file);

// Iterates over the children of an element.
class LEbmlCursor {
 public:
  LEbmlCursor(LEbmlFile& file, const LEbmlElement& parent, bool skipCrc);
  // True while the current child is one and ends inside the parent.
  bool Valid() const;
  void Next();
  LEbmlElement current;

 private:
  LEbmlFile& file_;
  const LEbmlElement& parent_;
};

uint8_t UIntByteCount(uint64_t value);
uint8_t SizeFieldLength(uint64_t size);
// The bytes a header of the id and data size takes.
uint64_t ElementHeaderBytes(uint32_t id, uint64_t size);
bool WriteElementHeader(LEbmlFile& file, uint32_t id, uint64_t size);
bool WriteElement(LEbmlFile& file, uint32_t id, const void* bytes, uint64_t n);
bool WriteUIntElement(LEbmlFile& file, uint32_t id, uint64_t value);
// A Void element of exactly n bytes (n >= 2).
bool WriteVoidElement(LEbmlFile& file, uint64_t n);
bool VoidOutElement(LEbmlFile& file, const LEbmlElement& element);
