/*
 * Fills two kinds of owner-drawn combo boxes, font faces and colour schemes, and paints their
 * rows. A WM_DRAWITEM handler registered under the combo's id reads the row's text back from the
 * control, picks colours by theme and state and paints through DrawRow. The item data ties a row
 * to what its text cannot tell: 1 for a symbol face, or the scheme value under which its colour
 * strip is stored. A scheme added after Attach shows in the list once Fill runs again.
 */
#include "ui/control/FontSchemeCombos.h"

#include "base/editing/FontSpec.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/controls/StandardControls.h"
#include "ui/draw/DrawContext.h"
#include "ui/text/FontFaces.h"
#include "ui/window/ControlLists.h"
#include "ui/window/StandardControlCreation.h"
#include "ui/window/WindowBase.h"

namespace {

// The system colours of the light look (COLORREF).
constexpr uint32_t kWindow = 0xFFFFFF;
constexpr uint32_t kWindowText = 0x000000;
constexpr uint32_t kHighlight = 0xD77800;
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kGrayText = 0x6D6D6D;
constexpr uint32_t kComboSetItemData = 0x0151;  // CB_SETITEMDATA

void SetComboItemData(LWindowBase* window, int32_t id, int32_t index, int64_t data) {
  if (!window || !window->hwnd) return;
  if (PlatformWindow combo = PlatformGetDlgItem(window->hwnd, id))
    PlatformSendMessage(combo, kComboSetItemData, static_cast<uint64_t>(index), data);
}

std::u16string ItemText(PlatformWindow combo, uint32_t item) {
  // CB_GETLBTEXT is given no buffer size, so an item may have at most 259 characters;
  // LColorSchemeItem cuts its names to that.
  char16_t text[260] = {};
  if (combo) PlatformSendMessage(combo, CB_GETLBTEXT, item, reinterpret_cast<int64_t>(text));
  text[259] = 0;
  return text;
}

// Draws one row: the background, then the text in the face and pixel
// height given, vertically centred at x.
void DrawRow(const LDrawItemStruct& item, uint32_t text, uint32_t background, const std::u16string& label,
             const char16_t* face, float pixels, int32_t x) {
  LDrawContext context;
  context.Attach(item.dc, item.rcItem);
  context.EnableGdiplus();
  const LRect& r = item.rcItem;
  context.FillRectInt(background, r.left, r.top, r.Width(), r.Height());
  LFontSpec spec;
  for (int i = 0; face && face[i] && i < 259; ++i) spec.faceName[i] = face[i];
  spec.size = pixels;
  spec.sizeUnit = kFontUnitPixel;
  context.SetFontSpec(spec);
  context.DrawTextInColour(text, label.c_str(), static_cast<float>(r.left + x),
                           static_cast<float>(r.top) + (static_cast<float>(r.Height()) - pixels) / 2);
  context.ReleaseGdiplus();
}

int32_t RowTextX() { return 2 + 2; }  // a quarter of the dialog base width, plus 2

int64_t DrawFontComboItem(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto* item = reinterpret_cast<const LDrawItemStruct*>(args->lparam);
  // An item id of 0xFFFFFFFF is -1, which Windows sends for a combo with no item to draw, so there
  // is no text to fetch.
  if (!item || static_cast<uint64_t>(item->ctlId) != data->key || item->itemId == 0xFFFFFFFFu) return 0;
  uint32_t text = 0, background = 0;
  FontComboRowColours(window->darkTheme != 0, (item->itemState & ODS_SELECTED) != 0,
                      (item->itemState & ODS_DISABLED) != 0, &text, &background);
  PlatformWindow combo = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(item->ctlId));
  const std::u16string face = ItemText(combo, item->itemId);
  const float height = static_cast<float>(item->rcItem.Height());
  // In a 20 pixel row a face drawn in itself gets 16 pixel text, the closed field and symbol faces
  // 12. The closed field is tested first, so it looks the same for symbol and ordinary faces.
  if (item->itemState & ODS_COMBOBOXEDIT)
    DrawRow(*item, text, background, face, u"", height * 0.6f, RowTextX());
  else if (item->itemData == 1)  // a symbol face: its name readable, then a sample
    DrawRow(*item, text, background, face, u"Arial", height * 0.6f, RowTextX());
  else
    DrawRow(*item, text, background, face, face.c_str(), height * 0.8f, RowTextX());
  return 1;
}

int64_t DrawColorSchemeItem(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto* item = reinterpret_cast<const LDrawItemStruct*>(args->lparam);
  auto* combo = reinterpret_cast<LColorSchemeCombo*>(data->value);
  if (!item || !combo || static_cast<uint64_t>(item->ctlId) != data->key || item->itemId == 0xFFFFFFFFu) return 0;
  if (item->itemState & ODS_COMBOBOXEDIT) return 1;
  uint32_t text = 0, background = 0;
  ColorSchemeRowColours(window->darkTheme != 0, (item->itemState & ODS_SELECTED) != 0, &text, &background);
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(item->ctlId));
  DrawRow(*item, text, background, ItemText(list, item->itemId), u"", 12, RowTextX());
  if (const LBitmap* strip = combo->StripOf(static_cast<int32_t>(item->itemData))) {
    LDrawContext context;
    context.Attach(item->dc, item->rcItem);
    const LRect& r = item->rcItem;
    // Room for a full six-colour strip, 67 pixels, is kept at the right edge, so shorter strips
    // start at the same x and line up on the left.
    context.BlitBitmap(strip->bitmap(), r.right - RowTextX() - (11 * 6 + 1), (r.top + r.bottom - 6) / 2);
  }
  return 1;
}

}  // namespace

void SetupFontComboBox(LFontComboFaces* faces, int32_t comboId, LWindowBase* window) {
  window->AddMessageHandler(WM_DRAWITEM, &DrawFontComboItem, static_cast<uint64_t>(comboId), 0, 0);
  FillFontComboBox(faces, window, comboId);
}

void ListFontComboFaces(LFontComboFaces* out) {
  // Both lists are built together: symbol[i] belongs to faces[i], and families without a name
  // enter neither.
  out->faces.clear();
  out->symbol.clear();
  LFaceNameList list;
  ListFontFamilies(&list);
  for (LFaceNameList::Node* n = list.head; n; n = n->next) {
    if (!n->name[0]) continue;
    uint8_t traits[4] = {};
    GetFontFaceTraits(traits, n->name);
    out->faces.emplace_back(n->name);
    out->symbol.push_back(traits[2] != 0);
  }
}

void FillFontComboBox(LFontComboFaces* faces, LWindowBase* window, int32_t comboId) {
  ClearComboBoxItems(window, comboId);
  ListFontComboFaces(faces);
  for (size_t i = 0; i < faces->faces.size(); ++i) {
    const int32_t index = AddComboBoxString(window, comboId, faces->faces[i].c_str());
    // The returned index is used instead of i because a sorted combo may insert the string
    // elsewhere; a row with a negative index gets no data.
    if (index >= 0) SetComboItemData(window, comboId, index, faces->symbol[i] ? 1 : 0);
  }
}

void FontComboRowColours(bool dark, bool selected, bool disabled, uint32_t* text, uint32_t* background) {
  // The dark theme ignores both flags. In the light one disabled wins over selected for the text,
  // while the background still shows the highlight.
  if (dark) {
    *text = 0xFFFFFF;
    *background = 0x303030;
    return;
  }
  *text = disabled ? kGrayText : selected ? kHighlightText : kWindowText;
  *background = selected ? kHighlight : kWindow;
}

void ColorSchemeRowColours(bool dark, bool selected, uint32_t* text, uint32_t* background) {
  if (dark) {
    *text = selected ? 0xFFFFFF : 0xCDCDCD;
    *background = selected ? 0x404040 : 0x303030;
    return;
  }
  *text = selected ? kHighlightText : kWindowText;
  *background = selected ? kHighlight : kWindow;
}

bool BuildColorSchemeStrip(const uint32_t* colours, int32_t count, LImageBuffer* strip) {
  const int32_t n = count < 6 ? count : 6;
  if (n <= 0 || !colours) return false;
  // Each colour takes 10 pixels plus a black line, and one more line closes the strip: 3 colours
  // give 34 by 8. Colours past the sixth are dropped.
  const int32_t w = 11 * n + 1, h = 8;
  strip->Allocate(LImageFormat(kPixelBgra32, w, h));
  uint8_t* bits = strip->GetBits();
  if (!bits) return false;
  const uint64_t stride = strip->Strides().s0;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + stride * static_cast<uint64_t>(y));
    for (int32_t x = 0; x < w; ++x) row[x] = 0xFF000000u;
  }
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t c = colours[j];  // COLORREF to BGRA
    // Swaps red and blue and makes the pixel opaque: 0xD77800 becomes 0xFF0078D7.
    const uint32_t pixel = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    for (int32_t y = 1; y < 7; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + stride * static_cast<uint64_t>(y));
      // Colour 1 covers x 12 to 21, so columns 11 and 22 keep the black laid down first.
      for (int32_t x = 11 * j + 1; x < 11 * j + 11; ++x) row[x] = pixel;
    }
  }
  return true;
}

LColorSchemeItem::LColorSchemeItem(const char16_t* text, int32_t value, const uint32_t* list, int32_t count)
    : name(text ? std::u16string(text).substr(0, 259) : std::u16string()), value(value) {
  for (int32_t i = 0; list && i < count; ++i) colours.push_back(list[i]);
}

int32_t LColorSchemeCombo::Attach(int32_t id) {
  comboId = id;
  if (owner) {
    CreateComboBoxControl(owner, id);
    // The handler gets a plain pointer to this object, so the object has to outlive the draw
    // messages of its owner window.
    owner->AddMessageHandler(WM_DRAWITEM, &DrawColorSchemeItem, static_cast<uint64_t>(id),
                             reinterpret_cast<uint64_t>(this), 0);
  }
  Fill();
  return 1;
}

void LColorSchemeCombo::Fill() {
  // Items may be added before there is a control; Attach fills the list with them later.
  if (comboId < 0 || !owner) return;
  ClearComboBoxItems(owner, comboId);
  for (const LColorSchemeItem& item : items) {
    const int32_t index = AddComboBoxString(owner, comboId, item.name.c_str());
    if (index >= 0) SetComboItemData(owner, comboId, index, item.value);
  }
}

void LColorSchemeCombo::AddItem(const LColorSchemeItem& item) {
  // The item is kept even when no strip can be made. Strips are keyed by value, so a second item
  // with the same value replaces the first one's strip, for both rows.
  items.push_back(item);
  LImageBuffer strip;
  if (!BuildColorSchemeStrip(item.colours.data(), static_cast<int32_t>(item.colours.size()), &strip)) return;
  auto bitmap = std::make_unique<LBitmap>();
  if (bitmap->CreateFromImageBuffer(strip)) strips[item.value] = std::move(bitmap);
}

// The map keeps ownership; the pointer ends when AddItem replaces the strip of the same value.
// Null means the row is drawn without a strip.
const LBitmap* LColorSchemeCombo::StripOf(int32_t value) const {
  auto found = strips.find(value);
  return found == strips.end() ? nullptr : found->second.get();
}
