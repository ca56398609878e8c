// Inside the GDI layer: the object records behind the handles and the
// device context's state, shared by the object, raster and text code.
#pragma once

#include <cairo.h>
#include <pixman.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/PangoText.h"

struct LGdiRecord {
  virtual ~LGdiRecord() = default;
  int32_t type = 0;
  int32_t selectedCount = 0;  // DCs it is selected into
  bool stock = false;
};

struct LGdiBitmapRecord : LGdiRecord {
  cairo_surface_t* surface = nullptr;  // ARGB32, premultiplied
  int32_t width = 0;
  int32_t height = 0;
  bool dib = false;
  ~LGdiBitmapRecord() override {
    if (surface) cairo_surface_destroy(surface);
  }
};

struct LGdiBrushRecord : LGdiRecord {
  bool null = false;
  bool dcBrush = false;               // the DC's own brush colour
  uint32_t color = 0;
  cairo_surface_t* pattern = nullptr;  // pattern brushes: a copy of the bitmap
  ~LGdiBrushRecord() override {
    if (pattern) cairo_surface_destroy(pattern);
  }
};

struct LGdiPenRecord : LGdiRecord {
  LLogPen pen;
};

struct LGdiFontRecord : LGdiRecord {
  LLogFont logFont;
  PangoFontDescription* description = nullptr;
  LGdiFontFacts facts;
  ~LGdiFontRecord() override {
    if (description) pango_font_description_free(description);
  }
};

struct LGdiRegionRecord : LGdiRecord {
  pixman_region32_t region;
  LGdiRegionRecord() { pixman_region32_init(&region); }
  ~LGdiRegionRecord() override { pixman_region32_fini(&region); }
};

struct LGdiIconRecord : LGdiRecord {
  cairo_surface_t* surface = nullptr;
  ~LGdiIconRecord() override {
    if (surface) cairo_surface_destroy(surface);
  }
};

struct LGdiDcState {
  PlatformGdiObject bitmap = 0, brush = 0, pen = 0, font = 0;
  uint32_t textColor = 0;
  uint32_t bkColor = 0xFFFFFF;
  uint32_t dcBrushColor = 0xFFFFFF;
  int32_t bkMode = OPAQUE;
  int32_t stretchMode = 1;
  uint32_t textAlign = 0;
  LPoint brushOrg;
  LPoint viewport;
  // Window and viewport extents: kept for the callers that read them back;
  // in the text mapping mode (the only one) they do not scale drawing.
  LSize windowExt{1, 1};
  LSize viewportExt{1, 1};
  LPoint position;
  bool hasUserClip = false;
  std::vector<LRect> userClip;  // device coordinates, disjoint
};

struct LGdiDcRecord : LGdiRecord {
  cairo_surface_t* surface = nullptr;  // referenced
  int32_t ox = 0, oy = 0;              // device position of the logical origin before the viewport
  bool hasBaseClip = false;
  std::vector<LRect> baseClip;         // device coordinates (the paint clip of a window DC)
  bool memory = false;
  LGdiDcState state;
  std::vector<LGdiDcState> saved;
  cairo_t* cr = nullptr;               // clip and origin of the state, rebuilt when they change
  bool crDirty = true;
  std::vector<LRect> clip;             // the effective clip, device coordinates
  ~LGdiDcRecord() override;
};

// Looks a handle up (null for a bad handle or another kind; kind 0 any).
LGdiRecord* GdiLookup(PlatformGdiObject handle, int32_t kind);
template <typename T>
T* GdiGet(PlatformGdiObject handle, int32_t kind) {
  return static_cast<T*>(GdiLookup(handle, kind));
}
inline LGdiDcRecord* GdiDc(PlatformDc dc) { return GdiGet<LGdiDcRecord>(dc, kGdiObjectDc); }

// The DC's cairo context with its clip and origin; the effective clip.
cairo_t* GdiContext(LGdiDcRecord* dc);
const std::vector<LRect>& GdiClip(LGdiDcRecord* dc);
// Device coordinates of a logical point.
inline int32_t GdiDeviceX(const LGdiDcRecord* dc, int32_t x) { return x + dc->ox + dc->state.viewport.x; }
inline int32_t GdiDeviceY(const LGdiDcRecord* dc, int32_t y) { return y + dc->oy + dc->state.viewport.y; }

// Direct pixel access to the DC's surface: call Begin before reading or
// writing and End with the device rectangle written.
uint8_t* GdiPixelsBegin(LGdiDcRecord* dc, int64_t* stride, int32_t* width, int32_t* height);
void GdiPixelsEnd(LGdiDcRecord* dc, const LRect& written);

// The brush's colour for this DC (the DC brush reads the DC's colour).
bool GdiSolidColor(LGdiDcRecord* dc, const LGdiBrushRecord* brush, uint32_t* color);
// Opaque premultiplied pixel of a COLORREF.
inline uint32_t GdiPixelOf(uint32_t color) {
  return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}
inline void GdiSetSource(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, (color >> 8 & 0xFF) / 255.0, (color >> 16 & 0xFF) / 255.0);
}

// Intersection of two rectangles; false when empty.
bool GdiIntersect(const LRect& a, const LRect& b, LRect* out);
