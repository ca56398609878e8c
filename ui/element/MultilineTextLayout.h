// Word-wrap layout of plain text for the multi-line edit: the text splits
// into tokens (runs of blanks, runs of other characters, and each CR, LF,
// CR LF and TAB alone), tokens are placed on lines no wider than a width
// (a word wider than a line splits by characters; tabs stop every five
// spaces, at least one space on), and positions map to boxes and back.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/draw/DrawContext.h"

struct LTextToken {
  int64_t start = 0;
  int64_t length = 0;
  bool newline = false;
  bool tab = false;
  float width = 0;
  float height = 0;
};

struct LWrappedPiece {
  int64_t start = 0;
  int64_t length = 0;
  LFloatRect box;
  bool newline = false;
  bool tab = false;
};

struct LWrappedLine {
  LFloatRect box;
  int64_t start = 0;
  int64_t length = 0;
  std::vector<LWrappedPiece> pieces;
};

// Measures runs of text in one font.
class LTextRunMeasure {
 public:
  virtual ~LTextRunMeasure() = default;
  // Width and height of count units; an empty run is 0 wide and as high
  // as "A".
  virtual void Measure(const char16_t* text, int64_t count, float* width, float* height) = 0;
};

// The screen measurer of a font with the widths of whole runs cached, so a
// keystroke measures only the tokens it changed.
class LCachedRunMeasure : public LTextRunMeasure {
 public:
  explicit LCachedRunMeasure(const LFontSpec& font);
  ~LCachedRunMeasure() override;
  void Measure(const char16_t* text, int64_t count, float* width, float* height) override;
  // Forgets the cached runs (another font or measuring options).
  void Reset(const LFontSpec& font, bool clearType, bool gdiText);

 private:
  struct Impl;
  Impl* impl;
};

std::vector<LTextToken> TokenizeText(const std::u16string& text);

class LMultilineLayout {
 public:
  // The margins: left of every line, above the first.
  float leftMargin = 0;
  float topMargin = 0;
  // Measured on each Layout.
  float spaceWidth = 0;
  float newlineWidth = 1;
  std::vector<LTextToken> tokens;
  std::vector<LWrappedLine> lines;
  LFloatRect bounds;
  float laidOutWidth = -1;

  void MeasureTokens(const std::u16string& text, LTextRunMeasure& measure);
  // Lays the tokens out at the width; false when the width is that of the
  // present layout.
  bool Layout(const std::u16string& text, LTextRunMeasure& measure, float width, bool force);
  // The line holding a position (the last line for the text's end).
  int32_t LineOf(int64_t position) const;
  // The box of the character at the position; zero height past a line's
  // last character.
  LFloatRect CharRect(const std::u16string& text, LTextRunMeasure& measure, int64_t position) const;
  // The caret's one-pixel box; an empty line gives one as tall as "A".
  LFloatRect CaretRect(const std::u16string& text, LTextRunMeasure& measure, int64_t position) const;
  // The position nearest to x on the line.
  int64_t HitTestLine(const std::u16string& text, LTextRunMeasure& measure, int32_t line, float x) const;
  // The line whose top and bottom enclose y (the first above, the last below).
  int32_t LineAtY(float y) const;
  // The token holding the position.
  int32_t TokenAt(int64_t position) const;
};

// The units the character at the position takes (2 for a surrogate pair).
int64_t CharUnits(const std::u16string& text, int64_t position);
