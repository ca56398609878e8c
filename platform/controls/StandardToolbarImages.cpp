// The standard toolbar images, drawn with cairo as plain pictograms.
#include <cairo.h>

#include <cmath>

#include "platform/controls/ImageList.h"

namespace {

// Builds one bitmap strip with the toolbar pictograms side by side, each drawn in a 16-unit box
// and scaled to a cell of 16 or 24 pixels. The strip is first painted in one background colour;
// then each index in turn is clipped to its cell, moved to the cell's corner and drawn by the
// switch, so an image's index is also its place in the strip. The drawing helpers leave their
// colour and line width set on the shared cairo context, and the save and restore around each cell
// keep that from reaching the next.
void Colour(cairo_t* cr, uint32_t rgb) {
  // The channels are unpacked from 0xRRGGBB to cairo's 0 to 1 range: 0x2060C0 gives 32/255, 96/255
  // and 192/255.
  cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A page with a folded corner, used by several images.
void Page(cairo_t* cr, double x, double y, double w, double h) {
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + w - 4, y);
  cairo_line_to(cr, x + w, y + 4);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x, y + h);
  cairo_close_path(cr);
  Colour(cr, 0xFFFFFF);
  // Preserving the path lets the stroke below outline the same shape; a plain fill would clear it.
  cairo_fill_preserve(cr);
  Colour(cr, 0x404040);
  cairo_stroke(cr);
}

void Arrow(cairo_t* cr, bool right) {
  // A curved arrow in a 16-unit box.
  cairo_set_line_width(cr, 2);
  Colour(cr, 0x2060C0);
  if (right) {
    cairo_arc(cr, 8, 10, 5, M_PI, 1.75 * M_PI);
  } else {
    // Going backwards from 0, cairo takes 1.25 pi as -0.75 pi, so the arc runs from the right over
    // the top to the upper left, mirroring the other branch.
    cairo_arc_negative(cr, 8, 10, 5, 0, 1.25 * M_PI);
  }
  cairo_stroke(cr);
  // The head is mirrored about x = 8: points (12,3), (13,9), (7,7) for right and (4,3), (3,9),
  // (9,7) for left.
  const double tx = right ? 12 : 4;
  cairo_move_to(cr, tx, 3);
  cairo_line_to(cr, tx + (right ? 1 : -1), 9);
  cairo_line_to(cr, tx + (right ? -5 : 5), 7);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void Magnifier(cairo_t* cr, double cx, double cy) {
  cairo_set_line_width(cr, 1.5);
  Colour(cr, 0x303030);
  cairo_arc(cr, cx, cy, 3.5, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, cx + 2.5, cy + 2.5);
  cairo_line_to(cr, cx + 6, cy + 6);
  cairo_stroke(cr);
}

void DrawImage(cairo_t* cr, int32_t which) {
  // Page strokes with whatever width is current, so this must be set before the cases run.
  cairo_set_line_width(cr, 1);
  switch (which) {
    case STD_CUT:
      Colour(cr, 0x303030);
      cairo_move_to(cr, 5, 1), cairo_line_to(cr, 10, 10), cairo_stroke(cr);
      cairo_move_to(cr, 11, 1), cairo_line_to(cr, 6, 10), cairo_stroke(cr);
      cairo_arc(cr, 5, 12.5, 2.5, 0, 2 * M_PI), cairo_stroke(cr);
      cairo_arc(cr, 11, 12.5, 2.5, 0, 2 * M_PI), cairo_stroke(cr);
      break;
    case STD_COPY:
      Page(cr, 1.5, 1.5, 8, 10);
      // Drawn second so that its white fill hides the overlapped part of the first page.
      Page(cr, 6.5, 4.5, 8, 10);
      break;
    case STD_PASTE:
      Colour(cr, 0x9A6A30);
      cairo_rectangle(cr, 2, 2, 10, 12), cairo_fill(cr);
      Page(cr, 7.5, 6.5, 7, 8);
      break;
    case STD_UNDO:
      Arrow(cr, false);
      break;
    case STD_REDOW:
      Arrow(cr, true);
      break;
    case STD_DELETE:
      cairo_set_line_width(cr, 2.5);
      Colour(cr, 0xD02020);
      cairo_move_to(cr, 3, 3), cairo_line_to(cr, 13, 13), cairo_stroke(cr);
      cairo_move_to(cr, 13, 3), cairo_line_to(cr, 3, 13), cairo_stroke(cr);
      break;
    case STD_FILENEW:
      Page(cr, 3.5, 1.5, 9, 13);
      break;
    case STD_FILEOPEN:
      Colour(cr, 0xE0B040);
      cairo_move_to(cr, 1, 4), cairo_line_to(cr, 6, 4), cairo_line_to(cr, 7, 5), cairo_line_to(cr, 13, 5);
      cairo_line_to(cr, 13, 13), cairo_line_to(cr, 1, 13), cairo_close_path(cr), cairo_fill(cr);
      Colour(cr, 0xF8D870);
      cairo_move_to(cr, 3, 8), cairo_line_to(cr, 15, 8), cairo_line_to(cr, 13, 13), cairo_line_to(cr, 1, 13);
      cairo_close_path(cr), cairo_fill(cr);
      break;
    case STD_FILESAVE:
      Colour(cr, 0x2050A0);
      cairo_rectangle(cr, 2, 2, 12, 12), cairo_fill(cr);
      Colour(cr, 0xFFFFFF);
      cairo_rectangle(cr, 4, 3, 8, 5), cairo_fill(cr);
      Colour(cr, 0xB0B0B0);
      cairo_rectangle(cr, 5, 10, 6, 4), cairo_fill(cr);
      break;
    case STD_PRINTPRE:
      Page(cr, 2.5, 1.5, 9, 13);
      // Must follow the page, because it leaves the line width at 2.5.
      Magnifier(cr, 8, 8);
      break;
    case STD_PROPERTIES:
      Colour(cr, 0xFFFFFF);
      cairo_rectangle(cr, 2, 2, 12, 12), cairo_fill(cr);
      Colour(cr, 0x404040);
      cairo_rectangle(cr, 2.5, 2.5, 11, 11), cairo_stroke(cr);
      // Each move starts a new subpath, so one stroke draws three separate lines, at y = 5.5, 8.5
      // and 11.5.
      for (int i = 0; i < 3; ++i) cairo_move_to(cr, 5, 5.5 + 3 * i), cairo_line_to(cr, 11, 5.5 + 3 * i);
      cairo_stroke(cr);
      break;
    case STD_HELP:
      Colour(cr, 0x2060C0);
      cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI), cairo_fill(cr);
      Colour(cr, 0xFFFFFF);
      cairo_set_line_width(cr, 1.8);
      cairo_arc(cr, 8, 6, 2.2, M_PI, 2.3 * M_PI), cairo_line_to(cr, 8, 9.5), cairo_stroke(cr);
      cairo_rectangle(cr, 7, 11, 2, 2), cairo_fill(cr);
      break;
    case STD_FIND:
      Magnifier(cr, 6, 6);
      break;
    case STD_REPLACE:
      Magnifier(cr, 5, 5);
      Colour(cr, 0x2060C0);
      cairo_rectangle(cr, 10, 10, 5, 5), cairo_fill(cr);
      break;
    case STD_PRINT:
      Colour(cr, 0x707070);
      cairo_rectangle(cr, 1, 7, 14, 6), cairo_fill(cr);
      Page(cr, 4.5, 1.5, 7, 6);
      Colour(cr, 0xFFFFFF);
      cairo_rectangle(cr, 4, 11, 8, 4), cairo_fill(cr);
      break;
    default:
      break;
  }
}

}  // namespace

PlatformGdiObject PlatformCreateStandardToolbarBitmap(bool large) {
  const int32_t size = large ? 24 : 16;
  uint8_t* bits = nullptr;
  PlatformGdiObject bitmap = PlatformCreateDibSection(size * kStandardToolbarImageCount, size, &bits);
  if (!bitmap || !bits) return bitmap;
  // The surface draws straight into the bitmap's own pixels, at 4 bytes each, so the bitmap has to
  // outlive it.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      bits, CAIRO_FORMAT_ARGB32, size * kStandardToolbarImageCount, size, size * kStandardToolbarImageCount * 4);
  cairo_t* cr = cairo_create(surface);
  Colour(cr, kStandardImageBackground);
  cairo_paint(cr);
  for (int32_t i = 0; i < kStandardToolbarImageCount; ++i) {
    cairo_save(cr);
    // The clip is set in strip pixels, before the move and scale: at size 24, image 2 gets x from
    // 48 to 72. Clips only ever shrink, so without the restore below the next cell would stay
    // blank.
    cairo_rectangle(cr, i * size, 0, size, size);
    cairo_clip(cr);
    cairo_translate(cr, i * size, 0);
    cairo_scale(cr, size / 16.0, size / 16.0);
    // Solid shapes only, so no pixel blends into the grey that masks them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    DrawImage(cr, i);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  // Completes pending drawing before the pixels are used through the bitmap instead of cairo.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}

PlatformGdiObject PlatformLoadCommonControlsBitmap(int32_t id) {
  // Every match draws a new bitmap instead of sharing an earlier one; other ids give 0.
  if (id == 120) return PlatformCreateStandardToolbarBitmap(false);
  if (id == 121) return PlatformCreateStandardToolbarBitmap(true);
  return 0;
}
