// LDrawContext: the painter of every custom-drawn surface. It wraps one GDI
// device context (platform/gdi/Gdi.h) and, once GDI+ is switched on, a
// GDI+ graphics on the same surface (platform/gdi/GdiPlus.h): fills,
// gradients, lines, shapes, paths, bitmaps, image buffers and text, with
// the clip and transform stacks. GDI+ operations do nothing while GDI+ is
// off; failures are kept as last statuses and drawing goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/editing/FontSpec.h"
#include "frame/ColorAlpha.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"

struct LImageBuffer;

// Caps, dash cap, join, dash style with its array, miter limit, dash
// offset and width of GDI+ pens.
struct LPenStyle {
  int32_t startCap = 0;   // 0 flat, 1 square, 2 round, 3 triangle
  int32_t endCap = 0;
  int32_t dashCap = 0;    // 0 flat, 1 round, 2 triangle
  int32_t lineJoin = 0;   // 0 miter, 1 bevel, 2 round, 3 miter clipped
  int32_t dashStyle = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 custom
  std::vector<float> dashArray;
  float miterLimit = 10.0f;
  float dashOffset = 0.0f;
  float width = 1.0f;
};

// The layout of text in a rectangle; all zero: top left, one line, no
// prefix processing.
struct LTextFormat {
  int32_t horizontal = 0;  // 0 near, 1 centre, 2 far
  int32_t vertical = 0;
  int32_t wrap = 0;        // 0 single line, 1 word wrap
  int32_t trimming = 0;    // 0 none, 1 character, 2 word, 3 ellipsis
  int32_t hotkeyPrefix = 0;  // 0 none, 1 show, 2 hide
  bool clip = false;
  float reserved = 0;
};

// {left, top, right, bottom}.
struct LFloatRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// A brush holder: the GDI brush and the GDI+ brush of one fill.
class LBrushHolder {
 public:
  virtual ~LBrushHolder();
  PlatformGdiObject gdiBrush = 0;
  LGpBrush gpBrush;
  bool hasGpBrush = false;
};

// A solid colour in both halves.
class LSolidBrush : public LBrushHolder {
 public:
  explicit LSolidBrush(uint32_t colorref, uint8_t alpha = 255);
  explicit LSolidBrush(const LColorAlpha& colour) : LSolidBrush(colour.color, colour.alpha) {}
};

// A GDI+ path with its last status.
class LGraphicsPath {
 public:
  virtual ~LGraphicsPath() = default;
  LGpPath path;
  int32_t lastStatus = 0;
  bool HitTest(float x, float y) const { return path.IsVisible(x, y); }
  void Translate(float dx, float dy);
  void Rotate(float degrees);
  void AddRoundedRectangle(float x, float y, float w, float h, float radius);
  void AddArrow(float x1, float y1, float x2, float y2);
  // Theme and transform operations (ui/draw/DrawContextTheme.cpp).
  void CopyFrom(const LGraphicsPath& other);
  void AddEllipse(float cx, float cy, float rx, float ry);
  // The affine part of a row-major 4 x 4 matrix (elements 0, 1, 4, 5, 12, 13).
  void Transform(const float* matrix16);
};

// The points and point types of a path (GetPathData).
struct LPathData {
  int32_t count = 0;
  std::vector<LGpPointF> points;
  std::vector<uint8_t> types;  // 0 start, 1 line, 0x80 closes the figure
  int32_t reserved1 = 0, reserved2 = 0;
};
void GetPathData(LPathData* out, const LGraphicsPath& path);

// COLORREF 0x00BBGGRR to opaque ARGB, and a colour with alpha to ARGB.
inline uint32_t ArgbOf(uint32_t colorref, uint8_t alpha = 255) {
  return uint32_t{alpha} << 24 | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}
inline uint32_t ArgbOf(const LColorAlpha& c) { return ArgbOf(c.color, c.alpha); }

// The saved clips and transforms of a context.
struct LSaveStacks {
  std::vector<LGpRegion> clips;
  std::vector<LGpMatrix> transforms;
};

class LDrawContext {
 public:
  LDrawContext() = default;
  virtual ~LDrawContext();
  LDrawContext(const LDrawContext&) = delete;
  LDrawContext& operator=(const LDrawContext&) = delete;

  // Width and height: the paint rectangle's extents plus one.
  virtual void GetSize(int32_t* width, int32_t* height) const;

  // The device context and its drawing rectangle.
  void Attach(PlatformDc dc, const LRect& paint);

  PlatformDc hdc = 0;
  LRect paintRect;
  std::unique_ptr<LGpGraphics> graphics;
  std::unique_ptr<LGpFont> font;
  LColorAlpha textColour{0, 255};
  LColorAlpha penColour{0, 255};
  LPenStyle penStyle;
  std::unique_ptr<LSaveStacks> savedClips;
  bool gdiTextMode = false;
  PlatformGdiObject gdiFont = 0;
  std::vector<uint32_t> savedStates;

  // GDI+ life cycle.
  void EnableGdiplus();
  void InitGdiplusDefaults();
  void ReleaseGdiplus();
  bool HasGdiplus() const { return graphics != nullptr; }
  int32_t LastStatus() const { return graphics ? graphics->lastStatus : 0; }

  // State.
  void SetFontSpec(const LFontSpec& spec);
  void SetFont(PlatformGdiObject font);
  void SetPenFromGdiPen(PlatformGdiObject pen);
  void SetAntialias(bool on);
  void SaveState();
  void RestoreState();
  void SaveClip();
  void RestoreClip();
  void SaveTransform();
  void RestoreTransform();
  void SetClipPath(const LGraphicsPath& path);
  void ExcludeClipPath(const LGraphicsPath& path);
  void SetClipRect(const LFloatRect& rect);
  void SetTransform(const LGpMatrix& m);
  LGpMatrix GetTransform() const;
  void MultiplyTransform(const LGpMatrix& m);
  void Clear(uint32_t colorref);

  // GDI operations (integer coordinates).
  void FillClientRect(uint32_t colorref);
  void FillRectGdi(uint32_t colorref, int32_t x, int32_t y, int32_t w, int32_t h);
  void GradientFillV(uint32_t top, uint32_t bottom, int32_t x, int32_t y, int32_t w, int32_t h);
  void GradientFillRect(bool horizontal, uint32_t a, uint32_t b, const LRect& rect);
  void FrameRectGdi(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void DrawTextBoxGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  void DrawTextCenteredGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  void DrawTextWrappedGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  int32_t MeasureTextWidthGdi(const char16_t* text);
  int32_t MeasureWrappedWidthGdi(const char16_t* text, int32_t width);
  int32_t MeasureWrappedTextHeight(const char16_t* text, int32_t width);
  int32_t FitTextPrefix(std::u16string* out, const char16_t* text, int32_t width);
  void StretchBitmap(PlatformGdiObject bitmap, int32_t x, int32_t y, int32_t w, int32_t h);
  void AlphaBlendBitmap(PlatformGdiObject bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t alpha);

  // GDI+ shapes.
  void FillRectangle(uint32_t colorref, float x, float y, float w, float h);
  void FillRectInt(uint32_t colorref, int32_t x, int32_t y, int32_t w, int32_t h);
  void FillRectangleWith(float x, float y, float w, float h, const LBrushHolder& brush);
  void FillTriangle(const LBrushHolder& brush, float x1, float y1, float x2, float y2, float x3, float y3);
  void FillPolygon(const LBrushHolder& brush, const LPoint* points, int32_t count);
  void FillPolygonF(const LBrushHolder& brush, const LGpPointF* points, int32_t count);
  void DrawPolygon(const LBrushHolder& brush, const LGpPointF* points, int32_t count);
  void GradientFillRectGp(uint32_t top, uint32_t bottom, int32_t x, int32_t y, int32_t w, int32_t h);
  void GradientFillFloatRect(uint32_t top, uint32_t bottom, const LFloatRect& rect);
  void FrameRectangleWith(const LBrushHolder& brush, float x, float y, float w, float h);
  void FrameRectangleBlack(float x, float y, float w, float h);
  void DrawLine(float x1, float y1, float x2, float y2);
  void DrawPolyline(const LPoint* points, int32_t count);
  void DrawRectangle(float x1, float y1, float x2, float y2);
  void DrawLineWith(float x1, float y1, float x2, float y2, const LBrushHolder& brush, float width,
                    const LPenStyle* style = nullptr);
  void DrawRectangleWith(float x, float y, float w, float h, const LBrushHolder& brush, float width,
                         const LPenStyle* style = nullptr);
  void DrawEllipseWith(float x, float y, float w, float h, const LBrushHolder& brush, float width);
  void DrawLineColour(uint32_t colorref, float x1, float y1, float x2, float y2, float width);
  void DrawRectangleColour(uint32_t colorref, float x, float y, float w, float h, float width);
  void DrawEllipse(uint32_t colorref, float x1, float y1, float x2, float y2);
  void FillEllipse(uint32_t colorref, float x1, float y1, float x2, float y2);
  void FillMarker(uint32_t colorref, float x, float y);
  void DrawPath(uint32_t colorref, const LGraphicsPath& path, float width, const LPenStyle* style = nullptr);
  void DrawPathWith(const LBrushHolder& brush, const LGraphicsPath& path, float width,
                    const LPenStyle* style = nullptr);
  void FillPath(uint32_t colorref, const LGraphicsPath& path);
  void FillArrow(uint32_t colorref, float x1, float y1, float x2, float y2);
  void DrawArc(float x, float y, float w, float h, float start, float sweep, const LBrushHolder& brush, float width);
  void FillRoundedRectangle(uint32_t colorref, float x, float y, float w, float h, float radius);
  // Transparency grid; cells below one pixel count as one.
  void FillCheckerboard(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cell, uint32_t background,
                        uint32_t cellColour, int32_t phaseX, int32_t phaseY);

  // Images.
  void DrawImageScaled(const LGpImage& image, float x, float y, float w, float h, float alpha, int32_t quality);
  void DrawBitmapAt(PlatformGdiObject bitmap, int32_t x, int32_t y);
  void DrawBitmap(PlatformGdiObject bitmap, float x, float y, float w, float h, float alpha, int32_t quality);
  void DrawBitmapScaled(PlatformGdiObject bitmap, float x, float y, float w, float h);
  void DrawImageBuffer(LImageBuffer& buffer, float x, float y, float w, float h, float alpha, int32_t quality);
  void DrawImageBufferAt(LImageBuffer& buffer, float x, float y);
  void BlitBitmap(PlatformGdiObject bitmap, int32_t x, int32_t y);
  void BlitImageBuffer(LImageBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy);
  void DrawIcon(PlatformGdiObject icon, float x, float y, float w, float h);

  // Transforms as row-major 4 x 4 matrices (only the affine part counts),
  // gradients, outlines and GDI helpers (ui/draw/DrawContextTheme.cpp).
  void SetGraphicsTransform(const float* matrix16);
  // Writes elements 0, 1, 4, 5, 12 and 13; the others stay as they are.
  void GetGraphicsTransform(float* matrix16) const;
  // The matrix applies first (prepend order).
  void MultiplyGraphicsTransform(const float* matrix16);
  void GradientFillHorizontal(uint32_t left, uint32_t right, float x, float y, float w, float h);
  void GradientFillTopDown(uint32_t top, uint32_t bottom, int32_t w, int32_t h);
  void DrawPathOutline(uint32_t colorref, const LGraphicsPath& path);
  void FillPolygonF(uint32_t colorref, const LGpPointF* points, int32_t count);
  // Clears with the colour the control's parent gives it (WM_CTLCOLORSTATIC),
  // 0x808080 when that brush has none.
  void ClearWithParentBackground(PlatformWindow control);
  void ClearBlack();
  void GradientFillHorizontalGdi(uint32_t left, uint32_t right, int32_t w, int32_t h);
  void DrawTextTransparentGdi(const char16_t* text, int32_t x, int32_t y);
  void DrawTextCenteredWrappedGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  void DrawImageBufferGdi(LImageBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy);

  // Text (ui/draw/DrawContextText.cpp).
  void DrawText(const char16_t* text, float x, float y);
  void DrawTextInColour(uint32_t colorref, const char16_t* text, float x, float y);
  void DrawTextInRect(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  void DrawTextHCentered(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  void DrawTextAligned(const char16_t* text, int32_t vertical, float x, float y, float w, float h);
  void DrawTextCentered(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  void DrawTextEllipsis(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
  int32_t MeasureTextWidth(const char16_t* text);
  int32_t MeasureTextHeight(const char16_t* text, float width);
  void DrawString(const char16_t* text, const LFloatRect& rect, const LTextFormat& format, const LBrushHolder& brush);
  void DrawStringDefaultFormat(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                               const LBrushHolder& brush);
  void DrawStringInTextColor(const char16_t* text, const LFloatRect& rect, const LTextFormat& format);
  void DrawStringCounted(const char16_t* text, int64_t count, const LFloatRect& rect, const LTextFormat& format,
                         const LBrushHolder& brush);
  void DrawStringAt(const char16_t* text, int64_t count, float x, float y, const LBrushHolder& brush);
  void DrawStringOutlined(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                          const LBrushHolder* outline, const LBrushHolder* fill, float outlineWidth);
  void DrawStringHighlighted(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                             const LColorAlpha* highlight);
  // Measurements leave the outputs alone without GDI+.
  void MeasureString(const char16_t* text, const LFloatRect& rect, const LTextFormat& format, float* width,
                     float* height);
  void MeasureStringTypographic(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                                float* width, float* height);
  void MeasureStringCounted(const char16_t* text, int64_t count, const LFloatRect& rect, const LTextFormat& format,
                            float* width, float* height);
  void MeasureStringWithFallback(PlatformGdiObject hfont, const char16_t* text, int64_t count,
                                 const LFloatRect& rect, const LTextFormat& format, float* width, float* height);
  bool MeasureCharacterRange(const char16_t* text, int32_t length, const LTextFormat& format, int32_t first,
                             int32_t rangeLength, LGpRegion* region, LFloatRect* bounds);
  void DrawTextGdi(const char16_t* text, int32_t length, const LFloatRect& rect, const LTextFormat& format);
  void MeasureTextGdi(const char16_t* text, int32_t length, const LFloatRect& rect, const LTextFormat& format,
                      float* width, float* height);

 private:
  void DrawPenPath(const LGpPath& path, const LGpBrush& brush, float width, const LPenStyle* style);
  void FillGpPath(const LGpPath& path, const LGpBrush& brush);
  LGpFont CurrentFont() const;
  void DrawGdiWrapped(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h);
};

// A context whose GDI+ graphics draws straight into an image buffer's
// pixels (packed RGB formats; others through a working copy written back
// when the context ends). Without a binding it draws nothing.
class LImageDrawContext : public LDrawContext {
 public:
  explicit LImageDrawContext(LImageBuffer& buffer);
  ~LImageDrawContext() override;
  void GetSize(int32_t* width, int32_t* height) const override;
  bool Bound() const { return HasGdiplus(); }

 private:
  struct Binding;
  std::unique_ptr<Binding> binding_;
};

// A context over the screen ("DISPLAY") that measures text outside painting.
class LTextMeasurer : public LDrawContext {
 public:
  explicit LTextMeasurer(const LFontSpec& spec);
  LTextMeasurer(const LFontSpec& spec, bool antialias, bool clearType, bool gdiText);
  ~LTextMeasurer() override;
  // Width and height of the first count characters; an empty text is 0
  // wide and as high as "A".
  void Measure(const char16_t* text, int64_t count, float* width, float* height);
  LTextFormat format;

 private:
  PlatformDc screen_ = 0;
};

// Text format to DrawTextW flags and to GDI+ string formats.
uint32_t TextFormatToDrawTextFlags(const LTextFormat& format);
// The flags GDI text mode draws with: the above, and DT_EDITCONTROL when
// words wrap under an ellipsis.
uint32_t GdiTextModeFlags(const LTextFormat& format);
// A measured float as a whole number of pixels: up to the next whole
// number; outside 32 bits INT32_MIN.
int32_t RoundUpMeasure(float value);
LGpStringFormat ApplyTextFormat(const LTextFormat& format);
LGpStringFormat ApplyTextFormatTypographic(const LTextFormat& format);
// Copies the style onto a GDI+ pen (fields 1 to 8; the width is the pen's).
void ApplyPenStyle(LGpPen& pen, const LPenStyle& style);
void ApplyPenStyleNoOffset(LGpPen& pen, const LPenStyle& style);

class LThemeApi;
// A 1-pixel frame one pixel inside the rectangle (right and bottom exclusive).
void DrawInsetFrame(PlatformDc dc, const LRect& rect, uint32_t colorref);
// Part 1 of the theme in the state; the parent's background first where
// the part lets it show through. Nothing without a theme.
void DrawThemePart(const LThemeApi& theme, PlatformDc dc, int32_t state, const LRect& rect);
// The theme's text colour (part 6, state 1); 0 without one.
uint32_t GetThemeTextColor(const LThemeApi& theme);
