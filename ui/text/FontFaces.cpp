/*
 * Turns the platform's font data into scaled metrics, trait bytes and a face list, with fixed
 * answers where a face gives none. The list owns its nodes: AddUniqueFontName allocates at the
 * head and Clear frees them. ListFontFamilies clears first, then adds names in descending order so
 * the smallest ends up at the head.
 */
#include "ui/text/FontFaces.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"

LFaceNameList::~LFaceNameList() { Clear(); }

void LFaceNameList::Clear() {
  while (head) {
    Node* next = head->next;
    delete head;
    head = next;
  }
  // The cursor points into the freed nodes, so it must go with them.
  cursor = nullptr;
}

namespace {

// Cell ascent and descent per em of the face, or of the dialog face.
bool PerEm(const LFontDescription& font, double* ascent, double* descent) {
  // Style bit 0 is bold and bit 1 italic; other bits do not affect the metrics.
  bool bold = font.style & 1, italic = font.style & 2;
  if (font.face && *font.face && PlatformFaceWinMetrics(font.face, bold, italic, ascent, descent)) return true;
  return PlatformFaceWinMetrics(u"MS Shell Dlg 2", bold, italic, ascent, descent);
}

}  // namespace

float GetFontAscent(const LFontDescription& font) {
  double a, d;
  return PerEm(font, &a, &d) && a > 0 ? static_cast<float>(a * font.size) : 0.8f * font.size;
}

float GetFontDescent(const LFontDescription& font) {
  double a, d;
  // Tests the ascent, as GetFontAscent does, so both values fall back together: size 20 without
  // metrics gives 16 and 4.
  return PerEm(font, &a, &d) && a > 0 ? static_cast<float>(d * font.size) : 0.2f * font.size;
}

const char16_t* GetFontFallbackName(const char16_t* face) {
  static const struct {
    const char16_t* face;
    const char16_t* fallback;
  } table[] = {
      {u"Bahnschrift Light Condensed", u"Avenir Next Condensed"},
      {u"Calibri", u"Arial"},
      {u"Cambria", u"Georgia"},
      {u"Gabriola", u"Apple Chancery"},
      {u"Georgia", u"Verdana"},
      {u"Ink Free", u"Noteworthy"},
      {u"Segoe Print", u"Bradley Hand"},
      {u"Segoe Script", u"Bradley Hand"},
      {u"Segoe UI Black", u"Arial Black"},
      {u"Segoe UI Semibold", u"Helvetica, Arial"},
  };
  if (!face) return u"";
  for (const auto& row : table)
    if (std::u16string(face) == row.face) return row.fallback;
  return u"";
}

void AddUniqueFontName(LFaceNameList* list, const char16_t* face) {
  if (!list || !face) return;
  // Cut to 259 units so the zeroed 260-unit array keeps its terminator; the cut name is also the
  // one compared.
  std::u16string name = std::u16string(face).substr(0, 259);
  for (LFaceNameList::Node* n = list->head; n; n = n->next)
    if (name == n->name) return;
  auto* node = new LFaceNameList::Node;
  std::copy(name.begin(), name.end(), node->name);
  node->next = list->head;
  list->head = node;
}

void ListFontFamilies(LFaceNameList* list) {
  if (!list) return;
  list->Clear();
  std::vector<std::u16string> faces;
  for (const std::u16string& f : PlatformListFontFamilies())
    if (!f.empty() && f[0] != u'@' && f[0] != u'.') faces.push_back(f);
  // Prepending builds the list back to front.
  std::sort(faces.rbegin(), faces.rend());
  for (const std::u16string& f : faces) AddUniqueFontName(list, f.c_str());
  list->cursor = list->head;
}

void GetFontFaceTraits(uint8_t traits[4], const char16_t* face) {
  std::fill(traits, traits + 4, 0);
  if (!face) return;
  std::u16string name = std::u16string(face).substr(0, 31);
  LFaceFacts facts = PlatformFaceFacts(name.c_str());
  // An unknown face leaves all four bytes zero.
  if (!facts.exists) return;
  traits[0] = facts.hasBold;
  traits[1] = facts.hasItalic;
  traits[2] = facts.hasSymbol;
  traits[3] = facts.monospace ? FF_MODERN : facts.serif ? FF_ROMAN : FF_SWISS;
}
