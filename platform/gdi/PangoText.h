// Inside the GDI layer: pango contexts over the program's font
// configuration and the fonts made from LOGFONT records. One font map and
// context per thread, since pango's objects are not shared across threads.
#pragma once

#include <pango/pangocairo.h>

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"

// The calling thread's context: 96 dpi, greyscale antialiasing, slight
// hinting, unhinted metrics and glyphs placed on whole pixels.
PangoContext* GdiPangoContext();
// The font options of every backend (the same as the context's).
const cairo_font_options_t* GdiFontOptions();

// A LOGFONT as pango sees it, with the facts GDI derives from the face.
struct LGdiFontFacts {
  double emPixels = 0;     // the em size in pixels
  int32_t ascent = 0;      // from OS/2 usWinAscent, rounded
  int32_t descent = 0;     // from OS/2 usWinDescent, rounded
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
  std::u16string face;     // the family fontconfig chose
};
PangoFontDescription* GdiFontDescription(const LLogFont& font, LGdiFontFacts* facts);

std::string GdiUtf8(const char16_t* text, int32_t length);
