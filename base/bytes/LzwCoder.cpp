#include "base/bytes/LzwCoder.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/bytes/MemoryWriter.h"
#include "base/threads/ProgressSink.h"

namespace {

constexpr int32_t kMaxWidth = 12;
constexpr int32_t kTableSize = 4096;  // codes of at most 12 bits

// Fields a caller could set wrongly must never index past the tables.
bool FieldsUsable(const LLzwCoder& coder) {
  return coder.initialWidth >= 2 && coder.initialWidth <= kMaxWidth && coder.clearCode >= 0 &&
         coder.clearCode < coder.endCode && coder.endCode < (int32_t(1) << coder.initialWidth) &&
         coder.countOffset >= 0 && coder.endCode + 1 + coder.countOffset < kTableSize - 1;
}

// Least-significant-first bit packer over a growing byte buffer.
class LsbBitWriter {
 public:
  explicit LsbBitWriter(LStringA* bytes) : bytes_(bytes) {}

  bool Put(uint32_t code, int32_t width) {
    accumulator_ |= code << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      if (!PutByte(static_cast<char>(accumulator_ & 0xFF))) return false;
      accumulator_ >>= 8;
      bits_ -= 8;
    }
    return true;
  }

  // Pads the last byte with zero bits.
  bool Flush() {
    if (bits_ == 0) return true;
    bool ok = PutByte(static_cast<char>(accumulator_ & 0xFF));
    accumulator_ = 0;
    bits_ = 0;
    return ok;
  }

 private:
  bool PutByte(char byte) {
    if (bytes_->length + 1 >= bytes_->capacity) {
      // Steps of 8192 bytes, at least doubling.
      uint64_t grown = bytes_->capacity + 8192;
      if (grown < 2 * bytes_->capacity) grown = 2 * bytes_->capacity;
      if (!bytes_->Reserve(grown)) return false;
    }
    bytes_->data[bytes_->length++] = byte;
    return true;
  }

  LStringA* bytes_;
  uint32_t accumulator_ = 0;
  int32_t bits_ = 0;
};

// Encoder dictionary entry: children of a code are a first child followed by
// a chain of siblings; 0 means none (code 0 is a root and never a child).
struct DictEntry {
  uint8_t value;
  uint16_t firstChild;
  uint16_t nextSibling;
};

// Decoder table entry.
struct CodeEntry {
  int32_t prefix;  // -1 for a root
  uint8_t value;
};

}  // namespace

int32_t LLzwCoder::Encode(LProgressSink* sink, LStringA* out, const uint8_t* input, uint64_t length) {
  out->AssignMid(nullptr, 0, 0, 0);
  if (!input || length == 0 || !FieldsUsable(*this)) return 2;

  LStringA packed;
  LsbBitWriter writer(&packed);
  int32_t width = initialWidth;
  const int32_t firstFree = endCode + 1;
  if (!writer.Put(static_cast<uint32_t>(clearCode), width)) return 2;

  auto* dict = static_cast<DictEntry*>(CheckedMalloc(sizeof(DictEntry) * kTableSize));
  if (!dict) return 2;
  std::memset(dict, 0, sizeof(DictEntry) * kTableSize);
  int32_t nextFree = firstFree;
  int32_t result = 0;

  if (input[0] >= clearCode) result = 2;
  int32_t prefix = input[0];
  for (uint64_t i = 1; i < length && result == 0; ++i) {
    if (sink && sink->IsCancelled()) {
      result = 1;
      break;
    }
    uint8_t byte = input[i];
    if (byte >= clearCode) {  // not a root: no decoder could read it back
      result = 2;
      break;
    }
    int32_t child = dict[prefix].firstChild;
    int32_t lastChild = 0;
    while (child && dict[child].value != byte) {
      lastChild = child;
      child = dict[child].nextSibling;
    }
    if (child) {
      prefix = child;
      continue;
    }

    if (lastChild)
      dict[lastChild].nextSibling = static_cast<uint16_t>(nextFree);
    else
      dict[prefix].firstChild = static_cast<uint16_t>(nextFree);
    dict[nextFree].value = byte;
    ++nextFree;
    if (!writer.Put(static_cast<uint32_t>(prefix), width)) {
      result = 2;
      break;
    }

    if (nextFree + countOffset == kTableSize - 1) {
      if (!writer.Put(static_cast<uint32_t>(clearCode), width)) {
        result = 2;
        break;
      }
      nextFree = firstFree;
      std::memset(dict, 0, sizeof(DictEntry) * kTableSize);
      width = initialWidth;
    } else if ((int32_t(1) << width) < nextFree + countOffset) {
      ++width;
    }
    if (sink) sink->SetProgress(static_cast<double>(i) / static_cast<double>(length));
    prefix = byte;
  }
  CheckedFree(dict);
  if (result != 0) return result;

  if (!writer.Put(static_cast<uint32_t>(prefix), width) || !writer.Put(static_cast<uint32_t>(endCode), width) ||
      !writer.Flush())
    return 2;
  out->AssignMid(packed.data, packed.length, 0, packed.length);
  return out->length == packed.length ? 0 : 2;
}

int32_t LLzwCoder::Decode(LProgressSink* sink, const uint8_t* input, uint64_t length, LMemoryWriter* out,
                          uint64_t* consumed) {
  if (consumed) *consumed = 0;
  if (!FieldsUsable(*this) || !out) return 2;

  // A private copy with four zero bytes after it, so that a code can be read
  // without testing each byte. Too big for the memory left: read as empty.
  uint64_t available = input ? length : 0;
  uint8_t* copy = static_cast<uint8_t*>(AllocIfMemoryAvailable(available + 4));
  if (!copy) {
    available = 0;
    copy = static_cast<uint8_t*>(CheckedMalloc(4));
    if (!copy) return 2;
  }
  if (available) std::memcpy(copy, input, available);
  std::memset(copy + available, 0, 4);

  auto* table = static_cast<CodeEntry*>(CheckedMalloc(sizeof(CodeEntry) * kTableSize));
  auto* scratch = static_cast<uint8_t*>(CheckedMalloc(kTableSize));
  if (!table || !scratch) {
    CheckedFree(copy);
    CheckedFree(table);
    CheckedFree(scratch);
    return 2;
  }

  const int32_t firstFree = endCode + 1;
  auto resetTable = [&]() {
    for (int32_t code = 0; code < firstFree; ++code) table[code] = {-1, static_cast<uint8_t>(code)};
  };
  resetTable();
  int32_t nextFree = firstFree;
  int32_t width = initialWidth;
  bool firstOfRun = true;
  int32_t previous = -1;
  uint64_t bitPosition = 0;
  const uint64_t bitLength = available * 8;
  int32_t result = 0;

  for (;;) {
    // Running out of input counts as the end code.
    int32_t code = endCode;
    if (bitPosition + static_cast<uint64_t>(width) <= bitLength) {
      const uint8_t* p = copy + (bitPosition >> 3);
      uint32_t window = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      code = static_cast<int32_t>((window >> (bitPosition & 7)) & ((uint32_t(1) << width) - 1));
      bitPosition += static_cast<uint64_t>(width);
    }
    if (code == endCode) break;

    if (code == clearCode) {
      resetTable();
      nextFree = firstFree;
      width = initialWidth;
      firstOfRun = true;
    } else if (firstOfRun) {
      if (code >= firstFree || table[code].prefix != -1) {  // a run must begin with a root
        result = 2;
        break;
      }
      if (out->Write(&table[code].value, 1) != 1) {
        result = 2;
        break;
      }
      previous = code;
      firstOfRun = false;
    } else {
      if (code > nextFree || (code == nextFree && nextFree >= kTableSize)) {
        result = 2;  // not yet defined: the stream is damaged
        break;
      }
      // The string of the code (or, for the code being defined, of the
      // previous code) backwards into the end of the scratch buffer.
      int32_t walk = code < nextFree ? code : previous;
      uint32_t n = 0;
      bool tooLong = false;
      while (walk != -1) {
        if (n == kTableSize) {
          tooLong = true;
          break;
        }
        scratch[kTableSize - 1 - n] = table[walk].value;
        ++n;
        walk = table[walk].prefix;
      }
      uint8_t* string = scratch + kTableSize - n;
      uint8_t first = tooLong ? 0 : string[0];
      if (tooLong || (code == nextFree && n == kTableSize)) {
        result = 2;
        break;
      }
      if (out->Write(string, n) != n || (code == nextFree && out->Write(&first, 1) != 1)) {
        result = 2;
        break;
      }
      if (nextFree < kTableSize) {
        table[nextFree] = {previous, first};
        ++nextFree;
        if (nextFree + countOffset == (int32_t(1) << width) && width < kMaxWidth) ++width;
      }
      previous = code;
    }
    if (outputLimit && out->position >= outputLimit) break;
    if (sink && sink->IsCancelled()) {
      result = 1;
      break;
    }
  }

  CheckedFree(copy);
  CheckedFree(table);
  CheckedFree(scratch);
  if (result == 0 && consumed) *consumed = (bitPosition + 7) / 8;
  return result;
}
