#include "platform/gdi/GdiBatches.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/PangoText.h"

bool PlatformPolyTextOut(PlatformDc handle, const LPolyText* texts, int32_t count) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* font = dc ? GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont) : nullptr;
  cairo_t* cr = font ? GdiContext(dc) : nullptr;
  if (!cr || (count > 0 && !texts)) return false;
  if (count <= 0) return true;
  // One layout for the whole batch: only its text changes from entry to
  // entry, so the font is resolved once.
  PangoLayout* layout = pango_layout_new(GdiPangoContext());
  pango_layout_set_font_description(layout, font->description);
  pango_layout_set_single_paragraph_mode(layout, true);
  const uint32_t align = dc->state.textAlign;
  const int32_t height = font->facts.ascent + font->facts.descent;
  cairo_save(cr);
  GdiSetSource(cr, dc->state.textColor);
  for (int32_t i = 0; i < count; ++i) {
    const LPolyText& t = texts[i];
    if (!t.text || t.count == 0) continue;
    const std::string utf8 = GdiUtf8(t.text, static_cast<int32_t>(t.count));
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    double px = t.x, py = t.y;
    if ((align & TA_CENTER) == TA_CENTER || (align & TA_RIGHT)) {
      PangoRectangle logical;
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      px -= (align & TA_CENTER) == TA_CENTER ? logical.width / 2 : logical.width;
    }
    if ((align & TA_BASELINE) == TA_BASELINE) {
      py -= pango_layout_get_baseline(layout) / PANGO_SCALE;
    } else if (align & TA_BOTTOM) {
      py -= height;
    }
    cairo_move_to(cr, px, py);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);
  }
  cairo_restore(cr);
  g_object_unref(layout);
  return true;
}

bool PlatformPolyDraw(PlatformDc handle, const LPoint* points, const uint8_t* types, int32_t count) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* pen = dc ? GdiGet<LGdiPenRecord>(dc->state.pen, kGdiObjectPen) : nullptr;
  if (!pen || (count > 0 && (!points || !types))) return false;
  if (count <= 0) return true;
  dc->state.position = points[count - 1];
  if (pen->pen.style == PS_NULL) return true;
  cairo_t* cr = GdiContext(dc);
  if (!cr) return false;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Thin pens end before their last pixel, as GDI's do; butt ends and
  // mitred joins also keep cairo on its fast path for straight segments.
  const bool thin = pen->pen.width <= 1;
  cairo_set_line_width(cr, thin ? 1.0 : pen->pen.width);
  cairo_set_line_cap(cr, thin ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, thin ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
  GdiSetSource(cr, pen->pen.color);
  if (thin) {
    // Straight thin segments are boxes a pixel wide: filled all at once they
    // stay on cairo's box path, which is far quicker than stroking them.
    bool others = false;
    for (int32_t i = 1; i < count; ++i) {
      if ((types[i] & PT_MOVETO) == PT_MOVETO) continue;
      const LPoint a = points[i - 1], b = points[i];
      if (a.x == b.x) {
        cairo_rectangle(cr, a.x, std::min(a.y, b.y), 1, std::abs(b.y - a.y));
      } else if (a.y == b.y) {
        cairo_rectangle(cr, std::min(a.x, b.x), a.y, std::abs(b.x - a.x), 1);
      } else {
        others = true;
      }
    }
    cairo_fill(cr);
    if (!others) {
      cairo_restore(cr);
      return true;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    if (thin && i > 0 && (types[i] & PT_MOVETO) != PT_MOVETO &&
        (points[i - 1].x == points[i].x || points[i - 1].y == points[i].y)) {
      cairo_move_to(cr, points[i].x + 0.5, points[i].y + 0.5);
      continue;
    }
    const double x = points[i].x + 0.5, y = points[i].y + 0.5;
    if ((types[i] & PT_MOVETO) == PT_MOVETO || !cairo_has_current_point(cr)) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
      if (types[i] & PT_CLOSEFIGURE) cairo_close_path(cr);
    }
  }
  // One stroke for the whole batch.
  cairo_stroke(cr);
  cairo_restore(cr);
  return true;
}
