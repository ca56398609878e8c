/*
 * Turns text into vector outlines. A line loses its break characters, is split into runs in visual
 * order and shaped with HarfBuzz; the glyphs are then loaded with FreeType and added to a path, or
 * only measured when there is none. Shaping and outlines are in font units, which the face's scale
 * turns into pixels, and y grows downwards with the baseline one ascent below the top of the line.
 * The font has to be opened first: without a face the text functions add nothing and return zero.
 * The arc function at the end stands apart and needs no font.
 */
#include "text/GlyphPath.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/gdi/Fonts.h"

// Holds one font file opened twice, by FreeType for outlines and metrics and by HarfBuzz for
// shaping. Both use the same path and face index, so the glyph numbers HarfBuzz returns are valid
// for FreeType.
struct LOutlineFont::LFace {
  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;
  std::u16string name;
  float em = 0.0f;
  float scale = 0.0f;  // pixels per font unit
  float ascent = 0.0f;
  float descent = 0.0f;
  bool emboldened = false;  // bold asked, the file is regular
  bool slanted = false;     // italic asked, the file is upright
  // Faces for characters this one lacks, by family, opened when first needed.
  mutable std::map<std::u16string, std::unique_ptr<LFace>> fallbacks;

  // Releases in the reverse order of creation, the library last because the face belongs to it.
  // Each pointer is tested because Load may have stopped part of the way.
  ~LFace() {
    if (hbFont) hb_font_destroy(hbFont);
    if (hbFace) hb_face_destroy(hbFace);
    if (blob) hb_blob_destroy(blob);
    if (ft) FT_Done_Face(ft);
    if (library) FT_Done_FreeType(library);
  }

  // On failure the object may be left partly filled; the callers then drop it and the destructor
  // releases what was opened.
  bool Load(const char16_t* face, float emPixels, bool bold, bool italic) {
    name = face ? face : u"";
    LFaceFile file;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(emPixels > 0.0f) || !std::isfinite(emPixels)) return false;
    if (!PlatformFaceFile(face, bold, italic, &file)) return false;
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, file.path.c_str(), file.index, &ft) != 0 || !FT_IS_SCALABLE(ft) ||
        ft->units_per_EM == 0)
      return false;
    blob = hb_blob_create_from_file_or_fail(file.path.c_str());
    if (!blob) return false;
    hbFace = hb_face_create(blob, static_cast<unsigned>(file.index));
    hbFont = hb_font_create(hbFace);  // scale = units per em: positions in font units
    em = emPixels;
    // With 2048 units per em and an em of 32 pixels the scale is 0.015625, so an advance of 1024
    // units is 16 pixels.
    scale = emPixels / ft->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType reports version 0xFFFF for a missing OS/2 table. The face's general metrics then
    // serve; their descender is negative below the baseline, hence the minus sign that makes
    // descent a positive distance.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent * scale;
      descent = os2->usWinDescent * scale;
    } else {
      ascent = ft->ascender * scale;
      descent = -ft->descender * scale;
    }
    // A style is imitated only where the chosen file lacks it; otherwise a bold file would be
    // thickened again.
    emboldened = bold && !file.bold;
    slanted = italic && !file.italic;
    return true;
  }

  // Extra advance of made-up bold, in font units.
  FT_Pos BoldStrength() const { return emboldened ? ft->units_per_EM / 24 : 0; }

  bool HasGlyph(uint32_t c) const {
    hb_codepoint_t g = 0;
    // Glyph 0 is the font's sign for a missing character, so it does not count as found.
    return hb_font_get_nominal_glyph(hbFont, c, &g) && g != 0;
  }
};

// Constructor and destructor are defined here because the unique_ptr to LFace needs the complete
// type.
LOutlineFont::LOutlineFont() = default;
LOutlineFont::~LOutlineFont() = default;

// Any face opened before is given up first, so after a failed call the font is closed and does not
// keep its old face.
bool LOutlineFont::Open(const char16_t* faceName, float emPixels, bool bold, bool italic, bool underlined,
                        bool struckOut) {
  face_ = std::make_unique<LFace>();
  underline = underlined;
  strikeout = struckOut;
  if (!face_->Load(faceName, emPixels, bold, italic)) face_.reset();
  return face_ != nullptr;
}

bool LOutlineFont::IsOpen() const { return face_ != nullptr; }
float LOutlineFont::EmPixels() const { return face_ ? face_->em : 0.0f; }
float LOutlineFont::Ascent() const { return face_ ? face_->ascent : 0.0f; }
float LOutlineFont::Descent() const { return face_ ? face_->descent : 0.0f; }

namespace {

using LFace = LOutlineFont::LFace;

// Travels through FreeType's user pointer to the four callbacks. It keeps the last point in font
// units, because a curve callback receives only its control and end points, and Y turns FreeType's
// upward axis into the path's downward one.
struct LDecomposeState {
  LSurfacePath* path;
  float scale, x, baseline;
  FT_Vector current{};
  bool open = false;
  float X(FT_Pos v) const { return x + v * scale; }
  float Y(FT_Pos v) const { return baseline - v * scale; }
};

int OnMove(const FT_Vector* to, void* user) {
  auto* s = static_cast<LDecomposeState*>(user);
  // FreeType announces the start of a contour but not its end, so the previous one is closed when
  // the next begins. AddFaceGlyph closes the last one.
  if (s->open) s->path->Close();
  s->path->MoveTo(s->X(to->x), s->Y(to->y));
  s->current = *to;
  s->open = true;
  return 0;
}

int OnLine(const FT_Vector* to, void* user) {
  auto* s = static_cast<LDecomposeState*>(user);
  s->path->LineTo(s->X(to->x), s->Y(to->y));
  s->current = *to;
  return 0;
}

int OnConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  // A quadratic piece P0, Q, P2 as the cubic P0, P0 + 2/3 (Q - P0), P2 + 2/3 (Q - P2), P2.
  auto* s = static_cast<LDecomposeState*>(user);
  float x0 = s->X(s->current.x), y0 = s->Y(s->current.y);
  float qx = s->X(control->x), qy = s->Y(control->y);
  float x2 = s->X(to->x), y2 = s->Y(to->y);
  // With P0 = 0, Q = 3 and P2 = 6 along one axis, the two control points become 2 and 4.
  s->path->CubicTo(x0 + 2.0f / 3 * (qx - x0), y0 + 2.0f / 3 * (qy - y0), x2 + 2.0f / 3 * (qx - x2),
                   y2 + 2.0f / 3 * (qy - y2), x2, y2);
  s->current = *to;
  return 0;
}

int OnCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<LDecomposeState*>(user);
  s->path->CubicTo(s->X(c1->x), s->Y(c1->y), s->X(c2->x), s->Y(c2->y), s->X(to->x), s->Y(to->y));
  s->current = *to;
  return 0;
}

bool AddFaceGlyph(const LFace& face, uint32_t glyph, LSurfacePath* path, float x, float baseline) {
  // Loading without scaling or hinting keeps the outline in font units, the same units in which
  // HarfBuzz gives the advances.
  if (FT_Load_Glyph(face.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face.ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline* outline = &slot->outline;
  // A glyph without points, such as a space, is a success that adds nothing.
  if (outline->n_points == 0) return true;
  // Thickens only sideways, so the height stays the same: at 2048 units per em by 85 units.
  // ShapeLine widens the advance by the same amount.
  if (face.emboldened) FT_Outline_EmboldenXY(outline, face.BoldStrength(), 0);
  if (face.slanted) {
    FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // x += 0.2126 y, GDI's synthetic italic slant
    FT_Outline_Transform(outline, &shear);
  }
  FT_Outline_Funcs funcs{OnMove, OnLine, OnConic, OnCubic, 0, 0};
  LDecomposeState state{path, face.scale, x, baseline};
  if (FT_Outline_Decompose(outline, &funcs, &state) != 0) return false;
  if (state.open) path->Close();
  return true;
}

uint32_t CodePointAt(const char16_t* text, int32_t length, int32_t i, int32_t* units) {
  uint32_t c = text[i];
  *units = 1;
  // Joins a surrogate pair: D83D DE00 becomes 0x1F600 and counts as two units. A surrogate without
  // its partner is returned as it is with one unit, so loops over the text still move on.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    *units = 2;
  }
  return c;
}

// The face that shows every character of the run: the font's own, else the
// fallback family the font layer picks for them (kept in the font).
const LFace* FaceForRun(const LFace& face, const char16_t* text, int32_t start, int32_t length) {
  bool missing = false;
  for (int32_t i = start, n = 0; i < start + length && !missing; i += n) {
    uint32_t c = CodePointAt(text, start + length, i, &n);
    // Spaces and control characters do not send a run to another face, even if the font has no
    // glyph for them.
    if (c > 32 && !face.HasGlyph(c)) missing = true;
  }
  if (!missing) return &face;
  std::u16string family = PlatformFallbackFace(face.name.c_str(), text + start, length);
  if (family.empty() || family == face.name) return &face;
  // The map owns the face, so the returned pointer stays valid as long as the font keeps it. A
  // family that fails to load leaves an empty slot and is tried again at the next run that needs
  // it.
  auto& slot = face.fallbacks[family];
  if (!slot) {
    slot = std::make_unique<LFace>();
    if (!slot->Load(family.c_str(), face.em, face.emboldened, face.slanted)) slot.reset();
  }
  return slot ? slot.get() : &face;
}

// For "a", line feed, "b" the text is "ab" and from is {0, 2}. ShapeLine uses the indices to book
// each advance under the caller's own character.
struct LLineText {
  std::u16string text;        // the line without CR and LF
  std::vector<int32_t> from;  // each unit's index in the caller's text
};

LLineText StripBreaks(const char16_t* text, int32_t length) {
  LLineText line;
  // A zero character ends the line even before length is reached.
  for (int32_t i = 0; text && i < length && text[i]; ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') continue;
    line.text.push_back(text[i]);
    line.from.push_back(i);
  }
  return line;
}

// Shapes the line run by run in visual order; with a path, adds the
// outlines. Returns the advance.
float ShapeLine(const LFace& face, const char16_t* text, int32_t length, LSurfacePath* path, float x,
                float baseline, std::vector<float>* perChar) {
  // A negative length means that the text ends at its zero character.
  if (length < 0) {
    length = 0;
    while (text[length]) ++length;
  }
  LLineText line = StripBreaks(text, length);
  // One entry per unit of the caller's text. Units without a glyph of their own keep 0, among them
  // line breaks and the second half of a surrogate pair.
  if (perChar) perChar->assign(static_cast<size_t>(length), 0.0f);
  const auto* units = reinterpret_cast<const uint16_t*>(line.text.data());
  const int32_t n = static_cast<int32_t>(line.text.size());
  float advance = 0.0f;
  hb_buffer_t* buffer = hb_buffer_create();
  for (const LVisualRun& run : GetVisualRuns(line.text.data(), n)) {
    const LFace* runFace = FaceForRun(face, line.text.data(), run.start, run.length);
    hb_buffer_clear_contents(buffer);
    // The whole line is passed along with the range of the run, so that HarfBuzz can see the
    // neighbouring letters when it joins them. The cluster values are therefore indices into the
    // line, not into the run.
    hb_buffer_add_utf16(buffer, units, n, static_cast<unsigned>(run.start), run.length);
    hb_buffer_guess_segment_properties(buffer);
    // The guess above fills in script and language; the direction comes from the bidi analysis and
    // has to be set after it.
    hb_buffer_set_direction(buffer, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(runFace->hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const float s = runFace->scale;
    const float extra = runFace->BoldStrength() * s;
    for (unsigned g = 0; g < count; ++g) {
      // A glyph the faces cannot show ends the run: nothing of it is drawn.
      if (infos[g].codepoint == 0 && line.text[infos[g].cluster] > 32) break;
      // The offsets move only this glyph, not the pen, and the vertical one is subtracted because
      // font units count upwards.
      if (path && !AddFaceGlyph(*runFace, infos[g].codepoint, path, x + advance + positions[g].x_offset * s,
                                baseline - positions[g].y_offset * s))
        break;
      // Marks placed over a letter have no advance and get no extra for bold either, so the pen
      // stays where the letter left it.
      float step = positions[g].x_advance * s + (positions[g].x_advance != 0 ? extra : 0.0f);
      advance += step;
      if (perChar && infos[g].cluster < line.from.size()) {
        size_t at = static_cast<size_t>(line.from[infos[g].cluster]);
        // Several glyphs may share a cluster; their advances add up under its character.
        if (at < perChar->size()) (*perChar)[at] += step;
      }
    }
  }
  hb_buffer_destroy(buffer);
  return advance;
}

}  // namespace

bool AddGlyphOutline(const LOutlineFont& font, uint32_t glyph, LSurfacePath* path, float x, float baseline) {
  return font.face() && AddFaceGlyph(*font.face(), glyph, path, x, baseline);
}

// Returns the runs from left to right as shown, while start and length still refer to the logical
// order of the text. FriBidi works on whole code points, so the UTF-16 index of each one is kept
// to translate its result back.
std::vector<LVisualRun> GetVisualRuns(const char16_t* text, int32_t length) {
  std::vector<LVisualRun> runs;
  if (!text || length <= 0) return runs;
  // Code points with the UTF-16 index of each.
  std::vector<FriBidiChar> chars;
  std::vector<int32_t> at;
  for (int32_t i = 0, n = 0; i < length; i += n) {
    chars.push_back(CodePointAt(text, length, i, &n));
    at.push_back(i);
  }
  const auto count = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size());
  fribidi_get_bidi_types(chars.data(), count, types.data());
  fribidi_get_bracket_types(chars.data(), count, types.data(), brackets.data());
  // Lets the text itself decide the paragraph direction by its first strongly directed character.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  // A result of 0 means failure; the text is then treated as one run from left to right.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction, levels.data()) == 0) {
    runs.push_back({0, length, false});
    return runs;
  }
  std::vector<FriBidiLevel> runLevels;
  for (size_t k = 0; k < chars.size();) {
    size_t e = k;
    while (e < chars.size() && levels[e] == levels[k]) ++e;
    // The last run ends at length, and the others where the next one starts, so together they
    // cover the text without gaps.
    int32_t end = e < chars.size() ? at[e] : length;
    // Odd levels run from right to left, even ones from left to right.
    runs.push_back({at[k], end - at[k], (levels[k] & 1) != 0});
    runLevels.push_back(levels[k]);
    k = e;
  }
  // From the highest level down to the lowest odd one, each stretch of runs
  // at that level or above turns around.
  const int highest = *std::max_element(runLevels.begin(), runLevels.end());
  // Higher than the levels that occur, so that text without an odd level skips the loop below and
  // keeps its order.
  int lowestOdd = 1000;
  for (FriBidiLevel l : runLevels)
    if (l & 1) lowestOdd = std::min<int>(lowestOdd, l);
  // Runs A B C D E with levels 0 1 2 1 0: level 2 turns C alone, then level 1 turns B C D, giving
  // A D C B E.
  for (int level = highest; level >= lowestOdd; --level) {
    for (size_t k = 0; k < runs.size();) {
      if (runLevels[k] < level) {
        ++k;
        continue;
      }
      size_t e = k;
      while (e < runs.size() && runLevels[e] >= level) ++e;
      std::reverse(runs.begin() + static_cast<long>(k), runs.begin() + static_cast<long>(e));
      // The levels move with their runs, since the next pass compares them again by position.
      std::reverse(runLevels.begin() + static_cast<long>(k), runLevels.begin() + static_cast<long>(e));
      k = e;
    }
  }
  return runs;
}

// Returns start and length of each line without its break characters. "a", CR, LF, LF, "b" gives
// {0, 1}, {3, 0} and {4, 1}. A break at the very end adds no empty line, and empty text gives no
// lines.
std::vector<std::pair<int32_t, int32_t>> SplitTextLines(const char16_t* text, int32_t length) {
  std::vector<std::pair<int32_t, int32_t>> lines;
  if (length < 0) {
    length = 0;
    while (text && text[length]) ++length;
  }
  int32_t start = 0;
  for (int32_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.push_back({start, i - start});
    // The other break character right after this one belongs to it.
    if (i + 1 < length && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c) ++i;
    start = i + 1;
  }
  if (start < length) lines.push_back({start, length - start});
  return lines;
}

// Adds up the signed area under the edges. As y grows downwards, a unit square drawn clockwise on
// the screen gives -2 and the opposite way +2. A path without figures counts as counterclockwise.
bool IsFirstFigureCounterClockwise(const LSurfacePath& path) {
  auto figures = path.Flatten(0.25f);
  if (figures.empty()) return true;
  const auto& p = figures.front();
  double sum = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const LPathPoint& a = p[i];
    const LPathPoint& b = p[(i + 1) % p.size()];
    sum += (static_cast<double>(b.y) + a.y) * (static_cast<double>(b.x) - a.x);
  }
  return sum > 0.0;
}

namespace {

// The corners are visited in the direction of the glyph figures. Under a nonzero winding fill, a
// bar running the other way would cancel the strokes it crosses.
void AddBar(LSurfacePath* path, float x, float top, float width, float thickness, bool counterClockwise) {
  float bottom = top + thickness;
  if (counterClockwise) {
    path->MoveTo(x + width, top);
    path->LineTo(x, top);
    path->LineTo(x, bottom);
    path->LineTo(x + width, bottom);
  } else {
    path->MoveTo(x, top);
    path->LineTo(x + width, top);
    path->LineTo(x + width, bottom);
    path->LineTo(x, bottom);
  }
  path->Close();
}

}  // namespace

void AddTextDecorations(LSurfacePath* path, float width, const LOutlineFont& font, float x, float y,
                        bool counterClockwise) {
  const LFace* face = font.face();
  if (!face || (!font.underline && !font.strikeout)) return;
  const float height = face->ascent + face->descent;
  // Values for fonts that give none: thickness and underline distance are 5% of the height, and
  // the strikeout lies at half of it. With ascent 24 and descent 8 it is 24 - 16 = 8 above the
  // baseline.
  float underThickness = 0.05f * height, underOffset = 0.05f * height;
  float strikeThickness = 0.05f * height, strikeOffset = face->ascent - height / 2;
  if (face->ft->underline_thickness > 0) underThickness = face->ft->underline_thickness * face->scale;
  // Fonts usually give the underline position as a negative number below the baseline; the
  // absolute value makes it a distance to add downwards.
  if (face->ft->underline_position != 0) underOffset = std::fabs(face->ft->underline_position * face->scale);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF) {
    if (os2->yStrikeoutSize > 0) strikeThickness = os2->yStrikeoutSize * face->scale;
    if (os2->yStrikeoutPosition != 0) strikeOffset = std::fabs(os2->yStrikeoutPosition * face->scale);
  }
  const float baseline = y + face->ascent;
  if (font.underline) AddBar(path, x, baseline + underOffset, width, underThickness, counterClockwise);
  if (font.strikeout) AddBar(path, x, baseline - strikeOffset, width, strikeThickness, counterClockwise);
}

float AddTextPath(const LOutlineFont& font, LSurfacePath* path, const char16_t* text, int32_t length, float x,
                  float y, std::vector<float>* perChar) {
  const LFace* face = font.face();
  if (!face || !text) return 0.0f;
  // The text is built in a path of its own, so that the direction for the bars is read from its
  // own first figure and not from something already in the caller's path.
  LSurfacePath glyphs;
  float advance = ShapeLine(*face, text, length, &glyphs, x, y + face->ascent, perChar);
  AddTextDecorations(&glyphs, advance, font, x, y, IsFirstFigureCounterClockwise(glyphs));
  path->Append(glyphs);
  return advance;
}

float MeasureTextAdvance(const LOutlineFont& font, const char16_t* text, int32_t length, std::vector<float>* perChar) {
  const LFace* face = font.face();
  if (!face || !text) return 0.0f;
  // Without a path no outlines are loaded; only the shaping runs.
  return ShapeLine(*face, text, length, nullptr, 0.0f, 0.0f, perChar);
}

int32_t AddMultilineTextPath(const LOutlineFont& font, LSurfacePath* path, const char16_t* text, int32_t length,
                             int32_t alignment, float boxWidth, float x, float y) {
  const LFace* face = font.face();
  if (!face || !text) return 0;
  auto ranges = SplitTextLines(text, length);
  std::vector<LSurfacePath> lines(ranges.size());
  std::vector<float> widths(ranges.size());
  float widest = 0.0f;
  for (size_t k = 0; k < ranges.size(); ++k) {
    // Each line is built at the origin first, because its offset may depend on the widest line,
    // which is known only after all are shaped.
    widths[k] = AddTextPath(font, &lines[k], text + ranges[k].first, ranges[k].second, 0.0f, 0.0f);
    widest = std::max(widest, widths[k]);
  }
  const float width = boxWidth > 0.0f ? boxWidth : widest;
  const float step = face->ascent + face->descent;
  for (size_t k = 0; k < ranges.size(); ++k) {
    // A line without points is skipped but still counts in k, so the lines after it keep their
    // distance.
    if (!lines[k].HasPoints()) continue;
    // In a width of 200 a line of 120 moves by 40 when centred and by 80 when aligned right.
    float offset = alignment == 1 ? (width - widths[k]) / 2 : alignment == 2 ? width - widths[k] : 0.0f;
    lines[k].Translate(x + offset, y + static_cast<float>(k) * step);
    path->Append(lines[k]);
  }
  return static_cast<int32_t>(ranges.size());
}

// Adds an arc of the ellipse inside the box to the current figure, joined by a line to its first
// point. Angles are in degrees, and a positive sweep runs clockwise on the screen as y grows
// downwards. Angles that are not finite, a zero sweep or a box without width or height add
// nothing.
void AddArcBeziers(LSurfacePath* path, float x, float y, float width, float height, float startAngle,
                   float sweepAngle, float rotation) {
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle) || !std::isfinite(rotation)) return;
  const double rx = std::fabs(width) / 2.0, ry = std::fabs(height) / 2.0;
  const double cx = x + rx, cy = y + ry;
  double start = startAngle;
  // A start of -90 becomes 270, one below -360 becomes 0 and one above 360 becomes 360.
  if (start < -360.0) start = 0.0;
  else if (start < 0.0) start += 360.0;
  else if (start > 360.0) start = 360.0;
  const double sweep = std::clamp<double>(sweepAngle, -360.0, 360.0);
  const double phi = std::clamp<double>(rotation, -360.0, 360.0) * kRad;
  // One cubic curve covers at most 45 degrees, which keeps its error small. A sweep of 100 takes
  // three pieces of 45, 45 and 10, a full circle eight.
  const int pieces = static_cast<int>(std::ceil(std::fabs(sweep) / 45.0));
  if (pieces == 0 || rx == 0.0 || ry == 0.0) return;
  const double cp = std::cos(phi), sp = std::sin(phi);
  // Turns the angle seen from the centre into the parameter of the ellipse. The two differ when
  // the radii do: with rx = 2 and ry = 1, 45 degrees becomes about 63.4.
  auto eta = [&](double theta) { return std::atan2(std::sin(theta) / ry, std::cos(theta) / rx); };
  auto point = [&](double e, double* px, double* py) {
    *px = cx + rx * cp * std::cos(e) - ry * sp * std::sin(e);
    *py = cy + rx * sp * std::cos(e) + ry * cp * std::sin(e);
  };
  // The derivative of point by the parameter, which gives the direction of the tangent at each end
  // of a piece.
  auto slope = [&](double e, double* dx, double* dy) {
    *dx = -rx * cp * std::sin(e) - ry * sp * std::cos(e);
    *dy = -rx * sp * std::sin(e) + ry * cp * std::cos(e);
  };
  const double piece = sweep > 0 ? 45.0 : -45.0;
  for (int k = 0; k < pieces; ++k) {
    double a1 = start + k * piece;
    double a2 = k + 1 == pieces ? start + sweep : a1 + piece;
    double e1 = eta(a1 * kRad), e2 = eta(a2 * kRad);
    // The values of atan2 jump from 180 to -180 degrees. On a circle the piece from 180 to 225
    // gives -135 - 180 = -315, which the correction below turns into 45.
    double d = e2 - e1;
    // Keep the parametric step on the sweep's side of the circle.
    if (sweep > 0 && d < 0) d += 2 * 3.14159265358979323846;
    if (sweep < 0 && d > 0) d -= 2 * 3.14159265358979323846;
    double t = std::tan(d / 2);
    // The share of the tangent at which the control points lie; for a step of 45 degrees it is
    // about 0.265.
    double alpha = std::sin(d) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
    double x1, y1, x2, y2, dx1, dy1, dx2, dy2;
    point(e1, &x1, &y1);
    point(e1 + d, &x2, &y2);
    slope(e1, &dx1, &dy1);
    slope(e1 + d, &dx2, &dy2);
    if (k == 0) {
      path->LineTo(static_cast<float>(x1), static_cast<float>(y1));
    } else {
      LPathPoint last;
      if (!path->LastPoint(&last)) continue;
    }
    path->CubicTo(static_cast<float>(x1 + alpha * dx1), static_cast<float>(y1 + alpha * dy1),
                  static_cast<float>(x2 - alpha * dx2), static_cast<float>(y2 - alpha * dy2),
                  static_cast<float>(x2), static_cast<float>(y2));
  }
}
