// Title text and shapes drawn straight onto a transparent BGRA32 frame:
// cairo over the frame's own pixels and pango for the text, with slight
// hinting and hinted metrics. A painter belongs to one title source, which
// lays its text out through it once per draw and reuses the layout from
// frame to frame; the font map is the source's own, so sources read on
// different threads share no pango object.
#pragma once

#include <cstdint>
#include <string>

struct _cairo;
struct _PangoLayout;
struct _PangoContext;
struct _PangoFontMap;
struct _PangoFontDescription;
struct LImageBuffer;
struct LTitleFont;

// The frame as a cairo target. The pixels must be transparent black when it
// opens; only the box drawn into is brought back to straight alpha on close.
class LTitleCanvas {
 public:
  LTitleCanvas() = default;
  ~LTitleCanvas() { Close(); }
  LTitleCanvas(const LTitleCanvas&) = delete;
  LTitleCanvas& operator=(const LTitleCanvas&) = delete;

  // False for anything but a valid packed BGRA32 image.
  bool Open(LImageBuffer& image);
  void Close();
  _cairo* Cairo() const { return cr_; }
  // Marks the user-space box (under the present transform) as drawn into.
  void MarkDrawn(double x0, double y0, double x1, double y1);

 private:
  _cairo* cr_ = nullptr;
  uint8_t* pixels_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  int64_t stride_ = 0;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // device box drawn into
};

class LTitleTextPainter {
 public:
  LTitleTextPainter() = default;
  ~LTitleTextPainter();
  LTitleTextPainter(const LTitleTextPainter&) = delete;
  LTitleTextPainter& operator=(const LTitleTextPainter&) = delete;

  // The face and style of the font at an em of pixels; an em that is not
  // above 0 (or not finite) draws and measures nothing.
  void SetFont(const LTitleFont& font, double emPixels);
  // A COLORREF (0x00BBGGRR) with the alpha.
  void SetColour(int32_t colour, uint8_t alpha);
  // Lays the text out on one line, or wrapped at wrapWidth (> 0) with each
  // line centred (line breaks by UAX #14). False when there is nothing to
  // draw.
  bool Layout(const char16_t* text, size_t length, double wrapWidth = 0);
  // The logical size and the baseline of the last layout, in pixels.
  double Width() const { return width_; }
  double Height() const { return height_; }
  double Baseline() const { return baseline_; }
  // The width of the text on one line (a layout of its own).
  double MeasureWidth(const char16_t* text, size_t length);
  // Draws the last layout with its logical box at (x, y) in user space.
  void Draw(LTitleCanvas& canvas, double x, double y);
  // Lays out and draws in one step.
  void DrawText(LTitleCanvas& canvas, const char16_t* text, size_t length, double x, double y);

 private:
  bool Ensure();
  _PangoFontMap* map_ = nullptr;
  _PangoContext* context_ = nullptr;
  _PangoLayout* layout_ = nullptr;
  _PangoFontDescription* description_ = nullptr;
  bool underline_ = false;
  bool usable_ = false;
  double red_ = 1, green_ = 1, blue_ = 1, alpha_ = 1;
  double width_ = 0, height_ = 0, baseline_ = 0;
  double wrap_ = -1;
  std::string utf8_;
  std::string laidOut_;
  bool fontChanged_ = true;
};
