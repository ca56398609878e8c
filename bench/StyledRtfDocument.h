// The styled document the RTF benchmarks write and read: lines alternating
// two faces, five sizes, a bold word and a coloured word, with accented and
// CJK characters, until the text holds about `length` characters.
#pragma once

#include <cstdint>

#include "project/clips/RichText.h"

inline void StyledRtfDocument(int64_t length, LRichText& d) {
  d.SetFontName(0, u"Arial");
  d.SetFontName(1, u"Liberation Serif");
  d.SetColour(0, 0);
  d.SetColour(1, 0xFF);
  LStringW text;
  int64_t line = 0;
  while (static_cast<int64_t>(text.length) < length) {
    const int64_t at = static_cast<int64_t>(text.length);
    text.AppendText(u"The quick brown fox {jumps} over the lazy dog, caf\u00E9 \u4F60\u597D.\r\n");
    d.AddFormatRun(at, kRunFont, static_cast<int32_t>(line & 1));
    d.AddFormatRun(at, kRunSize, 20 + static_cast<int32_t>(line % 5) * 4);
    d.AddFormatRun(at + 4, kRunBold, 1);
    d.AddFormatRun(at + 9, kRunBold, 0);
    d.AddFormatRun(at + 10, kRunColour, 1);
    d.AddFormatRun(at + 15, kRunColour, 0);
    ++line;
  }
  text.Terminate();
  d.text.Assign(text.c_str());
}
