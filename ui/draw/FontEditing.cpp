/*
 * Makes and edits GDI fonts, which cannot be changed once they exist: an edit reads the font's
 * record, alters one field and creates a new font from it. The new handle is then swapped into the
 * caller's variable, so any copy of the old handle kept elsewhere is stale after an edit.
 */
#include "ui/draw/FontEditing.h"

#include <string>

#include "base/text/NumberText.h"
#include "platform/gdi/Fonts.h"

namespace {

// Copies up to 31 characters and fills the rest with zeros, so the name is always terminated; a
// null face gives an empty name.
void CopyFace(char16_t (&target)[32], const char16_t* face) {
  int i = 0;
  for (; face && i < 31 && face[i]; ++i) target[i] = face[i];
  for (; i < 32; ++i) target[i] = 0;
}

void Replace(PlatformGdiObject* font, const LLogFont& edited) {
  // The new font is made before the old one is deleted, so a failed creation leaves the caller's
  // font usable.
  PlatformGdiObject made = PlatformCreateFontIndirect(edited);
  if (!made) return;
  PlatformDeleteObject(*font);
  *font = made;
}

}  // namespace

void CreateFontFromSpec(PlatformGdiObject* font, const LFontSpec& spec) {
  if (!font) return;
  LLogFont f;
  // A negative height asks GDI for the character height, without internal leading: 12.4 pixels
  // become -12.
  f.height = spec.sizeUnit == kFontUnitPixel ? -static_cast<int32_t>(RoundFloat(spec.size)) : -11;
  f.weight = (spec.style & 1) ? FW_BOLD : FW_NORMAL;
  f.italic = (spec.style & 2) ? 1 : 0;
  f.underline = (spec.style & 4) ? 1 : 0;
  f.strikeOut = (spec.style & 8) ? 1 : 0;
  f.charSet = DEFAULT_CHARSET;
  f.pitchAndFamily = FF_SWISS;
  CopyFace(f.faceName, spec.faceName);
  if (*font) PlatformDeleteObject(*font);
  *font = PlatformCreateFontIndirect(f);
}

void SetFontFace(PlatformGdiObject* font, const char16_t* face) {
  LLogFont f;
  if (!font || !PlatformGetLogFont(*font, &f)) return;
  char16_t wanted[32];
  CopyFace(wanted, face);
  // Both names are cut to 31 characters by now; otherwise a longer name would never match and
  // would rebuild the font on each call.
  if (std::u16string(f.faceName) == std::u16string(wanted)) return;
  CopyFace(f.faceName, wanted);
  Replace(font, f);
}

void SetFontHeight(PlatformGdiObject* font, int32_t height) {
  LLogFont f;
  if (!font || !PlatformGetLogFont(*font, &f) || f.height == height) return;
  f.height = height;
  Replace(font, f);
}

void SetFontBold(PlatformGdiObject* font) {
  LLogFont f;
  if (!font || !PlatformGetLogFont(*font, &f) || f.weight == FW_BOLD) return;
  f.weight = FW_BOLD;
  Replace(font, f);
}

void SetFontItalic(PlatformGdiObject* font) {
  LLogFont f;
  if (!font || !PlatformGetLogFont(*font, &f) || f.italic == 1) return;
  f.italic = 1;
  Replace(font, f);
}

bool HasMissingGlyphs(PlatformDc dc, const char16_t* text, int32_t length) {
  return text && PlatformHasMissingGlyphs(dc, text, length);
}

PlatformGdiObject FindFallbackFont(PlatformDc dc, const char16_t* text, int32_t length, PlatformGdiObject font) {
  LLogFont f;
  if (!PlatformGetLogFont(font, &f)) return 0;
  int32_t skip = 0;
  while (text && skip < length && text[skip] != 0 && text[skip] <= 32) ++skip;
  char16_t face[32] = {};
  PlatformGetTextFace(dc, face, 32);
  // fontconfig picks the face for the run's characters, the DC's face first.
  std::u16string chosen = PlatformFallbackFace(face[0] ? face : f.faceName, text ? text + skip : u"", length - skip);
  // With no face chosen, the DC's own face is kept.
  CopyFace(f.faceName, chosen.empty() ? face : chosen.c_str());
  return PlatformCreateFontIndirect(f);
}
