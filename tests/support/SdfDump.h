// Test and fuzzing helper: the tree of an "lsdf" file as text, read through
// the reader, so tests state whole files in one line.
#pragma once

#include <cstdint>
#include <string>

#include "base/files/BufferedFile.h"
#include "base/formats/SdfReader.h"
#include "base/text/Strings.h"

// "tag:type=value" per chunk, containers as "tag{...}", raw chunks by size;
// "!" ends the dump when the reader fails on the way.
// Containers deeper than maxDepth are skipped whole ("{...}").
inline void SdfDumpChildren(LSdfReader* reader, const LSdfChunk& parent, std::string* out, int maxDepth = 64) {
  for (LSdfChildIterator it(reader, parent); SdfChildValid(&it); reader->NextChild(&it)) {
    const LSdfChunk& c = it.child;
    if (c.tag == kSdfDeletedTag) {
      SdfSkipItem(&it);
      continue;
    }
    if (!out->empty() && out->back() != '{') *out += ' ';
    if (c.type == kSdfContainer) {
      *out += std::to_string(c.tag) + "{";
      if (maxDepth > 0) SdfDumpChildren(reader, c, out, maxDepth - 1);
      else *out += "...";
      SdfSkipItem(&it);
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
