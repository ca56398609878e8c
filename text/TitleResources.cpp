/*
 * Draws small pictures with cairo and hands each to AddDrawnPicture under a fixed resource id.
 * RegisterTitleResources walks the tile numbers and splits each into a row of the colour table and
 * one of eight designs, then adds the two play icons. The designs draw past or on the tile's edges
 * where a shape has to continue in the neighbouring tile.
 */
#include "text/TitleResources.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"
#include "text/DrawnPictures.h"

namespace {

// Components run from 0 to 1, as cairo takes them.
struct LRgb {
  double r, g, b;
};

// Eight pairs of colours, one per row of eight tile designs.
const LRgb kPalettes[8][2] = {
    {{0.93, 0.91, 0.85}, {0.72, 0.62, 0.48}}, {{0.86, 0.92, 0.97}, {0.30, 0.52, 0.78}},
    {{0.98, 0.88, 0.90}, {0.82, 0.35, 0.45}}, {{0.90, 0.96, 0.86}, {0.38, 0.64, 0.32}},
    {{0.20, 0.22, 0.28}, {0.55, 0.60, 0.72}}, {{0.99, 0.95, 0.80}, {0.90, 0.62, 0.16}},
    {{0.93, 0.89, 0.98}, {0.52, 0.38, 0.74}}, {{0.16, 0.16, 0.16}, {0.85, 0.85, 0.85}},
};

void Fill(cairo_t* cr, const LRgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Tile design d (0 to 7) of 64 x 64 pixels in two colours; every design
// repeats seamlessly.
void DrawTile(cairo_t* cr, int design, const LRgb& back, const LRgb& ink) {
  // The background covers the tile first; the ink then stays the source for whichever design
  // follows.
  Fill(cr, back);
  cairo_paint(cr);
  Fill(cr, ink);
  switch (design) {
    case 0:  // diagonal stripes
      // Stripes are 8 wide and repeat every 16. Each shifts by 64, or four whole periods, from top
      // to bottom, so the lower edge matches the upper one. Starting at -64 fills the lower left
      // corner.
      for (int k = -64; k < 128; k += 16) {
        cairo_move_to(cr, k, 0);
        cairo_line_to(cr, k + 8, 0);
        cairo_line_to(cr, k + 72, 64);
        cairo_line_to(cr, k + 64, 64);
        cairo_close_path(cr);
      }
      cairo_fill(cr);
      break;
    case 1:  // checks
      cairo_rectangle(cr, 0, 0, 32, 32);
      cairo_rectangle(cr, 32, 32, 32, 32);
      cairo_fill(cr);
      break;
    case 2:  // dots
      // Dots centred on an edge are cut in half there, and the neighbouring tile supplies the
      // other half. The new sub-path keeps cairo from joining one circle to the next with a
      // straight line.
      for (int y = 0; y <= 64; y += 32)
        for (int x = 0; x <= 64; x += 32) cairo_arc(cr, x, y, 7, 0, 2 * M_PI), cairo_new_sub_path(cr);
      cairo_arc(cr, 32 - 16, 32 - 16, 4, 0, 2 * M_PI);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 32 + 16, 32 + 16, 4, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case 3:  // diamonds
      for (int y = 0; y <= 64; y += 32)
        for (int x = 0; x <= 64; x += 32) {
          cairo_move_to(cr, x, y - 12);
          cairo_line_to(cr, x + 12, y);
          cairo_line_to(cr, x, y + 12);
          cairo_line_to(cr, x - 12, y);
          cairo_close_path(cr);
        }
      cairo_fill(cr);
      break;
    case 4:  // grid
      cairo_set_line_width(cr, 3);
      // The lines at 0 and 64 lie on the tile's edges, so each shows half its width here and half
      // in the next tile.
      for (int k = 0; k <= 64; k += 16) {
        cairo_move_to(cr, k, 0);
        cairo_line_to(cr, k, 64);
        cairo_move_to(cr, 0, k);
        cairo_line_to(cr, 64, k);
      }
      cairo_stroke(cr);
      break;
    case 5:  // waves
      cairo_set_line_width(cr, 4);
      // Drawn a period beyond each edge, so the strokes meet across tiles.
      for (int y = 8; y < 64; y += 16) {
        cairo_move_to(cr, -64, y);
        for (int x = -64; x < 128; x += 64) {
          // Each period is a crest and a trough of 32 pixels. The curve reaches three quarters of
          // the way to its doubled control point, so 6 of the 8 pixels.
          cairo_curve_to(cr, x + 16, y - 8, x + 16, y - 8, x + 32, y);
          cairo_curve_to(cr, x + 48, y + 8, x + 48, y + 8, x + 64, y);
        }
      }
      cairo_stroke(cr);
      break;
    case 6:  // rings
      cairo_set_line_width(cr, 4);
      // The radii are 6, 14, 22 and 30; with half the pen added the outermost ring just reaches
      // the edge at 32.
      for (double r = 6; r <= 30; r += 8) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 32, 32, r, 0, 2 * M_PI);
      }
      cairo_stroke(cr);
      break;
    default:  // bricks
      cairo_set_line_width(cr, 3);
      for (int y = 0; y <= 64; y += 16) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, 64, y);
      }
      // Upright joints stand at 0 and 32 in even rows and at 16 and 48 in odd ones, half a brick
      // apart.
      for (int row = 0; row < 4; ++row)
        for (int x = (row % 2) * 16; x < 64; x += 32) {
          cairo_move_to(cr, x, row * 16);
          cairo_line_to(cr, x, row * 16 + 16);
        }
      cairo_stroke(cr);
      break;
  }
}

void DrawPlayIcon(cairo_t* cr) {
  cairo_set_source_rgb(cr, 136 / 255.0, 152 / 255.0, 255 / 255.0);
  cairo_set_line_width(cr, 2);
  // Radius and half the pen come to 14.5, which leaves half a pixel inside the 30 x 30 picture.
  cairo_arc(cr, 15, 15, 13.5, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, 11.5, 8.5);
  cairo_line_to(cr, 22, 15);
  cairo_line_to(cr, 11.5, 21.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawPlayOverlay(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, 18, 10);
  cairo_line_to(cr, 54, 32);
  cairo_line_to(cr, 18, 54);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

bool RegisterTitleResources() {
  bool ok = true;
  for (int32_t i = 0; i < kPatternTileCount; ++i) {
    // Tile 10 takes colour pair 1 and design 2; the last tile, 56, is the only one with pair 7 and
    // has design 0.
    const LRgb* palette = kPalettes[i / 8];
    // The call stands before "&& ok", so a failure does not stop the remaining pictures from being
    // added. The lambda refers to the loop's own variables and must run before the call returns.
    ok = AddDrawnPicture(kFirstPatternTileResource + i, 64, 64,
                        [&](cairo_t* cr) { DrawTile(cr, i % 8, palette[0], palette[1]); }) &&
         ok;
  }
  ok = AddDrawnPicture(kStockTilePlayIconResource, 30, 30, DrawPlayIcon) && ok;
  ok = AddDrawnPicture(kStockTilePlayOverlayResource, 64, 64, DrawPlayOverlay) && ok;
  return ok;
}
