// LCubeLut: a ".cube" colour lookup table (one- or three-dimensional) as
// parsed from its text, with the per-byte index and fraction tables that
// the CPU kernels use. A table is applied only when it was read complete.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LImageBuffer;
class LProgressSink;

struct LLutEntry {
  float red = 0, green = 0, blue = 0;
};

class LCubeLut {
 public:
  LCubeLut() = default;
  ~LCubeLut();
  LCubeLut(const LCubeLut&) = delete;
  LCubeLut& operator=(const LCubeLut&) = delete;

  // Parses the text (8-bit, NUL-terminated); true when the table is
  // complete. A damaged text leaves loaded false; nothing is reported.
  bool Parse(const char* text);
  // Reads and parses the file at path: only a regular file whose extension
  // is ".cube" in any case, read to its size (at most 3,000,000,000 bytes
  // and what memory allows). True when the table is complete.
  bool Load(const char16_t* path);

  // In place over a BGRA32 frame, blended by strength (0..255); false when
  // cancelled before starting or when there is no complete table.
  bool Apply(LProgressSink& sink, LImageBuffer& frame, uint8_t strength) const;

  LStringW title;
  float domainMin[3] = {0, 0, 0};
  float domainMax[3] = {1, 1, 1};
  int32_t kind = 0;  // 0 none, 1 one-dimensional, 2 three-dimensional
  LLutEntry* entries = nullptr;
  uint64_t entryCount = 0;
  uint64_t size = 0;
  float fraction[256] = {};
  uint64_t index[256] = {};
  bool loaded = false;

 private:
  bool Allocate(uint64_t n);
  void BuildIndexTables(uint64_t n);
  uint8_t MapChannel(float v, int channel) const;
};

// Whether the path's last extension is ".cube" (any case).
bool HasCubeExtension(const char16_t* path);
