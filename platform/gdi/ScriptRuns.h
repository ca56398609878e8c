// Splitting text by direction and script (the itemising Uniscribe did):
// fribidi's embedding levels, HarfBuzz's scripts.
#pragma once

#include <cstdint>
#include <vector>

// A span of UTF-16 units of one direction (and, for script runs, one script).
struct LScriptRun {
  int32_t start = 0;
  int32_t length = 0;
  uint8_t level = 0;  // bidi embedding level: odd is right to left
};

// The spans of equal embedding level in reading order, the paragraph
// left to right. False for an empty text.
bool ItemizeBidiLevels(const char16_t* text, int32_t length, std::vector<LScriptRun>* items);
// The spans of one level and one script (common characters such as spaces
// and digits join the run before them), in visual order; the run count,
// 0 for an empty text.
int32_t ItemizeScriptRuns(const char16_t* text, int32_t length, std::vector<LScriptRun>* runs);
// fribidi's visual order of the text's characters, left to right: the
// UTF-16 index of each code point's first unit.
std::vector<int32_t> VisualOrder(const char16_t* text, int32_t length);
