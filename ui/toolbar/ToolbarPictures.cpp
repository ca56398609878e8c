#include "ui/toolbar/ToolbarPictures.h"

#include <cairo.h>

#include <cmath>

#include "ui/control/RecordButtonFace.h"
#include "text/DrawnPictures.h"

namespace {

// Pictures are drawn at 64 x 64 and scaled down smoothly when loaded.
constexpr int32_t kSide = 64;

void Rgb(cairo_t* cr, uint32_t colorref, double alpha = 1.0) {
  cairo_set_source_rgba(cr, (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                        ((colorref >> 16) & 0xFF) / 255.0, alpha);
}

// A ring with a question mark: light grey, or white on a grey disc while hot.
void DrawHelp(cairo_t* cr, bool hot) {
  const double c = kSide / 2.0, r = kSide / 2.0 - 4;
  cairo_arc(cr, c, c, r, 0, 2 * M_PI);
  if (hot) {
    Rgb(cr, 0x707070);
    cairo_fill_preserve(cr);
  }
  Rgb(cr, hot ? 0xFFFFFF : 0xCDCDCD);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  // The hook of the question mark, then its dot.
  cairo_set_line_width(cr, 6.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_arc(cr, c, 25, 9, M_PI, M_PI * 2.35);
  cairo_line_to(cr, c, 40);
  cairo_stroke(cr);
  cairo_arc(cr, c, 49, 4, 0, 2 * M_PI);
  cairo_fill(cr);
}

// A chevron pointing down (expand) or up (collapse).
void DrawChevron(cairo_t* cr, bool down) {
  Rgb(cr, 0xFFFFFF);
  cairo_set_line_width(cr, 7);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double top = down ? 22 : 42, bottom = down ? 42 : 22;
  cairo_move_to(cr, 14, top);
  cairo_line_to(cr, 32, bottom);
  cairo_line_to(cr, 50, top);
  cairo_stroke(cr);
}

// The record circle: a light disc, or the red one of the red variant.
void DrawRecordCircle(cairo_t* cr, bool red) {
  const double c = kSide / 2.0;
  cairo_arc(cr, c, c, c - 2, 0, 2 * M_PI);
  Rgb(cr, red ? 0x0000CF : 0xCDCDCD);
  cairo_fill_preserve(cr);
  Rgb(cr, red ? 0x8080FF : 0xFFFFFF, 0.6);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

}  // namespace

bool RegisterToolbarPictures() {
  bool ok = AddDrawnPicture(kToolbarHelpPicture, kSide, kSide, [](cairo_t* cr) { DrawHelp(cr, false); });
  ok &= AddDrawnPicture(kToolbarHelpHotPicture, kSide, kSide, [](cairo_t* cr) { DrawHelp(cr, true); });
  ok &= AddDrawnPicture(kToolbarExpandPicture, kSide, kSide, [](cairo_t* cr) { DrawChevron(cr, true); });
  ok &= AddDrawnPicture(kToolbarCollapsePicture, kSide, kSide, [](cairo_t* cr) { DrawChevron(cr, false); });
  ok &= AddDrawnPicture(kRecordCirclePicture, kSide, kSide, [](cairo_t* cr) { DrawRecordCircle(cr, false); });
  ok &= AddDrawnPicture(kRecordCircleRedPicture, kSide, kSide, [](cairo_t* cr) { DrawRecordCircle(cr, true); });
  return ok;
}

bool LToolbarPictures::Ensure(int32_t size) {
  if (size < 1) return false;
  if (size == side) return loaded;
  side = size;
  loaded = help.LoadResourceImage(kToolbarHelpPicture, size, size) &&
           helpHot.LoadResourceImage(kToolbarHelpHotPicture, size, size) &&
           expand.LoadResourceImage(kToolbarExpandPicture, size, size) &&
           collapse.LoadResourceImage(kToolbarCollapsePicture, size, size);
  return loaded;
}
