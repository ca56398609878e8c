/*
 * Lays out text with pango and draws it through cairo straight into the pixels of a BGRA32 image.
 * A canvas is opened on the image, drawn on and closed; Close turns cairo's premultiplied colours
 * into straight alpha, but only inside the rectangle gathered by MarkDrawn, so whatever draws must
 * mark its area. A painter needs SetFont before Layout, and Layout before Draw, which shows the
 * text laid out last. Font, wrap width and text are remembered between calls, so pango is given
 * only what has changed.
 */
#include "text/TitleTextPainter.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "platform/Utf8Codec.h"
#include "platform/gdi/Fonts.h"
#include "project/clips/TitleClips.h"

namespace {

std::string ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  if (!text || length == 0) return out;
  // The first call only measures, the second fills the string of exactly that size.
  out.resize(Utf16ToUtf8(text, length, nullptr, 0).written);
  Utf16ToUtf8(text, length, out.data(), out.size());
  return out;
}

cairo_font_options_t* TitleFontOptions() {
  // Built on first use, shared by all painters and kept until the program ends.
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    // Hinted metrics: advances on whole pixels, so a digit box keeps its
    // width from frame to frame.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
  }();
  return options;
}

}  // namespace

bool LTitleCanvas::Open(LImageBuffer& image) {
  // An image still open is finished first, or its pixels would stay premultiplied.
  Close();
  if (!image.IsValid() || image.format != kPixelBgra32) return false;
  uint8_t* bits = image.GetBits();
  const int64_t stride = static_cast<int64_t>(image.stride0);
  // cairo wants rows of whole 4-byte pixels; this also refuses a negative stride.
  if (!bits || stride < static_cast<int64_t>(image.width) * 4 || stride % 4 != 0) return false;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(bits, CAIRO_FORMAT_ARGB32, image.width,
                                                                 image.height, static_cast<int>(stride));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cr_ = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context holds it
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr_);
    cr_ = nullptr;
    return false;
  }
  // A bare pointer into the image, which therefore has to stay in place until Close.
  pixels_ = bits;
  width_ = image.width;
  height_ = image.height;
  stride_ = stride;
  // An inside-out rectangle means nothing is drawn yet: the first mark replaces every side, and
  // without one the loops in Close do not run.
  left_ = width_;
  top_ = height_;
  right_ = bottom_ = 0;
  return true;
}

void LTitleCanvas::MarkDrawn(double x0, double y0, double x1, double y1) {
  if (!cr_) return;
  // The box is given in the caller's coordinates. All four corners go through the current matrix,
  // as scaling or turning can change which of them is outermost.
  double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr_, &xs[i], &ys[i]);
    // With no usable position the whole canvas counts as drawn, which costs time but misses no
    // pixel.
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
      left_ = top_ = 0;
      right_ = width_;
      bottom_ = height_;
      return;
    }
    // Antialiased edges reach a pixel beyond the box.
    const double l = std::floor(xs[i]) - 2, t = std::floor(ys[i]) - 2;
    const double r = std::ceil(xs[i]) + 2, b = std::ceil(ys[i]) + 2;
    // The rectangle only grows, and clamping to the canvas keeps Close inside the pixel buffer. A
    // corner at 10.3 pulls left to 8 and right to 13.
    left_ = static_cast<int32_t>(std::clamp<double>(std::min<double>(left_, l), 0, width_));
    top_ = static_cast<int32_t>(std::clamp<double>(std::min<double>(top_, t), 0, height_));
    right_ = static_cast<int32_t>(std::clamp<double>(std::max<double>(right_, r), 0, width_));
    bottom_ = static_cast<int32_t>(std::clamp<double>(std::max<double>(bottom_, b), 0, height_));
  }
}

void LTitleCanvas::Close() {
  if (!cr_) return;
  // Drawing cairo still holds back must reach the memory before the pixels are read directly.
  cairo_surface_flush(cairo_get_target(cr_));
  cairo_destroy(cr_);
  cr_ = nullptr;
  // cairo draws premultiplied; frames carry straight alpha.
  for (int32_t y = top_; y < bottom_; ++y) {
    uint8_t* p = pixels_ + y * stride_ + left_ * 4;
    for (int32_t x = left_; x < right_; ++x, p += 4) {
      const uint32_t a = p[3];
      // Both forms are equal at full alpha, and at zero there is nothing to divide by.
      if (a == 0 || a == 255) continue;
      // Divides by alpha with rounding: a byte of 64 at alpha 128 becomes 128. The cap covers a
      // colour byte larger than its alpha.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (p[c] * 255u + a / 2) / a));
    }
  }
  pixels_ = nullptr;
}

LTitleTextPainter::~LTitleTextPainter() {
  if (layout_) g_object_unref(layout_);
  if (context_) g_object_unref(context_);
  if (map_) g_object_unref(map_);
  if (description_) pango_font_description_free(description_);
}

bool LTitleTextPainter::Ensure() {
  // The pango objects are made at the first Layout, so a painter that never lays out text, as in
  // the line titles, creates no font map.
  if (layout_) return true;
  map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!map_) return false;
  // The map belongs to this painter alone, so changing its font configuration does not touch
  // pango's shared default map.
  if (FcConfig* config = PlatformFontConfig()) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map_), 96.0);
  context_ = pango_font_map_create_context(map_);
  pango_cairo_context_set_font_options(context_, TitleFontOptions());
  pango_cairo_context_set_resolution(context_, 96.0);
  pango_context_set_round_glyph_positions(context_, TRUE);
  layout_ = pango_layout_new(context_);
  return layout_ != nullptr;
}

void LTitleTextPainter::SetFont(const LTitleFont& font, double emPixels) {
  if (description_) pango_font_description_free(description_);
  description_ = pango_font_description_new();
  // The scan stops at 260 units, so a face name without a terminator is not read beyond that.
  size_t n = 0;
  while (n < 260 && font.face[n]) ++n;
  const std::string family = n ? ToUtf8(font.face, n) : std::string("Arial");
  pango_font_description_set_family(description_, family.c_str());
  pango_font_description_set_weight(description_, (font.style & 1) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description_, (font.style & 2) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // A zero, negative or non-finite size makes every later Layout fail, so no text is drawn, while
  // pango still gets a valid size of 1.
  usable_ = std::isfinite(emPixels) && emPixels > 0;
  // pango keeps sizes as integers of 1/1024 pixel.
  const double em = usable_ ? std::min(emPixels, 1.0e6) : 1.0;
  // An em of 108 pixels is stored as 110592; the limit of a million keeps the product within a
  // 32-bit integer.
  pango_font_description_set_absolute_size(description_, em * PANGO_SCALE);
  underline_ = (font.style & 4) != 0;
  // Only noted here, because the layout may not exist yet; the next Layout applies it.
  fontChanged_ = true;
}

void LTitleTextPainter::SetColour(int32_t colour, uint8_t alpha) {
  // Red is in the lowest byte: 0x0000FF is pure red.
  red_ = (colour & 0xFF) / 255.0;
  green_ = ((colour >> 8) & 0xFF) / 255.0;
  blue_ = ((colour >> 16) & 0xFF) / 255.0;
  alpha_ = alpha / 255.0;
}

bool LTitleTextPainter::Layout(const char16_t* text, size_t length, double wrapWidth) {
  // Cleared first, so a failed call leaves zero sizes and not those of the text before.
  width_ = height_ = baseline_ = 0;
  if (!usable_ || !description_ || !text || length == 0 || !Ensure()) return false;
  utf8_ = ToUtf8(text, length);
  if (fontChanged_) {
    pango_layout_set_font_description(layout_, description_);
    // Underlining is not part of a pango font description and travels as an attribute. An empty
    // list is set too, to remove the underline of an earlier font.
    PangoAttrList* attributes = pango_attr_list_new();
    if (underline_) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout_, attributes);
    pango_attr_list_unref(attributes);
    fontChanged_ = false;
    // Forgetting the text and the wrap width forces both to be set again below, as -1 differs from
    // any width of 0 or more.
    laidOut_.clear();
    wrap_ = -1;
  }
  if (wrapWidth != wrap_) {
    // A positive width breaks lines at words, or inside a word that is too long, and centres them;
    // otherwise the text runs on without wrapping.
    if (wrapWidth > 0) {
      pango_layout_set_width(layout_, static_cast<int>(std::min(wrapWidth, 1.0e6) * PANGO_SCALE));
      pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
    } else {
      pango_layout_set_width(layout_, -1);
      pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
    }
    wrap_ = wrapWidth;
    laidOut_.clear();
  }
  if (laidOut_ != utf8_ || laidOut_.empty()) {
    pango_layout_set_text(layout_, utf8_.data(), static_cast<int>(utf8_.size()));
    laidOut_ = utf8_;
  }
  // The logical box counts advances and line height, not the inked shapes, so spaces have a width
  // and letters of different height share a base line.
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  width_ = static_cast<double>(logical.width) / PANGO_SCALE;
  height_ = static_cast<double>(logical.height) / PANGO_SCALE;
  baseline_ = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
  return true;
}

// Replaces the current layout: a Draw that follows shows the measured text.
double LTitleTextPainter::MeasureWidth(const char16_t* text, size_t length) {
  return Layout(text, length) ? width_ : 0.0;
}

void LTitleTextPainter::Draw(LTitleCanvas& canvas, double x, double y) {
  cairo_t* cr = canvas.Cairo();
  // A failed Layout can leave an earlier text in place, so callers test its result before they
  // draw.
  if (!cr || !layout_ || laidOut_.empty() || alpha_ <= 0) return;
  PangoRectangle ink, logical;
  // Ink can hang over the logical box, as slanted letters do, so the marked area joins both.
  pango_layout_get_pixel_extents(layout_, &ink, &logical);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Must come after the translation, since MarkDrawn uses the matrix in force at that moment.
  canvas.MarkDrawn(std::min(ink.x, logical.x), std::min(ink.y, logical.y),
                   std::max(ink.x + ink.width, logical.x + logical.width),
                   std::max(ink.y + ink.height, logical.y + logical.height));
  cairo_set_source_rgba(cr, red_, green_, blue_, alpha_);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout_);
  cairo_restore(cr);
}

void LTitleTextPainter::DrawText(LTitleCanvas& canvas, const char16_t* text, size_t length, double x, double y) {
  if (Layout(text, length)) Draw(canvas, x, y);
}
