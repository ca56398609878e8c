// GDI: device contexts and drawing objects as handles, drawing into cairo
// image surfaces with GDI's own raster rules. Pixels that GDI defines
// exactly (1-pixel lines without their end point, right- and
// bottom-exclusive rectangles, bitwise raster operations, gradients, box
// filtered stretching) are written by our own integer code; text goes
// through pango under the program's font configuration (platform/gdi/Fonts.h).
//
// Every bitmap is a premultiplied 32-bit top-down image (B, G, R, A in
// memory); DIB section bits point at its rows. GDI operations on colours
// write opaque pixels; bitwise raster operations leave alpha as it was, so
// an inverting operation done twice restores every pixel.
#pragma once

#include <cstdint>

#include "platform/Window.h"

struct _cairo;
struct _cairo_surface;

// 0 is "no object". A handle is a slot and a generation: a deleted
// object's handle resolves to nothing.
using PlatformGdiObject = uint64_t;
using PlatformDc = uint64_t;

inline constexpr int32_t kGdiObjectDc = 1;
inline constexpr int32_t kGdiObjectBitmap = 2;
inline constexpr int32_t kGdiObjectBrush = 3;
inline constexpr int32_t kGdiObjectPen = 4;
inline constexpr int32_t kGdiObjectFont = 5;
inline constexpr int32_t kGdiObjectRegion = 6;
inline constexpr int32_t kGdiObjectIcon = 7;

// Stock objects.
inline constexpr int32_t WHITE_BRUSH = 0;
inline constexpr int32_t BLACK_BRUSH = 4;
inline constexpr int32_t NULL_BRUSH = 5;
inline constexpr int32_t WHITE_PEN = 6;
inline constexpr int32_t BLACK_PEN = 7;
inline constexpr int32_t NULL_PEN = 8;
inline constexpr int32_t DEFAULT_GUI_FONT = 17;
inline constexpr int32_t DC_BRUSH = 18;

// Pen styles.
inline constexpr uint32_t PS_SOLID = 0;
inline constexpr uint32_t PS_DASH = 1;
inline constexpr uint32_t PS_DOT = 2;
inline constexpr uint32_t PS_DASHDOT = 3;
inline constexpr uint32_t PS_DASHDOTDOT = 4;
inline constexpr uint32_t PS_NULL = 5;
inline constexpr uint32_t PS_INSIDEFRAME = 6;
inline constexpr uint32_t PS_USERSTYLE = 7;

// Background modes, stretch modes, text alignment.
inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;
inline constexpr int32_t COLORONCOLOR = 3;
inline constexpr int32_t HALFTONE = 4;
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_BOTTOM = 8;
inline constexpr uint32_t TA_BASELINE = 24;

// Raster operations (ternary, bitwise over pattern, source and destination).
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t MERGECOPY = 0x00C000CA;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Font weights, character sets, families, qualities.
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr uint8_t FF_ROMAN = 0x10;
inline constexpr uint8_t FF_SWISS = 0x20;
inline constexpr uint8_t FF_MODERN = 0x30;

// DrawText flags.
inline constexpr uint32_t DT_LEFT = 0x0;
inline constexpr uint32_t DT_CENTER = 0x1;
inline constexpr uint32_t DT_RIGHT = 0x2;
inline constexpr uint32_t DT_VCENTER = 0x4;
inline constexpr uint32_t DT_BOTTOM = 0x8;
inline constexpr uint32_t DT_WORDBREAK = 0x10;
inline constexpr uint32_t DT_SINGLELINE = 0x20;
inline constexpr uint32_t DT_EXPANDTABS = 0x40;
inline constexpr uint32_t DT_NOCLIP = 0x100;
inline constexpr uint32_t DT_EXTERNALLEADING = 0x200;
inline constexpr uint32_t DT_CALCRECT = 0x400;
inline constexpr uint32_t DT_NOPREFIX = 0x800;
inline constexpr uint32_t DT_EDITCONTROL = 0x2000;
inline constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;
inline constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
inline constexpr uint32_t DT_MODIFYSTRING = 0x10000;
inline constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;
inline constexpr uint32_t DT_HIDEPREFIX = 0x100000;
inline constexpr uint32_t DT_PREFIXONLY = 0x200000;

// ExtTextOut options.
inline constexpr uint32_t ETO_OPAQUE = 0x2;
inline constexpr uint32_t ETO_CLIPPED = 0x4;

// GradientFill modes; AlphaBlend flags.
inline constexpr uint32_t GRADIENT_FILL_RECT_H = 0;
inline constexpr uint32_t GRADIENT_FILL_RECT_V = 1;
inline constexpr uint8_t AC_SRC_OVER = 0;
inline constexpr uint8_t AC_SRC_ALPHA = 1;

// Focus rectangle and edges.
inline constexpr uint32_t BDR_RAISEDOUTER = 0x1;
inline constexpr uint32_t BDR_SUNKENOUTER = 0x2;
inline constexpr uint32_t BDR_RAISEDINNER = 0x4;
inline constexpr uint32_t BDR_SUNKENINNER = 0x8;
inline constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr uint32_t EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr uint32_t BF_LEFT = 0x1;
inline constexpr uint32_t BF_TOP = 0x2;
inline constexpr uint32_t BF_RIGHT = 0x4;
inline constexpr uint32_t BF_BOTTOM = 0x8;
inline constexpr uint32_t BF_RECT = 0xF;
inline constexpr uint32_t BF_ADJUST = 0x2000;

struct LLogFont {
  int32_t height = 0;  // < 0: character (em) height in pixels; > 0: cell height; 0: the default
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = FW_NORMAL;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = DEFAULT_CHARSET;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char16_t faceName[32] = {};
};

struct LLogPen {
  uint32_t style = PS_SOLID;
  int32_t width = 1;
  uint32_t color = 0;  // 0x00BBGGRR
};

struct LTextMetric {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internalLeading = 0;
  int32_t externalLeading = 0;
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underlined = 0;
  uint8_t struckOut = 0;
  uint8_t pitchAndFamily = 0;
  uint8_t charSet = 0;
};

struct LSize {
  int32_t cx = 0;
  int32_t cy = 0;
};

// A bitmap's facts: its rows are width * 4 bytes apart.
struct LBitmapFacts {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;
  int64_t stride = 0;
  uint8_t* bits = nullptr;  // DIB sections only
};

// Rows handed to SetDIBits: 24 or 32 bits per pixel (B, G, R[, A]); rows
// of 24-bit images padded to 4 bytes. height > 0 is bottom-up.
struct LDibRows {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;
};

struct LTriVertex {
  int32_t x = 0;
  int32_t y = 0;
  uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct LBlendFunction {
  uint8_t op = AC_SRC_OVER;
  uint8_t flags = 0;
  uint8_t constantAlpha = 255;
  uint8_t alphaFormat = 0;
};

// Objects.
PlatformGdiObject PlatformGetStockObject(int32_t which);
// False for stock objects, objects selected into a DC, and bad handles.
bool PlatformDeleteObject(PlatformGdiObject object);
int32_t PlatformGdiObjectType(PlatformGdiObject object);  // 0 for none
// The number of live objects (stock objects excluded), for leak checks.
int64_t PlatformGdiObjectCount();

PlatformGdiObject PlatformCreateSolidBrush(uint32_t color);
// A brush that repeats the bitmap from the DC's brush origin.
PlatformGdiObject PlatformCreatePatternBrush(PlatformGdiObject bitmap);
PlatformGdiObject PlatformCreatePen(uint32_t style, int32_t width, uint32_t color);
PlatformGdiObject PlatformCreateFontIndirect(const LLogFont& font);
// A DIB section of 32 bits per pixel, zeroed; *bits gets its top-down rows.
PlatformGdiObject PlatformCreateDibSection(int32_t width, int32_t height, uint8_t** bits);
// A bitmap the size given, opaque black.
PlatformGdiObject PlatformCreateCompatibleBitmap(PlatformDc dc, int32_t width, int32_t height);
// An icon from a 32-bit premultiplied colour bitmap (copied).
PlatformGdiObject PlatformCreateIconFromBitmap(PlatformGdiObject bitmap);

bool PlatformGetLogFont(PlatformGdiObject font, LLogFont* out);
bool PlatformGetLogPen(PlatformGdiObject pen, LLogPen* out);
bool PlatformGetBitmapFacts(PlatformGdiObject bitmap, LBitmapFacts* out);
bool PlatformGetBrushColor(PlatformGdiObject brush, uint32_t* color);  // solid brushes only

// Device contexts. A window DC draws on the window's surface through the
// painting context (client coordinates and its clip); a memory DC draws
// into the bitmap selected in it (a 1 x 1 bitmap until one is); the
// "DISPLAY" DC is a memory DC for measuring.
PlatformDc PlatformCreateDcOverCairo(_cairo* context);
PlatformDc PlatformCreateCompatibleDc(PlatformDc dc);
PlatformDc PlatformCreateDisplayDc();
// A DC over caller-owned premultiplied 32-bit rows.
PlatformDc PlatformCreateDcOverPixels(uint8_t* pixels, int32_t width, int32_t height, int64_t stride);
bool PlatformDeleteDc(PlatformDc dc);
// The surface a DC draws on and the device offset of its logical origin
// (viewport included); for the GDI+ role and for tests.
_cairo_surface* PlatformDcSurface(PlatformDc dc, int32_t* originX, int32_t* originY);
// The DC's clip in logical coordinates as a list of rectangles; count
// in/out. False when the DC is bad.
bool PlatformGetDcClipRects(PlatformDc dc, LRect* rects, int32_t* count);

// Selecting returns the object displaced (0 for a bad handle or kind).
// Regions are not selected: see PlatformSelectClipRect.
PlatformGdiObject PlatformSelectObject(PlatformDc dc, PlatformGdiObject object);
PlatformGdiObject PlatformGetCurrentObject(PlatformDc dc, int32_t kind);

uint32_t PlatformSetTextColor(PlatformDc dc, uint32_t color);
uint32_t PlatformGetTextColor(PlatformDc dc);
uint32_t PlatformSetBkColor(PlatformDc dc, uint32_t color);
int32_t PlatformSetBkMode(PlatformDc dc, int32_t mode);
int32_t PlatformSetStretchBltMode(PlatformDc dc, int32_t mode);
uint32_t PlatformSetTextAlign(PlatformDc dc, uint32_t align);
uint32_t PlatformSetDcBrushColor(PlatformDc dc, uint32_t color);
bool PlatformSetBrushOrg(PlatformDc dc, int32_t x, int32_t y, LPoint* old);
bool PlatformSetViewportOrg(PlatformDc dc, int32_t x, int32_t y, LPoint* old);
bool PlatformGetViewportOrg(PlatformDc dc, LPoint* out);
// Window and viewport extents (1 x 1 in a new DC). Drawing stays in the
// text mapping mode, so they are recorded, not applied.
bool PlatformSetWindowExt(PlatformDc dc, int32_t cx, int32_t cy, LSize* old);
bool PlatformGetWindowExt(PlatformDc dc, LSize* out);
bool PlatformSetViewportExt(PlatformDc dc, int32_t cx, int32_t cy, LSize* old);
bool PlatformGetViewportExt(PlatformDc dc, LSize* out);

// Clipping: the rectangle (logical) narrows the clip; a null rectangle to
// PlatformSelectClipRect removes the DC's own clip (the paint clip stays).
bool PlatformIntersectClipRect(PlatformDc dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool PlatformSelectClipRect(PlatformDc dc, const LRect* rect);
// The bounds of what may be drawn, logical; false when nothing may be.
bool PlatformGetClipBox(PlatformDc dc, LRect* out);
int32_t PlatformSaveDc(PlatformDc dc);  // the level, 0 on failure

// Regions (pixman): rectangles combined by RGN_AND, RGN_OR, RGN_XOR,
// RGN_DIFF and RGN_COPY. The results are NULLREGION, SIMPLEREGION,
// COMPLEXREGION, or 0 for an error. A region selected as the clip is in
// device units from the DC's origin (the viewport does not move it) and is
// copied; 0 removes the DC's own clip.
inline constexpr int32_t RGN_AND = 1;
inline constexpr int32_t RGN_OR = 2;
inline constexpr int32_t RGN_XOR = 3;
inline constexpr int32_t RGN_DIFF = 4;
inline constexpr int32_t RGN_COPY = 5;
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;
PlatformGdiObject PlatformCreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t PlatformCombineRgn(PlatformGdiObject target, PlatformGdiObject a, PlatformGdiObject b, int32_t mode);
bool PlatformOffsetRgn(PlatformGdiObject region, int32_t dx, int32_t dy);
bool PlatformPtInRegion(PlatformGdiObject region, int32_t x, int32_t y);
int32_t PlatformGetRgnBox(PlatformGdiObject region, LRect* out);
int32_t PlatformSelectClipRgn(PlatformDc dc, PlatformGdiObject region);
bool PlatformRestoreDc(PlatformDc dc, int32_t level);  // -1: the newest

// Lines with the selected pen: 1-pixel pens leave out the end point.
bool PlatformMoveTo(PlatformDc dc, int32_t x, int32_t y, LPoint* old);
bool PlatformLineTo(PlatformDc dc, int32_t x, int32_t y);
bool PlatformPolyline(PlatformDc dc, const LPoint* points, int32_t count);
// Right- and bottom-exclusive.
bool PlatformFillRect(PlatformDc dc, const LRect& rect, PlatformGdiObject brush);
bool PlatformFrameRect(PlatformDc dc, const LRect& rect, PlatformGdiObject brush);
// Outline with the pen, inside with the brush, right/bottom exclusive.
bool PlatformRectangle(PlatformDc dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool PlatformEllipse(PlatformDc dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool PlatformInvertRect(PlatformDc dc, const LRect& rect);
// A dotted rectangle inverted pixel by pixel: drawn twice it is gone.
bool PlatformDrawFocusRect(PlatformDc dc, const LRect& rect);
// Two-pixel 3-D edges in the standard look's colours; BF_ADJUST shrinks rect.
bool PlatformDrawEdge(PlatformDc dc, LRect* rect, uint32_t edge, uint32_t flags);
// Rectangles of two vertices each (vertex indices in pairs).
bool PlatformGradientFill(PlatformDc dc, const LTriVertex* vertices, int32_t vertexCount, const uint32_t* rectPairs,
                          int32_t rectCount, uint32_t mode);

bool PlatformPatBlt(PlatformDc dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
bool PlatformBitBlt(PlatformDc dc, int32_t x, int32_t y, int32_t width, int32_t height, PlatformDc source,
                    int32_t sx, int32_t sy, uint32_t rop);
// HALFTONE averages the source pixels under each destination pixel (a box
// filter); COLORONCOLOR picks the nearest one.
bool PlatformStretchBlt(PlatformDc dc, int32_t x, int32_t y, int32_t width, int32_t height, PlatformDc source,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop);
bool PlatformAlphaBlend(PlatformDc dc, int32_t x, int32_t y, int32_t width, int32_t height, PlatformDc source,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, LBlendFunction blend);
// Rows into the bitmap, from line start for lines lines; the lines set.
int32_t PlatformSetDiBits(PlatformGdiObject bitmap, int32_t start, int32_t lines, const void* bits,
                          const LDibRows& header);
// Draws the icon stretched over the rectangle (0 width or height: its own).
bool PlatformDrawIconEx(PlatformDc dc, int32_t x, int32_t y, PlatformGdiObject icon, int32_t width,
                        int32_t height);

// DrawState of icons and bitmaps: plain, or with DSS_DISABLED the embossed
// look (the image's shape in the highlight colour one pixel down and right,
// then in the shadow colour); the shape of an icon is its alpha, of a
// bitmap the pixels darker than light grey. 0 width or height: its own.
inline constexpr uint32_t DST_ICON = 0x3;
inline constexpr uint32_t DST_BITMAP = 0x4;
inline constexpr uint32_t DSS_NORMAL = 0x0;
inline constexpr uint32_t DSS_DISABLED = 0x20;
bool PlatformDrawState(PlatformDc dc, PlatformGdiObject image, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags);

// Text with the selected font, text colour and background mode.
bool PlatformExtTextOut(PlatformDc dc, int32_t x, int32_t y, uint32_t options, const LRect* rect,
                        const char16_t* text, int32_t length);
// DrawTextW: length -1 runs to the terminator. Returns the height of the
// text (0 on failure); with DT_CALCRECT only rect changes (right and bottom
// grow or shrink to the text's extents). DT_WORDBREAK breaks only between
// words: a word wider than the rectangle stays whole and sticks out.
// DT_MODIFYSTRING writes the shown text back, never beyond length units
// and the terminator the caller's buffer had.
int32_t PlatformDrawText(PlatformDc dc, char16_t* text, int32_t length, LRect* rect, uint32_t flags);
bool PlatformGetTextExtentPoint(PlatformDc dc, const char16_t* text, int32_t length, LSize* out);
bool PlatformGetTextMetrics(PlatformDc dc, LTextMetric* out);
// The face of the selected font as fontconfig resolved it; the length copied.
int32_t PlatformGetTextFace(PlatformDc dc, char16_t* buffer, int32_t size);
// (width of "A".."Z" "a".."z" / 26 + 1) / 2 and the text height of the
// DC's font: the dialog base units.
LSize PlatformGetDcBaseUnits(PlatformDc dc);
// True when a character of the text has no glyph in the selected font.
bool PlatformHasMissingGlyphs(PlatformDc dc, const char16_t* text, int32_t length);
