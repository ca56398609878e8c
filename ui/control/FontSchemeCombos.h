// Choosers that show what they offer: the font combo box whose rows show
// each face in itself (symbol faces by name in Arial and then a sample),
// and the colour-scheme combo box whose rows show a strip of up to six
// colour swatches beside the name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/ImageBuffer.h"
#include "ui/draw/InterfaceBitmap.h"

class LWindowBase;
class LWindow;

// The faces of a font combo box, sorted, and which of them are symbol
// faces.
struct LFontComboFaces {
  std::vector<std::u16string> faces;
  std::vector<bool> symbol;
};

// Every installed face (vertical and hidden faces left out), in ordinal
// order, each marked as a symbol face or not.
void ListFontComboFaces(LFontComboFaces* out);
// Empties the combo box and adds the faces, item data 1 for a symbol face.
void FillFontComboBox(LFontComboFaces* faces, LWindowBase* window, int32_t comboId);

// Appends the WM_DRAWITEM node that draws the combo's rows, then fills it.
void SetupFontComboBox(LFontComboFaces* faces, int32_t comboId, LWindowBase* window);

// Row colours (COLORREF) of the font combo: in the dark theme white on
// 0x303030 whatever the state, so a selected row is not highlighted.
void FontComboRowColours(bool dark, bool selected, bool disabled, uint32_t* text, uint32_t* background);
// Row colours of the colour-scheme combo: dark selected rows on 0x404040.
void ColorSchemeRowColours(bool dark, bool selected, uint32_t* text, uint32_t* background);

// The swatch strip of a scheme: min(count, 6) swatches of 10 x 6 pixels,
// one pixel apart, on black: (11 n + 1) x 8, BGRA. False without colours.
bool BuildColorSchemeStrip(const uint32_t* colours, int32_t count, LImageBuffer* strip);

struct LColorSchemeItem {
  LColorSchemeItem(const char16_t* name, int32_t value, const uint32_t* colours, int32_t count);
  std::u16string name;  // at most 259 characters
  int32_t value;
  std::vector<uint32_t> colours;  // COLORREF
};

class LColorSchemeCombo {
 public:
  explicit LColorSchemeCombo(LWindow* owner) : owner(owner) {}
  // Binds to the owner's combo box; 1.
  int32_t Attach(int32_t comboId);
  // Refills the bound combo box with the items in order.
  void Fill();
  // Appends the item and makes its strip bitmap (none without colours).
  void AddItem(const LColorSchemeItem& item);
  // The strip of an item value, or null.
  const LBitmap* StripOf(int32_t value) const;

  LWindow* owner;
  int32_t comboId = -1;
  std::vector<LColorSchemeItem> items;
  std::map<int32_t, std::unique_ptr<LBitmap>> strips;
};
