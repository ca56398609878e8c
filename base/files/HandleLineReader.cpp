#include "base/files/HandleLineReader.h"

namespace {

constexpr uint64_t kLineStringGrowthLimit = 536870912;

// 1 a byte, 0 the end of the file (or a read error).
int ReadOne(LFileHandle file, char* c) {
  uint64_t done = 0;
  return PlatformReadFile(file, c, 1, &done) && done == 1 ? 1 : 0;
}

// After a line end: a following byte that is the other line-end character
// belongs to it; anything else is given back to the file.
void FinishLineEnd(LFileHandle file, char end) {
  char next;
  if (!ReadOne(file, &next)) return;
  char other = end == '\r' ? '\n' : '\r';
  if (next != other) PlatformSeekFile(file, -1, kSeekCurrent, nullptr);
}

template <typename Store>
bool ReadLine(LFileHandle file, Store store) {
  bool any = false;
  char c;
  while (ReadOne(file, &c)) {
    if (c == '\r' || c == '\n') {
      FinishLineEnd(file, c);
      return true;
    }
    store(c);
    any = true;
  }
  return any;
}

}  // namespace

bool ReadLineFromHandle(LFileHandle file, char* line) {
  uint64_t stored = 0;
  bool result = ReadLine(file, [&](char c) {
    if (stored < kHandleLineSize - 1) line[stored++] = c;
  });
  line[stored] = 0;
  return result;
}

bool ReadLineFromHandleToString(LFileHandle file, LStringA* line) {
  line->Reserve(260);
  line->Clear();
  bool result = ReadLine(file, [&](char c) {
    if (line->length + 1 >= line->capacity) {
      uint64_t grown = line->capacity ? line->capacity * 4 : 260;
      if (line->capacity > kLineStringGrowthLimit || !line->Reserve(grown)) return;
    }
    line->data[line->length++] = c;
  });
  line->Terminate();
  return result || line->length > 0;
}
