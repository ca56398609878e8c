// Text as filled vector outlines: glyph outlines from FreeType (unscaled,
// scaled in float, y down), shaped and kerned by HarfBuzz, right-to-left
// runs put in visual order by FriBidi, characters a face lacks drawn in the
// fallback face the font layer picks, underline and strikeout bars added as
// rectangles wound like the glyphs. Also the elliptical-arc builder.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/SurfacePath.h"

// A face at a pixel em size with its style bits; bold and italic the face
// lacks are made up (emboldened, slanted outlines).
class LOutlineFont {
 public:
  LOutlineFont();
  ~LOutlineFont();
  LOutlineFont(const LOutlineFont&) = delete;
  LOutlineFont& operator=(const LOutlineFont&) = delete;

  // The face fontconfig resolves the name to (an empty name: the default
  // face). False when no font file can be loaded.
  bool Open(const char16_t* face, float emPixels, bool bold, bool italic, bool underline, bool strikeout = false);
  bool IsOpen() const;
  float EmPixels() const;
  // The face's Windows ascent and descent (OS/2) at the em size, as GDI's
  // text metrics give them.
  float Ascent() const;
  float Descent() const;

  struct LFace;
  LFace* face() const { return face_.get(); }
  bool underline = false;
  bool strikeout = false;

 private:
  std::unique_ptr<LFace> face_;
};

// Appends one glyph's outline at (x, baseline); false when the glyph cannot
// be loaded. An empty outline (a space) adds nothing.
bool AddGlyphOutline(const LOutlineFont& font, uint32_t glyph, LSurfacePath* path, float x, float baseline);

// One run of a line in visual order: UTF-16 units [start, start + length).
struct LVisualRun {
  int32_t start = 0;
  int32_t length = 0;
  bool rightToLeft = false;
};
// The runs of equal embedding level of a line, left to right on screen, by
// the bidirectional algorithm (the paragraph direction from its first
// strong character; digits never substituted). Empty for an empty line.
std::vector<LVisualRun> GetVisualRuns(const char16_t* text, int32_t length);

// The lines of a text as (start, length) without their breaks: CR LF and
// LF CR are one break, CR CR two; a break at the very end adds no line.
std::vector<std::pair<int32_t, int32_t>> SplitTextLines(const char16_t* text, int32_t length);

// True when the first figure, flattened, winds counter-clockwise on screen;
// true for a path without figures.
bool IsFirstFigureCounterClockwise(const LSurfacePath& path);

// Appends the underline and strikeout bars of the font over the width from
// (x, y: the top of the line), wound as the glyphs are.
void AddTextDecorations(LSurfacePath* path, float width, const LOutlineFont& font, float x, float y,
                        bool counterClockwise);

// Appends one line (carriage returns and line feeds are skipped) with its
// top-left at (x, y) and returns its advance. length -1: up to the
// terminating zero. With perChar, each UTF-16 unit's share of the advance
// (a cluster's advance goes to its first unit).
float AddTextPath(const LOutlineFont& font, LSurfacePath* path, const char16_t* text, int32_t length, float x,
                  float y, std::vector<float>* perChar = nullptr);
// The advance AddTextPath would give, without outlines.
float MeasureTextAdvance(const LOutlineFont& font, const char16_t* text, int32_t length,
                         std::vector<float>* perChar = nullptr);

// Appends every line (CR LF and LF CR are one break, CR CR two, a break at
// the end adds no line) aligned (0 left, 1 centre, 2 right) in the box
// width (0 or less: the widest line), lines ascent + descent apart from
// (x, y). Returns the number of lines.
int32_t AddMultilineTextPath(const LOutlineFont& font, LSurfacePath* path, const char16_t* text, int32_t length,
                             int32_t alignment, float boxWidth, float x, float y);

// The arc of the ellipse inscribed in the box from the start angle over the
// sweep (degrees), the ellipse rotated about its centre, as Béziers of at
// most 45 degrees each.
void AddArcBeziers(LSurfacePath* path, float x, float y, float width, float height, float startAngle,
                   float sweepAngle, float rotation);
