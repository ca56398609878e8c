/*
 * Scans NUL-terminated bytes: a run is measured first, then copied into a reset string, and its
 * length moves the line reader's cursor.
 */
#include "base/text/NarrowScan.h"

#include <cstring>

namespace {

// Starts the string over with room for a usual line, then appends the run.
uint64_t CopyRun(const char* text, uint64_t n, LStringA* out) {
  if (out->capacity < static_cast<uint64_t>(kMaxPath)) out->Reserve(kMaxPath);
  out->Clear();
  out->AppendN(text, n);
  out->Terminate();
  // The count is of source bytes, so ReadLineA steps past the whole line even when the string was
  // cut.
  return n;
}

}  // namespace

void SkipBlanks(const char** cursor) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
  while (*p >= 1 && *p <= 32) ++p;
  *cursor = reinterpret_cast<const char*>(p);
}

uint64_t CopyLine(const char* text, LStringA* out) {
  return CopyRun(text, std::strcspn(text, "\r\n"), out);
}

uint64_t CopyUntilChar(const char* text, char delimiter, LStringA* out) {
  const char* end = delimiter ? std::strchr(text, delimiter) : nullptr;
  return CopyRun(text, end ? static_cast<uint64_t>(end - text) : std::strlen(text), out);
}

void ReadLineA(const char** cursor, LStringA* out) {
  const char* p = *cursor;
  p += CopyLine(p, out);
  // Pairs are tested first; "\n\n" is no pair, so its second byte stays behind as an empty line.
  if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r'))
    p += 2;
  else if (*p == '\r' || *p == '\n')
    ++p;
  *cursor = p;
}
