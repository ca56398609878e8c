// Test helpers for "lsdf" files: expected bytes built by hand (apart from
// the writer under test) and a dump of a file's tree through the reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/BufferedFile.h"
#include "base/SdfReader.h"
#include "base/Strings.h"

inline std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::string SdfChunkBytes(uint16_t tag, uint16_t type, const std::string& payload) {
  return Le(tag, 2) + Le(type, 2) + Le(payload.size(), 8) + payload;
}

inline std::string SdfFileBytes(uint32_t kind, const std::string& rootPayload) {
  return "lsdf" + Le(1, 2) + Le(kind, 4) + Le(1, 2) + SdfChunkBytes(0, 0, rootPayload) + "lsdf";
}

// "tag:type=value" per chunk, containers as "tag{...}", raw chunks by size;
// "!" ends the dump when the reader fails on the way.
inline void SdfDumpChildren(LSdfReader* reader, const LSdfChunk& parent, std::string* out) {
  for (LSdfChildIterator it(reader, parent); SdfChildValid(&it); reader->NextChild(&it)) {
    const LSdfChunk& c = it.child;
    if (c.tag == kSdfDeletedTag) {
      SdfSkipItem(&it);
      continue;
    }
    if (!out->empty() && out->back() != '{') *out += ' ';
    if (c.type == kSdfContainer) {
      *out += std::to_string(c.tag) + "{";
      SdfDumpChildren(reader, c, out);
      *out += "}";
      continue;
    }
    *out += std::to_string(c.tag) + ":" + std::to_string(c.type) + "=";
    uint8_t b;
    int32_t i;
    int64_t l;
    float f;
    double d;
    LStringA s;
    if (c.type == kSdfByte && SdfReadByte(&it, &b)) *out += std::to_string(b);
    else if (c.type == kSdfInt32 && SdfReadInt32Value(&it, &i)) *out += std::to_string(i);
    else if (c.type == kSdfInt64 && SdfReadInt64(&it, &l)) *out += std::to_string(l);
    else if (c.type == kSdfFloat && SdfReadFloat(&it, &f)) *out += std::to_string(f);
    else if (c.type == kSdfDouble && SdfReadDouble(&it, &d)) *out += std::to_string(d);
    else if (c.type == kSdfString && SdfReadString(&it, &s)) *out += "'" + std::string(s.c_str()) + "'";
    else {
      *out += "#" + std::to_string(c.length);
      SdfSkipItem(&it);
    }
  }
  if (!reader->ok) *out += "!";
}

// The dump of a whole file, or "refused" when the reader does not accept it.
inline std::string SdfDump(const std::u16string& path, uint32_t kind) {
  LBufferedFile file;
  if (!file.Open(path.c_str(), 0)) return "missing";
  LSdfReader reader(&file);
  if (!reader.Open(kind)) return "refused";
  std::string out;
  SdfDumpChildren(&reader, reader.root, &out);
  return out;
}
