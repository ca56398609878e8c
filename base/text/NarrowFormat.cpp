/*
 * Replaces a string's text with one formatted value: the buffer is reset, the formatter appends to
 * it, and the NUL comes last because the formatter writes none; a text argument is copied before
 * the reset.
 */
#include "base/text/NarrowFormat.h"

#include "base/text/Format.h"

namespace {

void Start(LStringA* out) {
  if (out->capacity < static_cast<uint64_t>(kMaxPath)) out->Reserve(kMaxPath);
  out->Clear();
}

}  // namespace

uint64_t FormatNarrowInt64(LStringA* out, const char* format, int64_t value) {
  Start(out);
  AppendFormatStringA(out, format, FormatArgs(value).data());
  out->Terminate();
  return out->length;
}

void FormatNarrowString(LStringA* out, const char* format, const char* text) {
  // The text may be the string's own: format from a copy.
  LStringA copy(text ? text : "");
  Start(out);
  AppendFormatStringA(out, format, FormatArgs(copy.c_str()).data());
  out->Terminate();
}
