// Fonts as GDI font handles: made from a font record, edited in place
// (face, height, bold, italic), and the face that shows characters a font
// lacks.
#pragma once

#include <cstdint>

#include "base/editing/FontSpec.h"
#include "platform/gdi/Gdi.h"

// Replaces *font (the old one deleted): 11 pixels, or the size rounded
// half away from zero for pixel units; weight 700 for bold; italic,
// underline and strikeout from the style bits; the spec's face.
void CreateFontFromSpec(PlatformGdiObject* font, const LFontSpec& spec);
// Each replaces *font by an edited copy unless it already has the value
// (faces compare case-sensitively on their first 31 characters).
void SetFontFace(PlatformGdiObject* font, const char16_t* face);
void SetFontHeight(PlatformGdiObject* font, int32_t height);
void SetFontBold(PlatformGdiObject* font);
void SetFontItalic(PlatformGdiObject* font);
// True when the DC's font has no glyph for a character of the text.
bool HasMissingGlyphs(PlatformDc dc, const char16_t* text, int32_t length);
// A new font like the given one whose face shows the run (its leading
// characters up to the space skipped); 0 when the font cannot be read.
// The caller deletes it.
PlatformGdiObject FindFallbackFont(PlatformDc dc, const char16_t* text, int32_t length, PlatformGdiObject font);
