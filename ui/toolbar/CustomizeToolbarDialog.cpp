/*
 * Runs the modal dialog in which the user ticks toolbar commands for the Favorites tab.
 * RunCustomizeToolbarDialog compiles the template and starts the dialog, OnInitDialog fills the
 * list from the offered items and the caller's flags, and later ticks come back through OnCommand,
 * which copies the list's state into those flags. Row i, items[i] and (*chosen)[i] stand for the
 * same command, so rows must not be sorted or removed. The flags change while the dialog is open,
 * whereas the default tab is written only in OnOK.
 */
#include "ui/toolbar/CustomizeToolbarDialog.h"

#include <iterator>

#include "app/diagnostics/ReportServices.h"
#include "base/system/SettingsAccess.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkListView.h"
#include "ui/layout/ArrangeOnResize.h"
#include "ui/layout/LayoutBox.h"
#include "ui/layout/LayoutCell.h"
#include "ui/window/ControlValues.h"
#include "ui/window/ReadyMadeHandlers.h"

namespace {

constexpr const char16_t* kSection = u"TabbedToolBar";
constexpr const char16_t* kDefaultTab = u"DefaultTab";
constexpr int32_t kKnowledgeBaseArticle = 10270;

// Client 450 x 250 dialog units: the list over the check box, OK and
// Cancel at the bottom right.
constexpr int16_t kWidth = 450, kHeight = 250, kMargin = 7;
// 250 - (21 + 14) = 215. The buttons start at 250 - 7 - 14 = 229, so the check box, 10 units high,
// ends 4 units above them.
constexpr int16_t kCheckTop = kHeight - (3 * kMargin + 14);
constexpr int16_t kButtonW = 50, kButtonH = 14;

int64_t Send(PlatformWindow list, uint32_t message, uint64_t wparam, int64_t lparam) {
  return PlatformSendMessage(list, message, wparam, lparam);
}

}  // namespace

// The cut to kToolbarTextMax comes after the shortcut is appended, so an overlong text loses its
// end, the shortcut first.
std::u16string LCustomizeToolbarDialog::RowDescription(const LToolbarItem& item) {
  std::u16string text = item.shortcutText.empty() ? item.tooltip : item.tooltip + u" (" + item.shortcutText + u")";
  if (text.size() > kToolbarTextMax) text.resize(kToolbarTextMax);
  return text;
}

// The list is 215 - 10 - 7 = 198 units high and ends at 205, ten above the check box. OK spans 339
// to 389 and Cancel 393 to 443, which keeps the 7-unit margin.
std::vector<uint8_t> CustomizeToolbarTemplate() {
  static const LDialogTableItem kItems[] = {
      {u"SysListView32", kCustomizeListId, u"",
       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
           LVS_NOSORTHEADER,
       WS_EX_CLIENTEDGE, kMargin, kMargin, kWidth - 2 * kMargin, kCheckTop - 10 - kMargin},
      {u"Button", kCustomizeDefaultTabId, u"Set Favorites tab as default tab on startup",
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0, kMargin, kCheckTop,
       kWidth - 2 * kMargin, 10},
      {u"Button", 1, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_CENTER, 0,
       kWidth - kMargin - 2 * kButtonW - 4, kHeight - kMargin - kButtonH, kButtonW, kButtonH},
      {u"Button", 2, u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER, 0, kWidth - kMargin - kButtonW,
       kHeight - kMargin - kButtonH, kButtonW, kButtonH},
  };
  LDialogTable table{0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_CONTEXTHELP, 0, 0, kWidth, kHeight,
                     u"Customize Toolbar", 0, kItems, static_cast<int32_t>(std::size(kItems))};
  return PlatformCompileDialogTable(table);
}

void LCustomizeToolbarDialog::OnInitDialog() {
  const PlatformWindow list = PlatformGetDlgItem(hwnd, kCustomizeListId);
  Send(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LRect client;
  PlatformGetClientRect(list, &client);
  const int32_t w = client.Width();
  const char16_t* names[2] = {u"Name", u"Description"};
  // The second width is the remainder, so the two add up to the client width whatever the division
  // drops: 505 pixels give 75 and 430.
  const int32_t widths[2] = {w * 15 / 101, w - w * 15 / 101};
  for (int32_t c = 0; c < 2; ++c) {
    LListViewColumn column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.width = widths[c];
    column.text = const_cast<char16_t*>(names[c]);
    Send(list, LVM_INSERTCOLUMNW, static_cast<uint64_t>(c), reinterpret_cast<int64_t>(&column));
  }
  // A missing setting reads as 1, the first tab after Menu, so the box then starts ticked only if
  // Favorites has that index.
  SetChecked(this, kCustomizeDefaultTabId, ReadSettingInt(kSection, kDefaultTab, 1) == favoritesTab);
  for (size_t i = 0; i < items.size(); ++i) {
    std::u16string name = items[i].label;
    LListViewItem row;
    row.mask = LVIF_TEXT;
    row.item = static_cast<int32_t>(i);
    row.text = name.data();
    const auto index = static_cast<int32_t>(Send(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&row)));
    std::u16string description = RowDescription(items[i]);
    LListViewItem sub;
    sub.subItem = 1;
    sub.text = description.data();
    Send(list, LVM_SETITEMTEXTW, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(&sub));
    LListViewItem state;
    state.stateMask = LVIS_STATEIMAGEMASK;
    // List-view check boxes are state images in bits 12 to 15: 1 is unticked, 2 is ticked, so a
    // ticked row gets 0x2000. A null or too short flag vector leaves the rows it doesn't cover
    // unticked.
    state.state = (chosen && i < chosen->size() && (*chosen)[i] ? 2u : 1u) << 12;
    Send(list, LVM_SETITEMSTATE, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(&state));
  }
  // Registered after the rows are in, so filling them reports nothing.
  AddListCheckCommand(this, kCustomizeListId, kCustomizeRowsChanged);
  if (darkTheme) DarkThemeReportListView(this, kCustomizeListId);
  BuildLayout();
}

void LCustomizeToolbarDialog::BuildLayout() {
  // The template's arrangement, kept when the window is resized: the list
  // takes the room, the check box below it, OK and Cancel at the bottom
  // right (the Help place stays empty: help comes from the caption button
  // and F1).
  LLayoutBox* inner = rootBox.SetDialogMargins(this);
  if (!inner) return;
  inner->BeginRow();
  inner->AddControlCell(kCustomizeListId, 0, 0, 100, 100, 1, 1);
  inner->EndRow();
  inner->AddGap(LayoutDluY(this, 4));
  inner->BeginRow();
  inner->AddControlCell(kCustomizeDefaultTabId, 0, LayoutDluY(this, 10) + LayoutDluY(this, 10), 100, 0, 1, 1);
  inner->EndRow();
  inner->AddButtonRow(true, false, true, 0, -1);
  rootBox.Finish(this);
  ArrangeRootBoxOnResize(this);
}

// The code is ignored and the rows are all read again. A state of 0x2000 shifts down to 2 and sets
// the flag to 1; 0x1000 sets it to 0. Cancel does not restore the flags, so a caller may use them
// only after a true result.
void LCustomizeToolbarDialog::OnCommand(uint16_t id, uint32_t code) {
  (void)code;
  if (id != kCustomizeRowsChanged || !chosen) return;
  const PlatformWindow list = PlatformGetDlgItem(hwnd, kCustomizeListId);
  const auto count = static_cast<int32_t>(Send(list, LVM_GETITEMCOUNT, 0, 0));
  for (int32_t i = 0; i < count && static_cast<size_t>(i) < chosen->size(); ++i) {
    const auto state = static_cast<uint32_t>(Send(list, LVM_GETITEMSTATE, static_cast<uint64_t>(i), LVIS_STATEIMAGEMASK));
    (*chosen)[static_cast<size_t>(i)] = ((state & LVIS_STATEIMAGEMASK) >> 12) >= 2 ? 1 : 0;
  }
}

bool LCustomizeToolbarDialog::OnOK() {
  // Unticking stores 1, whichever index was stored before.
  WriteSettingInt(kSection, kDefaultTab, IsChecked(this, kCustomizeDefaultTabId) ? favoritesTab : 1);
  return true;
}

void LCustomizeToolbarDialog::OnHelp() { OpenKnowledgeBaseArticle(kKnowledgeBaseArticle); }

// The template bytes and the dialog object are locals, which is enough because the modal call
// returns only after the dialog has closed. Any result other than 1 reads as Cancel.
bool RunCustomizeToolbarDialog(LWindow* owner, const std::vector<LToolbarItem>& offered,
                               std::vector<uint8_t>* chosen, int32_t favoritesTab) {
  LCustomizeToolbarDialog dialog(offered, chosen, favoritesTab);
  const std::vector<uint8_t> bytes = CustomizeToolbarTemplate();
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner ? owner->hwnd : 0,
                                                        &WindowDialogProc, reinterpret_cast<int64_t>(&dialog));
  return result == 1;
}
