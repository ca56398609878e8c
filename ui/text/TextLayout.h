// LTextLayout: a rich text document laid out into lines and segments for
// a width, with the geometry an editor asks of it (hit tests, caret points,
// selection areas, right-to-left runs), the format queries and the edits
// that keep the document's format runs right. Every layout object in the
// process measures on one shared measuring surface under one lock, so
// layouts on the UI thread and on rendering threads serialise there.
#pragma once

#include <cstdint>
#include <vector>

#include "project/clips/RichText.h"

class LBrushHolder;
class LDrawContext;
struct LFontSpec;

// The seven format values of a position.
struct LTextFormatValues {
  int32_t font = 0, size = 24, bold = 0, italic = 0, underline = 0, colour = 0, picture = -1;
};

struct LTextSegment {
  LTextFormatValues format;
  uint32_t start = 0, end = 0;  // end exclusive
  float x = 0;                  // from the line's x
  float top = 0;                // top of its line
  float ascent = 0;             // of its own font
  uint32_t line = 0;
};

struct LTextLine {
  float width = 0;
  float bottom = 0;  // from the top of the text
  float ascent = 0;
  float x = 0;       // from the alignment
  int64_t firstSegment = 0;
  int64_t endSegment = 0;  // one past the last
};

// Consecutive same-format segments of one line holding right-to-left text,
// measured as one piece.
struct LBidiRun {
  uint64_t firstSegment = 0, lastSegment = 0;
  LTextSegment merged;  // x: the measured left edge of the piece
  uint32_t line = 0;
};

// The format at a position as the edit control exchanges it.
struct LCharFormat {
  char16_t face[260] = {};
  int32_t size = 24;
  int32_t bold = 0, italic = 0, underline = 0;
  uint32_t colour = 0;  // the colour table's value
  uint32_t horizontal = 1, vertical = 1;
  int32_t picture = -1;
};
void CopyCharFormat(LCharFormat* to, const LCharFormat& from);

struct LTextPoint {
  float x = 0, y = 0;
};

class LTextLayout {
 public:
  LTextLayout();
  LTextLayout(const LTextLayout&) = delete;
  LTextLayout& operator=(const LTextLayout&) = delete;

  uint32_t horizontal = 1;  // 0 left, 1 centre, 2 right
  uint32_t vertical = 1;    // 0 top, 1 middle, 2 bottom
  LRichText document;
  float scale = 1.0f;
  bool dirty = true;
  std::vector<LTextSegment> segments;
  std::vector<LTextLine> lines;
  std::vector<LBidiRun> bidiRuns;
  float lastWidth = -1.0f;
  float verticalOffset = 0;

  // Layout (TextLayout.cpp).
  void Layout(float width, float height);
  float TextHeight() const;
  float VerticalOffset(float height) const;
  void AppendSegment(const LTextSegment& segment);
  // The measurer's font record of a segment's format.
  void SegmentFontSpec(const LTextFormatValues& format, LFontSpec* spec) const;
  // Draws the segments (merged right-to-left runs as wholes) at the origin.
  void Draw(LDrawContext& context, float x, float y);

  // Geometry (TextLayoutGeometry.cpp).
  int64_t FindSegment(int64_t position) const;  // -1: none
  int64_t HitTest(LTextPoint point, bool* after) const;
  int64_t HitTestSegment(float x, int64_t segment, bool* after) const;
  bool HitTestBidi(const LBidiRun& run, float x, int64_t* position, bool* after) const;
  float CaretPoint(int64_t position, int64_t segment, bool after) const;
  LTextPoint CaretPointFallback(int64_t position) const;
  LTextPoint PrefixPoint(int64_t position, int64_t segment) const;
  bool BidiCaretX(const LBidiRun& run, int64_t position, bool after, float* x) const;
  bool PaintBidiSelection(LDrawContext& context, LTextPoint origin, const LBrushHolder& brush, int64_t from,
                          int64_t to) const;
  void BuildBidiRuns();

  // Format queries and edits (TextLayoutFormat.cpp).
  LTextFormatValues FormatAt(int64_t position) const;
  void GetCharFormat(int64_t position, LCharFormat* out) const;
  // A new document of [from, to) owned by the caller.
  LRichText* CopyRange(int64_t from, int64_t to) const;
  void ReplaceText(int64_t start, int64_t count, const char16_t* text, int64_t length);
  void ReplaceWithRichText(int64_t start, int64_t count, const LRichText& source);
  void ApplyCharFormat(const LCharFormat& format, int64_t from, int64_t to);
  void SetFontFace(const char16_t* face, int64_t from, int64_t to);
  void SetFontSize(float points);
  void SetTextColor(uint32_t colour);

  uint64_t Length() const { return document.text.length; }
  const char16_t* Text() const { return document.text.length ? document.text.c_str() : u""; }

 private:
  void LayoutEmpty(float width, float height);
  float AlignedX(float width, float lineWidth) const;
  float Advance(const LTextSegment& segment, uint64_t from, uint64_t to) const;
};

// The process's measuring surface: one 1 x 1 image, its context and the
// advances measured so far per font, behind one lock.
struct LTextMetrics {
  float advance = 0, height = 0;
};
void InitSharedTextMeasurer();
// Per character of the format at the layout's scale (pictures aside).
LTextMetrics MeasureLayoutCharacter(const LTextLayout& layout, const LTextFormatValues& format, const char16_t* c,
                                    int32_t units);
float LayoutFontAscent(const LTextLayout& layout, const LTextFormatValues& format);
float LayoutFontDescent(const LTextLayout& layout, const LTextFormatValues& format);
// Bounds of [first, first + count) of the text laid out as one piece in
// the format; false when the measurement fails.
bool MeasureLayoutRange(const LTextLayout& layout, const LTextFormatValues& format, const char16_t* text,
                        int32_t length, int32_t first, int32_t count, float* left, float* right,
                        std::vector<std::pair<float, float>>* pieces = nullptr);
