/*
 * Adds column fitting, hidden columns, row colours and an empty-list prompt to list views, and
 * loads and saves a combo box of folders. The added state sits in window properties on the list
 * itself, so the functions need just the dialog and a control id. Two replacement window
 * procedures support it, one guarding hidden columns and one painting the prompt; both forward to
 * the procedure they replaced and remove their properties at WM_DESTROY. Row colours are stored as
 * text in an extra hidden column, which the custom-draw handler reads back for each painted row.
 */
#include "ui/control/ListViewFunctions.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/system/SettingsAccess.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/ControlLists.h"
#include "ui/window/WindowBase.h"

namespace {

// A bit mask on the list: bit n set means column n is hidden.
constexpr const char16_t* kHideProp = u"HideCols";
constexpr const char16_t* kOldProc = u"OldWndProc";
// Second place for a replaced procedure, used when OldWndProc is already taken and another
// procedure is in front.
constexpr const char16_t* kHiddenOldProc = u"HiddenOldWndProc";
constexpr const char16_t* kTotalProp = u"Total";
// Index of the colour column. A missing property reads as 0, so 0 means there is none yet and
// column 0 can't serve as one.
constexpr const char16_t* kColorColProp = u"ColorCol";
constexpr const char16_t* kVstSection = u"VSTFolders";

std::u16string Widen(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Setting names count from 1, so column 0 is "Col1"; the width properties below count from 0, so
// the same column is "cw0".
std::u16string WidthName(int32_t column) {
  char name[16];
  std::snprintf(name, sizeof name, "Col%d", column + 1);
  return Widen(name);
}

std::u16string HiddenWidthName(int32_t column) {
  char name[16];
  std::snprintf(name, sizeof name, "cw%d", column);
  return Widen(name);
}

int64_t HiddenColumnsWndProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);

// Picks the procedure to forward to. The check against HiddenColumnsWndProc itself prevents a call
// that would recurse without end.
PlatformWindowProc HiddenPrevious(PlatformWindow w) {
  const int64_t hidden = PlatformGetProp(w, kHiddenOldProc);
  if (hidden && hidden != reinterpret_cast<int64_t>(&HiddenColumnsWndProc))
    return reinterpret_cast<PlatformWindowProc>(hidden);
  return reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldProc));
}

int64_t HiddenColumnsWndProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Read before the WM_DESTROY branch removes the properties, so that message can still be
  // forwarded.
  PlatformWindowProc previous = HiddenPrevious(w);
  if (message == WM_NOTIFY && lparam) {
    const auto* header = reinterpret_cast<const LNotifyHeaderItem*>(lparam);
    if (header->header.code == HDN_BEGINTRACKW || header->header.code == HDN_DIVIDERDBLCLICKW) {
      const auto mask = static_cast<uint32_t>(PlatformGetProp(w, kHideProp));
      // A nonzero answer refuses the divider drag, so a hidden column can't be pulled open. With
      // mask 5 (columns 0 and 2), item 2 gives 1 and item 1 gives 0.
      return header->item >= 0 && header->item < kHideableColumns ? (mask >> header->item) & 1 : 0;
    }
  }
  if (message == WM_DESTROY) {
    for (int32_t i = 0; i < kHideableColumns; ++i) PlatformRemoveProp(w, HiddenWidthName(i).c_str());
    PlatformRemoveProp(w, kHideProp);
    PlatformRemoveProp(w, kOldProc);
    PlatformRemoveProp(w, kHiddenOldProc);
    if (previous) PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(previous));
  }
  return previous ? PlatformCallWindowProc(previous, w, message, wparam, lparam) : 0;
}

// Text of 260 units or more is cut to 259 and the terminator.
std::u16string CellText(PlatformWindow list, int32_t item, int32_t column) {
  char16_t buffer[260] = {};
  LListViewItem it;
  it.subItem = column;
  it.text = buffer;
  it.textMax = 260;
  PlatformSendMessage(list, LVM_GETITEMTEXTW, static_cast<uint64_t>(item), reinterpret_cast<int64_t>(&it));
  return buffer;
}

int64_t RowColorsCustomDrawHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* draw = reinterpret_cast<LNotifyListViewCustomDraw*>(args->lparam);
  if (!draw || draw->draw.header.code != NM_CUSTOMDRAW || static_cast<uint16_t>(draw->draw.header.id) != data->key)
    return 0;
  const int64_t answer = PaintListViewRowColors(draw->draw.header.from, draw, static_cast<uint32_t>(data->value));
  // A dialog procedure hands a notification's result back through DWLP_MSGRESULT; the return value
  // just says the message was handled, hence 1 when the answer is 0.
  PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, answer);
  return answer ? answer : 1;
}

constexpr const char16_t* kPromptOldProc = u"OldLVWndProc";
constexpr const char16_t* kPromptBuffer = u"PromptTextBuffer";
constexpr int32_t kPromptTop = 36;  // vertical dialog units

int64_t ListViewPromptWndProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto previous = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kPromptOldProc));
  auto call = [&] { return previous ? PlatformCallWindowProc(previous, w, message, wparam, lparam) : 0; };
  // Questions to the list itself go straight to its own procedure.
  auto ask = [&](uint32_t question) { return previous ? PlatformCallWindowProc(previous, w, question, 0, 0) : 0; };
  auto* prompt = reinterpret_cast<char16_t*>(PlatformGetProp(w, kPromptBuffer));
  if (message == WM_DESTROY) {
    // The list owns the prompt buffer that SetListViewPrompt allocated, and it is freed here with
    // the window.
    delete[] reinterpret_cast<char16_t*>(PlatformRemoveProp(w, kPromptBuffer));
    PlatformRemoveProp(w, kPromptOldProc);
    if (previous) PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(previous));
    return call();
  }
  // Comes before the row count test, so a horizontal scroll repaints with erase whether or not the
  // list has rows.
  if (message == WM_HSCROLL) PlatformInvalidateRect(w, nullptr, true);
  // With rows present the prompt plays no part. Below this line the list is empty, and a change of
  // its size or header widths moves the centred text, so it is repainted.
  if (ask(LVM_GETITEMCOUNT) != 0) return call();
  if (message == WM_SIZE) PlatformInvalidateRect(w, nullptr, false);
  if (message == WM_NOTIFY && lparam) {
    const auto* header = reinterpret_cast<const LNotifyHeader*>(lparam);
    if (header->code == HDN_ITEMCHANGEDW && header->from == static_cast<PlatformWindow>(ask(LVM_GETHEADER)))
      PlatformInvalidateRect(w, nullptr, false);
  }
  if (message != WM_PAINT || !prompt || !prompt[0] || !PlatformIsWindowEnabled(w)) return call();
  // The list paints itself first; drawn earlier, the prompt would be painted over.
  call();
  _cairo* cr = PlatformGetWindowContext(w);
  if (!cr) return 1;
  const PlatformDc dc = PlatformCreateDcOverCairo(cr);
  if (dc) {
    const auto background = static_cast<uint32_t>(ask(LVM_GETBKCOLOR));
    // The background 0x303030 is taken as the dark theme and gets a light text colour.
    PlatformSetTextColor(dc, background == 0x303030 ? 0xCDCDCD : PlatformGetSysColor(COLOR_GRAYTEXT));
    PlatformSetBkColor(dc, background);
    const auto font = static_cast<PlatformGdiObject>(ask(WM_GETFONT));
    if (font) PlatformSelectObject(dc, font);
    LRect r;
    PlatformGetClientRect(w, &r);
    LRect units{0, 0, 0, kPromptTop};
    // The offset is in dialog units of the parent: with a dialog font 16 pixels high, 36 units are
    // 36 * 16 / 8 = 72 pixels.
    PlatformMapDialogRect(PlatformGetParent(w), &units);
    r.top += units.bottom;
    std::u16string text = prompt;
    PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &r, DT_WORDBREAK | DT_CENTER);
    // The DC was made over the cairo context, so it goes before that context is released.
    PlatformDeleteDc(dc);
  }
  PlatformReleaseWindowContext(cr);
  return 1;
}

}  // namespace

void SetListViewPrompt(LWindowBase* window, int32_t id, const char16_t* text) {
  const PlatformWindow list = window ? PlatformGetDlgItem(window->hwnd, id) : 0;
  if (!list) return;
  // Installed once per list. A second installation would store the prompt procedure as its own
  // predecessor, and forwarding would never end.
  if (!PlatformGetProp(list, kPromptOldProc))
    PlatformSetProp(list, kPromptOldProc,
                    PlatformSetWindowLong(list, GWLP_WNDPROC, reinterpret_cast<int64_t>(&ListViewPromptWndProc)));
  auto* buffer = reinterpret_cast<char16_t*>(PlatformGetProp(list, kPromptBuffer));
  if (!buffer) {
    // Handed over to the list through the property; later calls reuse it and replace the text.
    buffer = new char16_t[260]();
    PlatformSetProp(list, kPromptBuffer, reinterpret_cast<int64_t>(buffer));
  }
  std::u16string s = text ? text : u"";
  // Leaves room for the terminator in the 260 units.
  if (s.size() > 259) s.resize(259);
  std::copy(s.begin(), s.end(), buffer);
  buffer[s.size()] = 0;
  PlatformInvalidateRect(list, nullptr, false);
}

// Computes pixel widths without touching the list; hidden columns stay -1. Take unit 6, client
// width 300 and columns of 8, 18 and 8 units, the last two stretching. Two units of padding make
// 10, 20 and 10, in total 240 pixels, with 60 left over. The first gets 60, the second 120 + 40 -
// 1 = 159, the third 60 + 20 - 1 = 79.
std::vector<int32_t> ListColumnPixelWidths(const LListViewColumnSpec* columns, int32_t count, int32_t unit,
                                           int32_t clientWidth, uint32_t hiddenMask, const int32_t* saved) {
  std::vector<int32_t> out(static_cast<size_t>(std::max(count, 0)), -1);
  auto hidden = [&](int32_t i) { return (hiddenMask >> (i % kHideableColumns)) & 1; };
  auto units = [&](int32_t i) { return columns[i].widthUnits ? columns[i].widthUnits + 2 : 0; };
  int64_t total = 0, share = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (hidden(i)) continue;
    total += int64_t{unit} * units(i);
    // A column with a saved width does not stretch, so it takes no part in the sharing.
    if (columns[i].stretch && !(saved && saved[i] >= 0)) share += units(i);
  }
  int64_t leftover = std::max<int64_t>(clientWidth - total, 0);
  for (int32_t i = 0; i < count; ++i) {
    if (hidden(i)) continue;
    // A saved 0 counts as a width; a negative value means nothing was saved.
    if (saved && saved[i] >= 0) {
      out[static_cast<size_t>(i)] = saved[i];
      continue;
    }
    int64_t width = int64_t{unit} * units(i);
    // The share can be 0 when the stretching columns have no width units, and the division must
    // then be skipped.
    if (columns[i].stretch && share > 0) {
      const int64_t part = leftover * units(i) / share;
      width += part - 1;
      // Taking the part off both the leftover and the share lets the last stretching column
      // receive what rounding left behind.
      leftover -= part;
      share -= units(i);
    }
    out[static_cast<size_t>(i)] = static_cast<int32_t>(width);
  }
  return out;
}

void FitListViewColumnsSaved(LWindowBase* window, PlatformWindow list, const LListViewColumnSpec* columns, int32_t count,
                             const char16_t* section) {
  if (!window || !list) return;
  // Four horizontal dialog units are one average character width of the dialog font, the unit the
  // column widths are counted in.
  LRect units{0, 0, 4, 0};
  PlatformMapDialogRect(window->hwnd, &units);
  LRect client{};
  PlatformGetClientRect(list, &client);
  std::vector<int32_t> saved(static_cast<size_t>(std::max(count, 0)), -1);
  if (section)
    for (int32_t i = 0; i < count; ++i) saved[static_cast<size_t>(i)] = ReadSettingInt(section, WidthName(i).c_str(), -1);
  const std::vector<int32_t> widths = ListColumnPixelWidths(
      columns, count, units.right, client.right, static_cast<uint32_t>(PlatformGetProp(list, kHideProp)), saved.data());
  // Columns marked -1 are hidden and keep the width they have.
  for (int32_t i = 0; i < count; ++i)
    if (widths[static_cast<size_t>(i)] >= 0)
      PlatformSendMessage(list, LVM_SETCOLUMNWIDTH, static_cast<uint64_t>(i), widths[static_cast<size_t>(i)]);
}

uint32_t HiddenListViewColumns(PlatformWindow list) { return static_cast<uint32_t>(PlatformGetProp(list, kHideProp)); }

bool ShowListViewColumn(LWindowBase* window, int32_t id, int32_t column, bool show) {
  // A column from 32 on has no bit in the mask: shifting for it would be
  // out of range.
  if (!window || column < 0 || column >= kHideableColumns) return false;
  const PlatformWindow list = PlatformGetDlgItem(window->hwnd, id);
  if (!list) return false;
  const uint32_t old = HiddenListViewColumns(list);
  // With mask 2, hiding column 2 gives 6; showing column 1 after that gives 4.
  const uint32_t mask = show ? old & ~(1u << column) : old | (1u << column);
  // No change counts as success and spares the list the reordering and repaint.
  if (mask == old) return true;
  PlatformSetProp(list, kHideProp, mask);
  const auto self = reinterpret_cast<int64_t>(&HiddenColumnsWndProc);
  // The procedure is installed on hiding alone and stays until WM_DESTROY, even when every column
  // is shown again.
  if (!show) {
    if (!PlatformGetProp(list, kOldProc)) {
      PlatformSetProp(list, kOldProc, PlatformSetWindowLong(list, GWLP_WNDPROC, self));
    } else if (!PlatformGetProp(list, kHiddenOldProc) && PlatformGetWindowLong(list, GWLP_WNDPROC) != self) {
      PlatformSetProp(list, kHiddenOldProc, PlatformSetWindowLong(list, GWLP_WNDPROC, self));
    }
  }
  // Hidden columns first (width 0 at the left edge), then the visible ones.
  std::vector<int32_t> order;
  for (int32_t i = 0; i < kHideableColumns; ++i)
    if (mask >> i & 1) order.push_back(i);
  for (int32_t i = 0; i < kHideableColumns; ++i)
    if (!(mask >> i & 1)) order.push_back(i);
  // The column count is not asked for: n grows until the list accepts an order array of n entries.
  // With column 1 hidden and three columns, the array is 1, 0, 2.
  for (int32_t n = 0; n < kHideableColumns; ++n) {
    std::vector<int32_t> tried;
    for (int32_t c : order)
      if (c < n) tried.push_back(c);
    if (static_cast<int32_t>(tried.size()) == n &&
        PlatformSendMessage(list, LVM_SETCOLUMNORDERARRAY, static_cast<uint64_t>(n), reinterpret_cast<int64_t>(tried.data())))
      break;
  }
  const std::u16string widthName = HiddenWidthName(column);
  if (!show) {
    const int64_t width = PlatformSendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<uint64_t>(column), 0);
    // The width is kept for showing the column again. A width of 0 is not stored, so it can't
    // replace a useful one.
    if (width) PlatformSetProp(list, widthName.c_str(), width);
    PlatformSendMessage(list, LVM_SETCOLUMNWIDTH, static_cast<uint64_t>(column), 0);
  } else if (const int64_t width = PlatformGetProp(list, widthName.c_str())) {
    PlatformSendMessage(list, LVM_SETCOLUMNWIDTH, static_cast<uint64_t>(column), width);
  }
  PlatformInvalidateRect(list, nullptr, false);
  return true;
}

// Keeping the colour as cell text ties it to the row, so it moves along when rows are sorted or
// deleted. The column is made on the first call and reused after that.
void SetListViewRowColor(LWindowBase* window, int32_t id, int32_t item, uint32_t colour) {
  const PlatformWindow list = window ? PlatformGetDlgItem(window->hwnd, id) : 0;
  if (!list) return;
  auto column = static_cast<int32_t>(PlatformGetProp(list, kColorColProp));
  if (column <= 0) {
    auto total = static_cast<int32_t>(PlatformGetProp(list, kTotalProp));
    if (total <= 0) {  // columns inserted by other means: the header knows
      const auto header = static_cast<PlatformWindow>(PlatformSendMessage(list, LVM_GETHEADER, 0, 0));
      total = header ? static_cast<int32_t>(PlatformSendMessage(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    }
    LListViewColumn spec;
    spec.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    char16_t empty[1] = {};
    spec.text = empty;
    spec.subItem = total;
    column = static_cast<int32_t>(
        PlatformSendMessage(list, LVM_INSERTCOLUMNW, static_cast<uint64_t>(total), reinterpret_cast<int64_t>(&spec)));
    if (column < 0) return;
    ShowListViewColumn(window, id, column, false);
    // Keeps the count in step, as the new column now belongs to it.
    PlatformSetProp(list, kTotalProp, total + 1);
    PlatformSetProp(list, kColorColProp, column);
  }
  char text[40];
  // The low byte comes first: 0x336699 is stored as "153.102.51", which ParseRowColour turns back
  // into the same value.
  std::snprintf(text, sizeof text, "%u.%u.%u", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
  std::u16string cell = Widen(text);
  LListViewItem it;
  it.subItem = column;
  it.text = cell.data();
  PlatformSendMessage(list, LVM_SETITEMTEXTW, static_cast<uint64_t>(item), reinterpret_cast<int64_t>(&it));
}

// Reads up to three numbers separated by dots and clamps them to 0 to 255; missing parts are 0.
// "300.-5.7" gives 255, 0 and 7, so 0x0700FF. Null or empty text returns false, which lets the
// caller fall back to the default colour.
bool ParseRowColour(const char16_t* text, uint32_t* colour) {
  if (!text || !*text) return false;
  int64_t parts[3] = {0, 0, 0};
  for (int part = 0; part < 3; ++part) {
    bool negative = false;
    while (*text == u' ') ++text;
    if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
    int64_t value = 0;
    // The cap stops a long run of digits from overflowing.
    for (; *text >= u'0' && *text <= u'9'; ++text) value = std::min<int64_t>(value * 10 + (*text - u'0'), 1000000);
    parts[part] = std::clamp<int64_t>(negative ? -value : value, 0, 255);
    while (*text && *text != u'.') ++text;
    if (*text == u'.') ++text;
  }
  *colour = static_cast<uint32_t>(parts[0] | parts[1] << 8 | parts[2] << 16);
  return true;
}

// The answer at CDDS_PREPAINT asks the list for a notice per row; the colour is set at that later
// stage. A row's own colour wins, otherwise even rows (0, 2, 4) get the default and odd rows keep
// the list's colour.
int64_t PaintListViewRowColors(PlatformWindow list, LNotifyListViewCustomDraw* draw, uint32_t defaultColour) {
  if (draw->draw.drawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw->draw.drawStage != CDDS_ITEMPREPAINT) return 0;
  const auto item = static_cast<int32_t>(draw->draw.itemSpec);
  const auto column = static_cast<int32_t>(PlatformGetProp(list, kColorColProp));
  uint32_t colour = 0;
  if (column > 0 && ParseRowColour(CellText(list, item, column).c_str(), &colour)) draw->textBackColour = colour;
  else if (item % 2 == 0) draw->textBackColour = defaultColour;
  // Tells the list to use the changed values of the structure.
  return CDRF_NEWFONT;
}

bool AddRowColorsCustomDraw(LWindowBase* window, int32_t id, uint32_t defaultColour) {
  return window &&
         window->AddMessageHandler(WM_NOTIFY, &RowColorsCustomDrawHandler, static_cast<uint16_t>(id), defaultColour, 0);
}

// Returns the index of the first match, or -1 when there is no combo box or no match. An error
// from CB_GETITEMDATA looks the same as stored data of -1 and is read as 0, so a search for -1
// finds nothing.
int32_t FindComboItemByData(LWindowBase* window, int32_t id, int64_t data) {
  const PlatformWindow combo = window ? PlatformGetDlgItem(window->hwnd, id) : 0;
  if (!combo) return -1;
  const auto count = static_cast<int32_t>(PlatformSendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int32_t i = 0; i < count; ++i) {
    int64_t value = PlatformSendMessage(combo, CB_GETITEMDATA, static_cast<uint64_t>(i), 0);
    if (value == CB_ERR) value = 0;
    if (value == data) return i;
  }
  return -1;
}

void LoadVstFolderList(LWindowBase* window) {
  if (!window) return;
  ClearComboBoxItems(window, kVstFolderCombo);
  const PlatformWindow combo = PlatformGetDlgItem(window->hwnd, kVstFolderCombo);
  // A damaged count must not make the dialog read the store for ever.
  const int32_t n = std::clamp(ReadSettingInt(kVstSection, u"Count", 0), 0, kVstFolderListMax);
  // Stored names run from "Item 1", while combo indices start at 0.
  for (int32_t i = 1; i <= n; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "Item %d", i);
    char16_t text[260] = {};
    ReadSettingString(kVstSection, Widen(name).c_str(), u"", text);
    PlatformSendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(text));
  }
  if (n > 0) PlatformSendMessage(combo, CB_SETCURSEL, 0, 0);
}

// Writes the entries first and the count last. After shrinking from five to three, "Item 4" and
// "Item 5" are not removed here, but LoadVstFolderList stops at the count.
void SaveVstFolderList(LWindowBase* window) {
  const PlatformWindow combo = window ? PlatformGetDlgItem(window->hwnd, kVstFolderCombo) : 0;
  if (!combo) return;
  const auto count = static_cast<int32_t>(PlatformSendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int32_t i = 0; i < count; ++i) {
    char16_t text[260] = {};
    GetComboItemText(window, kVstFolderCombo, i, text);
    char name[24];
    std::snprintf(name, sizeof name, "Item %d", i + 1);
    WriteSettingString(kVstSection, Widen(name).c_str(), text);
  }
  // CB_GETCOUNT answers -1 on an error, which must not be stored as a count.
  WriteSettingInt(kVstSection, u"Count", std::max(count, 0));
}
