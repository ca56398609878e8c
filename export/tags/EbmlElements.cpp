/*
 * Reads and writes EBML elements through one shared file position. ReadEbmlHeader turns the bytes
 * at that position into a record, and lookups and cursors build on it, jumping from one header to
 * the next without reading the data between. Reads, writes and lookups move the position, so a
 * caller that needs its old place has to save it or seek again. The write side computes header
 * lengths with the same helpers that callers use to plan sizes, so planned and written bytes
 * agree.
 */
#include "export/tags/EbmlElements.h"

#include "base/text/CharsetConversion.h"

// The position advances only when the whole transfer succeeds, so a failed read leaves it where it
// was.
bool LEbmlFile::Read(void* buffer, uint64_t n) {
  if (!file.Read(static_cast<uint64_t>(position), buffer, n)) return false;
  position += static_cast<int64_t>(n);
  return true;
}

bool LEbmlFile::Write(const void* data, uint64_t n) {
  if (!file.Write(static_cast<uint64_t>(position), data, n)) return false;
  position += static_cast<int64_t>(n);
  return true;
}

// Position 0 is accepted only for the EBML header, which may start the file. An element with no
// data counts as null too, Targets excepted.
bool IsNullElement(const LEbmlElement& e) {
  return e.id == 0 || (e.headerPosition == 0 && e.id != kMkvEbmlHeader) || e.dataPosition == 0 ||
         (e.dataSize == 0 && e.id != kMkvTargets);
}

// The leading bits of the first byte give the length and stay part of the id: 0x63 has bit 0x40
// set, so two bytes are read and Targets comes out as 0x63C0. A first byte below 0x10 would mean
// more than four bytes and fails.
bool ReadEbmlId(LEbmlFile& file, uint32_t* id) {
  uint8_t b[4];
  if (!file.Read(b, 1) || b[0] == 0 || b[0] < 0x10) return false;
  int n = b[0] & 0x80 ? 1 : b[0] & 0x40 ? 2 : b[0] & 0x20 ? 3 : 4;
  if (n > 1 && !file.Read(b + 1, n - 1)) return false;
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[i];
  *id = v;
  return true;
}

bool ReadEbmlSize(LEbmlFile& file, uint64_t* size) {
  uint8_t b[8];
  if (!file.Read(b, 1) || b[0] == 0) return false;
  int n = 1;
  while (!(b[0] & (0x80 >> (n - 1)))) ++n;
  if (n > 1 && !file.Read(b + 1, n - 1)) return false;
  // Unlike in an id, the length marker is cleared here: the bytes 0x40 0x7F give n = 2 and the
  // value 127.
  uint64_t v = b[0] & ~(0x80u >> (n - 1)) & 0xFF;
  for (int i = 1; i < n; ++i) v = v << 8 | b[i];
  *size = v;
  return true;
}

void ReadEbmlHeader(LEbmlElement& element, LEbmlFile& file) {
  element = LEbmlElement{};
  if (file.position >= file.Size()) return;
  element.headerPosition = file.position;
  uint64_t size = 0;
  if (!ReadEbmlId(file, &element.id) || !ReadEbmlSize(file, &size)) {
    // headerPosition stays set after a failed read, so id 0 is the sign of failure.
    element.id = 0;
    return;
  }
  element.dataSize = static_cast<int64_t>(size > (uint64_t{1} << 62) ? (uint64_t{1} << 62) : size);
  element.dataPosition = element.scanPosition = file.position;
}

// FindChildElement returns 0 for a missing child, so its result can be passed in unchecked and
// yields a null record.
LEbmlElement ElementAtPosition(LEbmlFile& file, int64_t at) {
  LEbmlElement e;
  if (at <= 0 || at >= file.Size()) return e;
  file.Seek(at);
  ReadEbmlHeader(e, file);
  if (e.End() > file.Size()) e = LEbmlElement{};
  return e;
}

int64_t VoidBytesAfter(LEbmlFile& file, int64_t at, int64_t end) {
  int64_t sum = 0;
  while (at < end) {
    LEbmlElement e = ElementAtPosition(file, at);
    if (e.id != kMkvVoid || IsNullElement(e) || e.End() > end) break;
    sum += e.TotalSize();
    at = e.End();
  }
  return sum;
}

bool ReadElementData(const LEbmlElement& element, std::string* out, LEbmlFile& file, uint64_t maxBytes) {
  out->clear();
  if (element.dataSize < 0 || static_cast<uint64_t>(element.dataSize) > maxBytes ||
      element.End() > file.Size())
    return false;
  out->resize(static_cast<uint64_t>(element.dataSize));
  file.Seek(element.dataPosition);
  if (!file.Read(out->data(), out->size())) {
    out->clear();
    return false;
  }
  return true;
}

bool ReadElementString(const LEbmlElement& element, char16_t* text, LEbmlFile& file) {
  text[0] = 0;
  std::string bytes;
  LEbmlElement head = element;
  // Shortening the copy's size lets ReadElementData accept a longer element, and the text then
  // fits the caller's buffer of 260 units with its terminator.
  if (head.dataSize > 259) head.dataSize = 259;
  if (!ReadElementData(head, &bytes, file)) return false;
  std::u16string wide = TagWide(bytes.data(), bytes.size());
  if (wide.size() > 259) wide.resize(259);
  wide.copy(text, 259);
  text[wide.size()] = 0;
  return true;
}

bool ReadElementUInt(const LEbmlElement& element, LEbmlFile& file, uint64_t* value) {
  if (element.dataSize < 1 || element.dataSize > 8) return false;
  std::string bytes;
  if (!ReadElementData(element, &bytes, file)) return false;
  uint64_t v = 0;
  for (char c : bytes) v = v << 8 | static_cast<uint8_t>(c);
  *value = v;
  return true;
}

// Scans lazily: each id met is remembered with its first position, and a later call resumes at
// scanPosition instead of starting over. The cache belongs to this record and does not notice when
// the file changes, so read a fresh record after elements have moved.
int64_t FindChildElement(LEbmlElement& element, uint32_t id, LEbmlFile& file) {
  for (const auto& node : element.childIndex)
    if (node.first == id) return node.second;
  if (element.scanPosition >= element.End()) return 0;
  file.Seek(element.scanPosition);
  while (file.position < element.End()) {
    LEbmlElement child;
    int64_t before = file.position;
    ReadEbmlHeader(child, file);
    // A header that does not read, or one that would not move us on, ends
    // the scan: the element is damaged from here.
    if (child.id == 0 || child.End() <= before) break;
    bool known = false;
    for (const auto& node : element.childIndex) known = known || node.first == child.id;
    if (!known) element.childIndex.emplace_back(child.id, child.headerPosition);
    if (child.id == id) {
      element.scanPosition = child.End();
      return child.headerPosition;
    }
    file.Seek(child.End());
  }
  element.scanPosition = element.End();
  return 0;
}

// The parent is held by reference and must outlive the cursor.
LEbmlCursor::LEbmlCursor(LEbmlFile& file, const LEbmlElement& parent, bool skipCrc) : file_(file), parent_(parent) {
  file_.Seek(parent.dataPosition);
  if (parent.dataSize <= 0) return;
  ReadEbmlHeader(current, file_);
  if (skipCrc && current.id == kMkvCrc32) Next();
}

bool LEbmlCursor::Valid() const { return !IsNullElement(current) && current.End() <= parent_.End(); }

// Continues from the current child's end, not from the file position, so a loop body may seek
// freely. A child that overruns the parent stays current, and Valid() then ends the loop.
void LEbmlCursor::Next() {
  if (IsNullElement(current)) return;
  int64_t next = current.End();
  if (next > parent_.End() || next <= current.headerPosition) return;
  file_.Seek(next);
  if (next >= parent_.End()) {
    current = LEbmlElement{};
    return;
  }
  ReadEbmlHeader(current, file_);
}

uint8_t UIntByteCount(uint64_t value) {
  uint8_t n = 1;
  while (n < 8 && (value >> (8 * n)) != 0) ++n;
  return n;
}

// A field of n bytes holds 7n bits, and the all-ones pattern is left out because EBML reserves it
// for an unknown size: 126 takes one byte, 127 takes two.
uint8_t SizeFieldLength(uint64_t size) {
  uint8_t n = UIntByteCount(size);
  while (n < 8) {
    uint64_t dataBits = 7 * static_cast<uint64_t>(n);
    uint64_t allOnes = (uint64_t{1} << dataBits) - 1;
    if (size < allOnes) return n;
    ++n;
  }
  return 8;
}

uint64_t ElementHeaderBytes(uint32_t id, uint64_t size) { return UIntByteCount(id) + SizeFieldLength(size); }

// The id already carries its length bits and is written as it is, while the size gets its marker
// added. Id 0xEC with size 300 becomes EC 41 2C.
bool WriteElementHeader(LEbmlFile& file, uint32_t id, uint64_t size) {
  uint8_t b[12];
  int n = 0;
  for (int i = UIntByteCount(id) - 1; i >= 0; --i) b[n++] = static_cast<uint8_t>(id >> (8 * i));
  int w = SizeFieldLength(size);
  for (int i = w - 1; i >= 0; --i) b[n++] = static_cast<uint8_t>(size >> (8 * i));
  b[n - w] |= static_cast<uint8_t>(0x80 >> (w - 1));
  return file.Write(b, n);
}

bool WriteElement(LEbmlFile& file, uint32_t id, const void* bytes, uint64_t n) {
  return WriteElementHeader(file, id, n) && (n == 0 || file.Write(bytes, n));
}

bool WriteUIntElement(LEbmlFile& file, uint32_t id, uint64_t value) {
  uint8_t b[8];
  int n = UIntByteCount(value);
  for (int i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
  return WriteElement(file, id, b, n);
}

bool WriteVoidElement(LEbmlFile& file, uint64_t n) {
  // An id byte and a size byte are the least a Void can have, which is why callers refuse a place
  // that would leave exactly one byte over.
  if (n < 2) return false;
  std::string zeros;
  if (SizeFieldLength(n - 2) == 1) {
    zeros.assign(n - 2, '\0');
    return WriteElement(file, kMkvVoid, zeros.data(), zeros.size());
  }
  uint8_t l = SizeFieldLength(n - 2);
  uint64_t d = n - 1 - l;
  // For n = 129 the two-byte field leaves 126 data bytes, which WriteElement would give a one-byte
  // field, one byte short in all. The long form below writes 9 header bytes and 120 zeros instead.
  if (SizeFieldLength(d) == l) {
    zeros.assign(d, '\0');
    return WriteElement(file, kMkvVoid, zeros.data(), zeros.size());
  }
  // The size field's length flips at this boundary: an 8-byte field fits.
  if (n < 9) return false;
  uint8_t head[9] = {0xEC, 0x01};
  for (int i = 0; i < 7; ++i) head[2 + i] = static_cast<uint8_t>((n - 9) >> (8 * (6 - i)));
  zeros.assign(n - 9, '\0');
  return file.Write(head, 9) && (zeros.empty() || file.Write(zeros.data(), zeros.size()));
}

// The Void takes exactly the element's old bytes, header included, so nothing after it moves.
bool VoidOutElement(LEbmlFile& file, const LEbmlElement& element) {
  if (!file.file.IsOpen()) return false;
  file.Seek(element.headerPosition);
  return WriteVoidElement(file, static_cast<uint64_t>(element.TotalSize()));
}
