// The subtitle editor's window: its controls (from an in-memory template),
// layout, command table, command states, keys and the list view that
// mirrors the editor's rows.
#include <iterator>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/DialogTemplate.h"
#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/UpDown.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "subtitleui/SubtitlesDialog.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/dark/DarkListView.h"
#include "platform/controls/Tooltip.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kTab = kChild | WS_TABSTOP;
// The size of the client area in dialog units, which depend on the dialog's font. The template
// places its right-hand and full-width items relative to it.
constexpr int16_t kWidth = 712, kHeight = 356;
// The picture area is missing from the template. OnInitDialog creates it under this id, and Layout
// moves it.
constexpr int32_t kPreviewId = 1048;

const char16_t* const kFontFaces[] = {u"Arial", u"DejaVu Sans", u"DejaVu Serif", u"Liberation Sans",
                                       u"Liberation Serif", u"Noto Sans", u"Times New Roman", u"Verdana"};

// Describes the controls of both pages at once, one page over the other. Which page is seen is
// settled later by Layout and the panel's ShowControls. The coordinates are dialog units, and the
// order of the items is also their tab order.
std::vector<uint8_t> EditorTemplate() {
  const uint32_t push = kTab | BS_PUSHBUTTON;
  // A check box drawn as a push button: it stays down while it is on.
  const uint32_t toggle = kTab | BS_AUTOCHECKBOX | BS_PUSHLIKE;
  const uint32_t label = kChild | SS_LEFT;
  const uint32_t number = kTab | ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER;
  // UDS_AUTOBUDDY ties an up-down control to the control just before it, so each spin item must
  // directly follow its edit field. Moving one in the table would make it change the wrong field.
  const uint32_t spin = kChild | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
  const uint32_t combo = kTab | CBS_DROPDOWNLIST | WS_VSCROLL;
  // The ids must match the command and format enumerations, since clicks reach OnCommand under
  // them. Plain labels carry bare numbers, and the two separators among them, 1042 and 1047, are
  // moved by Layout.
  const LDialogTableItem items[] = {
      // Toolbar.
      {kButtonClassName, kSubCmdAdd, u"Add", push, 0, 7, 4, 30, 14},
      {kButtonClassName, kSubCmdAutoGenerate, u"Auto Subtitle", push, 0, 40, 4, 54, 14},
      {kButtonClassName, kSubCmdDelete, u"Delete", push, 0, 97, 4, 34, 14},
      {kButtonClassName, kSubCmdLoad, u"Load", push, 0, 140, 4, 30, 14},
      {kButtonClassName, kSubCmdSaveMenu, u"Save", push, 0, 173, 4, 30, 14},
      {kButtonClassName, kSubCmdMoveUp, u"Move Up", push, 0, 212, 4, 40, 14},
      {kButtonClassName, kSubCmdMoveDown, u"Move Down", push, 0, 255, 4, 46, 14},
      {kButtonClassName, kSubCmdShow, u"Show", toggle, 0, 310, 4, 30, 14},
      {kButtonClassName, kSubCmdUndo, u"Undo", push, 0, 349, 4, 30, 14},
      {kButtonClassName, kSubCmdRedo, u"Redo", push, 0, 382, 4, 30, 14},
      // Channel row.
      {kStaticClassName, 1043, u"Subtitle Channel:", label, 0, 7, 26, 60, 8},
      {kComboBoxClassName, kSubChannelListId, u"", combo, 0, 70, 24, 130, 120},
      {kButtonClassName, kSubRemoveChannelButton, u"Remove", push, 0, 204, 23, 40, 14},
      {kButtonClassName, kSubAddChannelButton, u"Add...", push, 0, 247, 23, 40, 14},
      {kStaticClassName, 1042, u"", kChild | SS_ETCHEDHORZ, 0, 7, 42, kWidth - 14, 1},
      {kTabControlClassName, kSubTabStripId, u"", kTab, 0, 7, 47, 280, 14},
      // "Text" page.
      {kListViewClassName, kSubListId, u"", kTab | LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 0, 7, 64, 280, 170},
      {kEditClassName, kSubTextBoxId, u"", kTab | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_BORDER, 0, 7, 238, 280,
       82},
      // "Format" page.
      {kButtonClassName, 1036, u"Format", kChild | BS_GROUPBOX, 0, 4, 62, 286, 168},
      {kStaticClassName, 1038, u"Apply Format To:", label, 0, 10, 75, 76, 8},
      {kComboBoxClassName, kFmtScope, u"", combo, 0, 90, 73, 120, 60},
      {kStaticClassName, 1002, u"Font:", label, 0, 10, 93, 76, 8},
      {kComboBoxClassName, kFmtFontList, u"", combo, 0, 90, 91, 150, 120},
      {kButtonClassName, kFmtBold, u"B", toggle, 0, 10, 108, 20, 14},
      {kButtonClassName, kFmtItalic, u"I", toggle, 0, 32, 108, 20, 14},
      {kButtonClassName, kFmtUnderline, u"U", toggle, 0, 54, 108, 20, 14},
      {kStaticClassName, 1007, u"Text Color:", label, 0, 90, 111, 56, 8},
      {kStaticClassName, kFmtTextColor, u"", kChild | SS_LEFT | WS_BORDER, 0, 150, 109, 40, 12},
      {kButtonClassName, kFmtShowOutline, u"Show Outline", kTab | BS_AUTOCHECKBOX, 0, 10, 128, 76, 10},
      {kStaticClassName, 1009, u"Outline Color:", label, 0, 90, 129, 56, 8},
      {kStaticClassName, kFmtOutlineColor, u"", kChild | SS_LEFT | WS_BORDER, 0, 150, 127, 40, 12},
      {kButtonClassName, kFmtShowShadow, u"Show shadow", kTab | BS_AUTOCHECKBOX, 0, 10, 144, 76, 10},
      {kStaticClassName, 1013, u"Size (%):", label, 0, 10, 162, 76, 8},
      {kEditClassName, kFmtSizeField, u"10", number, 0, 90, 160, 40, 12},
      {kUpDownClassName, kFmtSizeSpin, u"", spin, 0, 130, 160, 10, 12},
      {kStaticClassName, 1017, u"Alignment:", label, 0, 10, 180, 76, 8},
      {kButtonClassName, kFmtAlignLeft, u"L", toggle, 0, 90, 178, 16, 14},
      {kButtonClassName, kFmtAlignLeft + 1, u"C", toggle, 0, 108, 178, 16, 14},
      {kButtonClassName, kFmtAlignRight, u"R", toggle, 0, 126, 178, 16, 14},
      {kButtonClassName, kFmtAlignTop, u"T", toggle, 0, 150, 178, 16, 14},
      {kButtonClassName, kFmtAlignTop + 1, u"M", toggle, 0, 168, 178, 16, 14},
      {kButtonClassName, kFmtAlignBottom, u"B", toggle, 0, 186, 178, 16, 14},
      {kStaticClassName, 1024, u"Horizontal Margin (%):", label, 0, 10, 199, 78, 8},
      {kEditClassName, kFmtHMarginField, u"0", number, 0, 90, 197, 40, 12},
      {kUpDownClassName, kFmtHMarginSpin, u"", spin, 0, 130, 197, 10, 12},
      {kStaticClassName, 1025, u"Vertical Margin (%):", label, 0, 10, 215, 78, 8},
      {kEditClassName, kFmtVMarginField, u"0", number, 0, 90, 213, 40, 12},
      {kUpDownClassName, kFmtVMarginSpin, u"", spin, 0, 130, 213, 10, 12},
      {kButtonClassName, 1037, u"Background", kChild | BS_GROUPBOX, 0, 4, 234, 286, 66},
      {kButtonClassName, kFmtShowBackground, u"Show background", kTab | BS_AUTOCHECKBOX, 0, 10, 247, 90, 10},
      {kStaticClassName, 1032, u"Background Color:", label, 0, 10, 265, 76, 8},
      {kStaticClassName, kFmtBackColor, u"", kChild | SS_LEFT | WS_BORDER, 0, 90, 263, 40, 12},
      {kStaticClassName, 1033, u"Opacity (%):", label, 0, 10, 283, 76, 8},
      {kEditClassName, kFmtBackOpacityField, u"100", number, 0, 90, 281, 40, 12},
      {kUpDownClassName, kFmtBackOpacitySpin, u"", spin, 0, 130, 281, 10, 12},
      // Preview and buttons.
      {kStaticClassName, 1047, u"", kChild | SS_ETCHEDHORZ, 0, 7, 326, kWidth - 14, 1},
      {kButtonClassName, IDOK, u"Apply", kTab | BS_DEFPUSHBUTTON, 0, kWidth - 165, 334, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", push, 0, kWidth - 111, 334, 50, 14},
      {kButtonClassName, IDHELP, u"Help", push, 0, kWidth - 57, 334, 50, 14},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
  table.cx = kWidth;
  table.cy = kHeight;
  table.caption = u"Subtitles";
  // The table only points at the local items, so it has to be compiled before this function
  // returns.
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  return PlatformCompileDialogTable(table);
}

// Name of the window property that holds the list's former window procedure, written in
// OnInitDialog and read in SubtitleListKeyProc.
constexpr const char16_t* kOldListProc = u"SubtitleListOldProc";

// The list's keys go through the editor's key table first (the text box
// keeps its own keys: Space types, Delete deletes a character).
int64_t SubtitleListKeyProc(PlatformWindow list, uint32_t message, uint64_t wparam, int64_t lparam) {
  const auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(list, kOldListProc));
  if (message == WM_KEYDOWN) {
    const PlatformWindow dialog = PlatformGetParent(list);
    // The dialog keeps its object here as an LWindowBase pointer. It must be read back as that
    // type and then cast, and the cast gives null for any other kind of window.
    auto* base = reinterpret_cast<LWindowBase*>(PlatformGetWindowLong(dialog, DWLP_USER));
    if (auto* editor = dynamic_cast<LSubtitlesDialog*>(base)) {
      // The high bit of the key state tells that the key is down.
      const bool ctrl = (PlatformGetKeyState(VK_CONTROL) & 0x8000) != 0;
      const bool shift = (PlatformGetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (editor->TranslateKey(static_cast<uint32_t>(wparam), ctrl, shift)) {
        editor->OnUpdateControls();
        // A key that became a command ends here and does not reach the list's own key handling.
        return 0;
      }
    }
  }
  // Passing everything else on keeps the list working. The default procedure covers the moment
  // when the new procedure is installed but the property is not yet set.
  return old ? PlatformCallWindowProc(old, list, message, wparam, lparam)
             : PlatformDefWindowProc(list, message, wparam, lparam);
}

// One line of a popup menu. The arrays of these must keep their order where a second array runs
// beside them, as in ShowListMenu.
struct LMenuEntry {
  uint16_t command;  // 0: a separator
  const char16_t* text;
};

// Builds a popup from the entries in order. The caller must attach the menu to a bar or destroy
// it.
PlatformMenu MakePopup(const LMenuEntry* entries, size_t count) {
  PlatformMenu menu = PlatformCreatePopupMenu();
  for (size_t i = 0; i < count; ++i) {
    PlatformAppendMenu(menu, entries[i].command ? MF_STRING : MF_SEPARATOR, entries[i].command, entries[i].text);
  }
  return menu;
}

// The menu bar: File, Edit and View, with the keys' shortcut texts.
PlatformMenu MakeMenuBar() {
  // Text behind a tab shows as the shortcut and is display only. The keys themselves are handled
  // in TranslateKey, so a changed shortcut needs both places.
  const LMenuEntry file[] = {{kSubCmdLoad, u"Load Subtitle File..."},
                             {kSubCmdSaveSsa, u"Save SSA File..."},
                             {kSubCmdSaveSrt, u"Save SRT File..."},
                             {kSubCmdSaveVtt, u"Save VTT File..."}};
  const LMenuEntry edit[] = {{kSubCmdAdd, u"Add Subtitle"},
                             {kSubCmdAutoGenerate, u"Auto Generate"},
                             {kSubCmdDelete, u"Delete Selected Subtitle(s)\tDel"},
                             {kSubCmdMoveUp, u"Move Subtitle Up"},
                             {kSubCmdMoveDown, u"Move Subtitle Down"},
                             {0, nullptr},
                             {kSubCmdUndo, u"Undo\tCtrl+Z"},
                             {kSubCmdRedo, u"Redo\tCtrl+Y"},
                             {0, nullptr},
                             {kSubCmdAddChannel, u"Add Subtitle Channel..."},
                             {kSubCmdDeleteChannel, u"Delete Current Subtitle Channel"},
                             {kSubCmdSync, u"Sync Time Positions With Main Channel"}};
  const LMenuEntry view[] = {{kSubCmdShow, u"Show"}};
  PlatformMenu bar = PlatformCreateMenu();
  // An attached popup belongs to the bar and goes with it, so it is not destroyed separately.
  PlatformAppendMenu(bar, MF_POPUP, static_cast<uint64_t>(MakePopup(file, std::size(file))), u"File");
  PlatformAppendMenu(bar, MF_POPUP, static_cast<uint64_t>(MakePopup(edit, std::size(edit))), u"Edit");
  PlatformAppendMenu(bar, MF_POPUP, static_cast<uint64_t>(MakePopup(view, std::size(view))), u"View");
  return bar;
}

// The color holds red in its lowest byte, while the text puts red first. The value 0x0080FF splits
// into FF, 80 and 00 and gives #FF8000. Bits above the lower 24 are ignored.
std::u16string ColorText(int32_t color) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text = u"#";
  const int32_t rgb[] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
  for (int32_t c : rgb) {
    text += kHex[(c >> 4) & 15];
    text += kHex[c & 15];
  }
  return text;
}

}  // namespace

// Fills the controls that the template created empty, copies the editor's state into them and
// starts the timers that complete the first display. The rows and channels already exist, because
// the constructor read them.
void LSubtitlesDialog::OnInitDialog() {
  panel_.AttachWindow(this);
  DarkThemeReportListView(this, kSubListId);
  // Made after the theme pass: the picture area stays black in either theme.
  CreateDialogControl(this, kPreviewId, kStaticClassName, u"", kChild | SS_BLACKRECT, 0);
  // In dialog units the area runs from 294 to 705, which leaves a margin of 7 at the right, and
  // from 47 to 320. MoveDialogItem takes pixels, so the rectangle is mapped first.
  LRect area{294, 47, 294 + kWidth - 301, 47 + 273};
  PlatformMapDialogRect(hwnd, &area);
  MoveDialogItem(this, kPreviewId, area.left, area.top, area.right - area.left, area.bottom - area.top);
  const std::u16string title = std::u16string(u"Subtitles - ") + WorkingSequence()->name.c_str();
  PlatformSetWindowText(hwnd, title.c_str());
  const char16_t* tabs[] = {u"Text", u"Format"};
  // The tab positions are the values of tab_: 0 for Text and 1 for Format.
  for (int32_t i = 0; i < 2; ++i) {
    LTabControlItem item;
    item.text = tabs[i];
    PlatformSendDlgItemMessage(hwnd, kSubTabStripId, TCM_INSERTITEMW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&item));
  }
  // Highlights a selected row across all three columns, not just in the first.
  PlatformSendDlgItemMessage(hwnd, kSubListId, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  const char16_t* columns[] = {u"Start Time", u"End Time", u"Text"};
  const int32_t widths[] = {15, 11, 20};
  LRect client{};
  PlatformGetClientRect(PlatformGetDlgItem(hwnd, kSubListId), &client);
  for (int32_t i = 0; i < 3; ++i) {
    LListViewColumn column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.text = const_cast<char16_t*>(columns[i]);
    // The widths are shares of 46, the sum of 15, 11 and 20. A client width of 460 pixels gives
    // 150, 110 and 200.
    column.width = (client.right - client.left) * widths[i] / 46;
    PlatformSendDlgItemMessage(hwnd, kSubListId, LVM_INSERTCOLUMNW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&column));
  }
  // The order of these two strings fixes their indices in the box: 0 for all subtitles, 1 for the
  // selected ones.
  PlatformSendDlgItemMessage(hwnd, kFmtScope, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(u"All subtitles"));
  PlatformSendDlgItemMessage(hwnd, kFmtScope, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(u"Selected subtitles"));
  for (const char16_t* face : kFontFaces) {
    PlatformSendDlgItemMessage(hwnd, kFmtFontList, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(face));
  }
  const uint16_t spins[] = {kFmtSizeSpin, kFmtHMarginSpin, kFmtVMarginSpin, kFmtBackOpacitySpin};
  // A text size of 0 is ruled out, while margins and opacity may be 0. All four ranges end at 100.
  for (uint16_t s : spins) PlatformSendDlgItemMessage(hwnd, s, UDM_SETRANGE32, s == kFmtSizeSpin ? 1 : 0, 100);
  // Set before the values are pushed, so the font list gets a face to show even when no subtitle
  // is selected.
  panel_.values.face = u"Arial";
  panel_.PushToControls();
  SyncChannelControl();
  SyncListControl();
  if (PlatformWindow list = PlatformGetDlgItem(hwnd, kSubListId)) {
    // Setting the procedure returns the previous one, which is kept as a property of the list
    // itself. SubtitleListKeyProc needs it to pass messages on.
    PlatformSetProp(list, kOldListProc,
                    PlatformSetWindowLong(list, GWLP_WNDPROC, reinterpret_cast<int64_t>(&SubtitleListKeyProc)));
  }
  // The editor opens on the Text page, so the format controls, which lie in the same place, are
  // hidden.
  panel_.ShowControls(false);
  SetCheckBox(this, kSubCmdShow, showFlag_ ? 1 : 0);
  // Sets only the flag. The text box, marks and panel follow when the selection timer below calls
  // OnSelectionChanged.
  if (!rows_.empty()) SelectOnly(0);
  SyncListControl();
  RefreshPreview();
  // When it fires, the first row's text and style are loaded, or the typing hint is shown if the
  // channel has no subtitles.
  StartTimer(kSubTimerSelection, 100);
  // The refresh above ran before the menu bar was attached, so it could not set the states of the
  // menu items. A later refresh does that, through this timer or an earlier restart of it.
  StartTimer(kSubTimerPreview, 200);
  // The menu bar takes room from the client area: the window grows by it.
  LRect before{}, after{};
  // Measured before and after the menu is attached. If the client height falls from 600 to 580,
  // the window grows by 20 and the controls get their room back.
  PlatformGetClientRect(hwnd, &before);
  PlatformSetMenu(hwnd, MakeMenuBar());
  PlatformGetClientRect(hwnd, &after);
  if (after.bottom - after.top < before.bottom - before.top) {
    LRect frame{};
    PlatformGetWindowRect(hwnd, &frame);
    PlatformSetWindowPos(hwnd, 0, 0, 0, frame.right - frame.left,
                         frame.bottom - frame.top + (before.bottom - before.top) - (after.bottom - after.top),
                         SWP_NOMOVE | SWP_NOZORDER);
  }
  PlatformSetFocus(PlatformGetDlgItem(hwnd, kSubTextBoxId));
}

void LSubtitlesDialog::ShowTypeHereTip() {
  // Without a window there is nothing to point at, and no balloon timer is started either.
  if (!hwnd) return;
  PlatformSetFocus(PlatformGetDlgItem(hwnd, kSubTextBoxId));
  ShowBalloonTipOnItem(hwnd, &balloon_, kSubTextBoxId, u"Type here to set the text of your new subtitle.", TTI_INFO,
                       nullptr);
  // The balloon timer takes the hint down again after three seconds.
  StartTimer(kSubTimerBalloon, 3000);
}

void LSubtitlesDialog::OnDestroy() {
  // Done while the window still exists, since its position is read from it.
  if (hwnd) SavePlacement(u"SubtitlesDialog");
  DestroyBalloonTip(&balloon_);
  // The timer ids are consecutive, so the loop reaches each of the four. Without a window no
  // window timers were set.
  for (int32_t id = kSubTimerSelection; id <= kSubTimerAutosave; ++id) {
    if (hwnd) PlatformKillWindowTimer(hwnd, static_cast<uint64_t>(id));
  }
  destroyed_ = true;
}

void LSubtitlesDialog::OnHelp() { OpenHelpTopic(u"content_subtitles"); }

// Empties the list view and fills it again from rows_, so list positions equal row indices.
// DialogProc depends on that when it reads the selection back. Callers update rows_ first, and
// without a window the rows alone hold the state.
void LSubtitlesDialog::SyncListControl() {
  if (!hwnd) return;
  // Deleting and inserting items sends change notices. While this flag is set DialogProc ignores
  // them; otherwise a half-filled list would overwrite the selected flags in rows_.
  syncingControls_ = true;
  PlatformSendDlgItemMessage(hwnd, kSubListId, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const LSubtitleRow& row = rows_[i];
    LListViewItem item;
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    item.item = static_cast<int32_t>(i);
    item.text = const_cast<char16_t*>(row.startText.c_str());
    item.param = static_cast<int64_t>(row.handle);
    item.state = row.selected ? LVIS_SELECTED : 0;
    // Limits the state to the selection bit, so no other item state is set here.
    item.stateMask = LVIS_SELECTED;
    // Returns the position the item really got, which the two further columns need for their
    // texts.
    const int64_t at = PlatformSendDlgItemMessage(hwnd, kSubListId, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
    const std::u16string* texts[] = {&row.endText, &row.text};
    for (int32_t c = 0; c < 2; ++c) {
      LListViewItem sub;
      // Column 0 is the item's own text, the start time, so the end time and the subtitle text go
      // to 1 and 2.
      sub.subItem = c + 1;
      sub.text = const_cast<char16_t*>(texts[c]->c_str());
      PlatformSendDlgItemMessage(hwnd, kSubListId, LVM_SETITEMTEXTW, static_cast<uint64_t>(at), reinterpret_cast<int64_t>(&sub));
    }
  }
  syncingControls_ = false;
}

void LSubtitlesDialog::SyncChannelControl() {
  if (!hwnd) return;
  PlatformSendDlgItemMessage(hwnd, kSubChannelListId, CB_RESETCONTENT, 0, 0);
  for (const auto& item : channels_) {
    PlatformSendDlgItemMessage(hwnd, kSubChannelListId, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(item.name.c_str()));
  }
  // A selection of -1 leaves the combo box with no choice shown.
  PlatformSendDlgItemMessage(hwnd, kSubChannelListId, CB_SETCURSEL, static_cast<uint64_t>(channelSelection_), 0);
}

// Places the separators, the preview, the list and the text box for the given client size, then
// shows the page that tab_ names. It runs on a size change and on a tab change.
void LSubtitlesDialog::Layout(int32_t x, int32_t y, int32_t width, int32_t height) {
  (void)x, (void)y;
  if (!hwnd) return;
  // An empty client area, as when the window is minimized, keeps the old positions, but the pages
  // are still switched.
  if (width > 0 && height > 0) {
    // Dialog units to pixels.
    auto units = [&](int32_t dx, int32_t dy) {
      LRect r{0, 0, dx, dy};
      // Mapping through the dialog makes the distances follow its font, so the layout keeps the
      // proportions of the template.
      PlatformMapDialogRect(hwnd, &r);
      return r;
    };
    const LRect m = units(7, 7);
    const LRect client = units(0, 256);
    // A low window is compact: the left pane narrows.
    const int32_t paneUnits = height < client.bottom ? 360 * 6024096 / 10000000 : 280;
    const LRect pane = units(paneUnits, 0);
    const LRect top = units(0, 47);
    const LRect listTop = units(0, 64);
    // A button height of 14 with 8 units of space.
    const LRect buttons = units(0, 14 + 8);
    const LRect gap = units(4, 4);
    // Counted up from the bottom edge, so the button row keeps its height and the panes above take
    // any change in size.
    const int32_t separatorY = height - m.bottom - buttons.bottom;
    MoveDialogItem(this, 1042, m.right, units(0, 42).bottom, width - 2 * m.right, 1);
    MoveDialogItem(this, 1047, m.right, separatorY, width - 2 * m.right, 1);
    const int32_t paneBottom = separatorY - gap.bottom;
    // The preview gets the width that remains after the left pane and three margins: left, between
    // and right.
    MoveDialogItem(this, kPreviewId, m.right + pane.right + m.right, top.bottom,
                   width - 3 * m.right - pane.right, paneBottom - top.bottom);
    // The list takes 66 percent of the pane's height, rounded down, and the text box gets the rest
    // less one gap. With 300 pixels the list has 198, and a gap of 6 leaves 96 for the text.
    const int32_t listHeight = (paneBottom - listTop.bottom) * 66 / 100;
    MoveDialogItem(this, kSubListId, m.right, listTop.bottom, pane.right, listHeight);
    const int32_t textTop = listTop.bottom + listHeight + gap.bottom;
    MoveDialogItem(this, kSubTextBoxId, m.right, textTop, pane.right, paneBottom - textTop);
    PlaceStandardButtons(this, 0, 0, width, height);
  }
  const bool format = tab_ == 1;
  // The dark theme's scroll bars lie over their controls' right edges as
  // siblings without an id of their own: they go with their controls.
  struct Hide {
    // The screen rectangles of the list and the text box, handed to the enumeration below through
    // its parameter, as its callback captures nothing.
    LRect rects[2];
    bool show;
  } hide{{}, !format};
  const int32_t pageIds[] = {kSubListId, kSubTextBoxId};
  for (int32_t i = 0; i < 2; ++i) {
    PlatformWindow item = PlatformGetDlgItem(hwnd, pageIds[i]);
    // Read after the moves above, so the scroll bars are compared with the new positions.
    PlatformGetWindowRect(item, &hide.rects[i]);
    PlatformShowWindow(item, format ? SW_HIDE : SW_SHOW);
  }
  PlatformEnumChildWindows(
      hwnd,
      [](PlatformWindow child, int64_t param) {
        auto* h = reinterpret_cast<Hide*>(param);
        // Controls with an id are handled elsewhere. Returning true goes on to the next child.
        if (PlatformGetDlgCtrlID(child) != 0) return true;
        LRect r{};
        PlatformGetWindowRect(child, &r);
        for (const LRect& page : h->rects) {
          // Picks children narrower than 40 pixels that lie within a page control, with 2 pixels
          // of slack at the right, top and bottom.
          if (r.left >= page.left && r.right <= page.right + 2 && r.top >= page.top - 2 && r.bottom <= page.bottom + 2 &&
              r.right - r.left < 40) {
            PlatformShowWindow(child, h->show ? SW_SHOW : SW_HIDE);
          }
        }
        return true;
      },
      reinterpret_cast<int64_t>(&hide));
  // Comes last and shows the format controls exactly when the list and the text box are hidden.
  panel_.ShowControls(format);
}

int32_t LSubtitlesDialog::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_TIMER: {
      const int32_t id = static_cast<int32_t>(wparam);
      if (id >= kSubTimerSelection && id <= kSubTimerAutosave) {
        // A window timer repeats until it is killed, so stopping it makes it fire once. That also
        // clears the deadline, so RunDueTimers does not run the same timer again.
        StopTimer(id);
        OnTimer(id);
        return 1;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const LNotifyHeader*>(lparam);
      if (!header) break;
      // One click can send several notices, one per item whose state changes, so the handler reads
      // the state of all rows and does not rely on a single notice.
      if (header->id == kSubListId && header->code == LVN_ITEMCHANGED && !syncingControls_) {
        // Only a real change of the selection counts: notices of the
        // window's own refills may come after the refill is done.
        bool changed = false;
        for (size_t i = 0; i < rows_.size(); ++i) {
          const bool selected = (PlatformSendDlgItemMessage(hwnd, kSubListId, LVM_GETITEMSTATE, i, LVIS_SELECTED) &
                                 LVIS_SELECTED) != 0;
          changed = changed || selected != rows_[i].selected;
          // All flags are brought up to date before OnSelectionChanged runs, because it counts the
          // selected rows.
          rows_[i].selected = selected;
        }
        if (changed) {
          OnSelectionChanged();
          OnUpdateControls();
        }
        break;  // the dark list's own handler keeps its bar in step
      }
      if (header->id == kSubListId && header->code == NM_CUSTOMDRAW) {
        // Selected rows stay readable while the text box has the focus:
        // white on the dark theme's selection blue.
        auto* draw = reinterpret_cast<LNotifyListViewCustomDraw*>(lparam);
        if (draw->draw.drawStage == CDDS_ITEMPREPAINT && (draw->draw.itemState & CDIS_SELECTED)) {
          draw->textColour = 0xFFFFFF;
          // Red is in the lowest byte here too: 1E red, 5A green and A0 blue.
          draw->textBackColour = 0x00A05A1E;
          // A dialog procedure hands its real answer over in this slot, and the 1 returned below
          // only says that the message was handled. The answer keeps the list from painting its
          // own highlight over these colors.
          PlatformSetWindowLong(hwnd, DWLP_MSGRESULT, LVCDRF_NOSELECT);
          return 1;
        }
      }
      if (header->id == kSubListId && header->code == NM_RCLICK) {
        OnCommand(kSubCmdShowListMenu, 0);
        return 1;
      }
      if (header->id == kSubTabStripId && header->code == TCN_SELCHANGE) {
        // Stored before the command runs, since Layout chooses the page by tab_.
        tab_ = static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, kSubTabStripId, TCM_GETCURSEL, 0, 0));
        OnCommand(kSubTabChanged, 0);
        return 1;
      }
      break;
    }
    case WM_SIZE: {
      // Laid out once per new size: moving the children must not start
      // another round through the window system's size notices.
      const int32_t w = static_cast<int32_t>(lparam & 0xFFFF), h = static_cast<int32_t>((lparam >> 16) & 0xFFFF);
      if (w != laidOutWidth_ || h != laidOutHeight_) {
        // Both values are stored before Layout is called, so a nested notice of the same size
        // compares equal and ends there.
        laidOutWidth_ = w;
        laidOutHeight_ = h;
        Layout(0, 0, w, h);
      }
      break;
    }
    case WM_KEYDOWN: {
      const bool ctrl = (PlatformGetKeyState(VK_CONTROL) & 0x8000) != 0;
      const bool shift = (PlatformGetKeyState(VK_SHIFT) & 0x8000) != 0;
      // Keys that become no command go on to the base class, like the other messages that leave
      // the switch.
      if (TranslateKey(static_cast<uint32_t>(wparam), ctrl, shift)) return 1;
      break;
    }
    default:
      break;
  }
  // Messages that were looked at but not finished above also come here, so the base class still
  // sees sizes and list notices.
  return LWindow::DialogProc(message, wparam, lparam);
}

bool LSubtitlesDialog::TranslateKey(uint32_t key, bool ctrl, bool shift) {
  // While the text box has the focus no key is taken, so Ctrl+A, Ctrl+Z and Delete act on its text
  // and not on the list.
  if (hwnd && PlatformGetFocus() == PlatformGetDlgItem(hwnd, kSubTextBoxId)) return false;
  uint16_t command = 0;
  if (ctrl && key == 'A') command = kSubCmdSelectAll;
  else if (!ctrl && key == VK_SPACE) command = 3007;
  else if (!ctrl && key == VK_DELETE) command = kSubCmdDelete;
  else if (ctrl && !shift && key == 'Z') command = kSubCmdUndo;
  else if (ctrl && key == 'Y') command = kSubCmdRedo;
  else if (ctrl && shift && key == 'Z') command = kSubCmdRedo;
  // Command 0 means that the key has no entry and is left to the caller.
  if (!command) return false;
  OnCommand(command, 0);
  return true;
}

// Takes both control notices and commands. A nonzero notice code goes to the control branch, while
// menus, keys and button clicks arrive with code 0 and go on to the command table.
void LSubtitlesDialog::OnCommand(uint16_t id, uint32_t code) {
  if (hwnd && code != 0 && code != BN_CLICKED) {
    if (id == kSubTextBoxId && code == EN_CHANGE && !programmaticText_) {
      // The size includes the terminating zero, so up to 65535 characters are read.
      std::u16string typed(65536, u'\0');
      PlatformGetDlgItemText(hwnd, kSubTextBoxId, typed.data(), 65536);
      // Cuts the buffer down to the text before its zero. Otherwise the comparison below would
      // never find equal texts.
      typed.resize(std::char_traits<char16_t>::length(typed.c_str()));
      // A notice of text the window wrote itself changes nothing.
      if (typed == editText_) return;
      // OnTextChanged takes the text from editText_, so the new text must be stored first.
      editText_ = typed;
      OnTextChanged();
    } else if (id == kSubChannelListId && code == CBN_SELCHANGE) {
      SelectChannel(static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, kSubChannelListId, CB_GETCURSEL, 0, 0)));
    } else if (id >= 1002 && id <= 1038) {
      panel_.OnControlNotify(id, static_cast<uint16_t>(code));
    }
    // Notices never fall through to the command table, where the same id would run as a command.
    return;
  }
  if (hwnd && ((id >= kFmtBold && id <= kFmtUnderline) || id == kFmtShowOutline || id == kFmtShowShadow ||
               id == kFmtShowBackground || (id >= kFmtAlignTop && id <= kFmtAlignRight))) {
    // With a window the panel handles the click on its own control. Without one, ids in the
    // default case's ranges go straight to ApplyFormatSetting.
    panel_.OnControlNotify(id, BN_CLICKED);
    return;
  }
  switch (id) {
    case kSubAddChannelButton:
    case kSubCmdAddChannel: AddChannel(); break;
    case kSubRemoveChannelButton:
    case kSubCmdDeleteChannel: DeleteChannel(); break;
    case kSubTabChanged: {
      LRect client{};
      PlatformGetClientRect(hwnd, &client);
      // The window's size has not changed, so no size message would come. Layout is called here to
      // swap the pages.
      Layout(0, 0, client.right - client.left, client.bottom - client.top);
      break;
    }
    case kSubCmdShowListMenu: ShowListMenu(); break;
    case kSubCmdTextChanged: OnTextChanged(); break;
    case kSubCmdSelectionChanged: OnSelectionChanged(); break;
    case kSubCmdSelectAll:
      for (auto& r : rows_) r.selected = true;
      SyncListControl();
      break;
    case kSubCmdSaveSsa: SaveSubtitleFile(u".ssa"); break;
    case kSubCmdSaveSrt: SaveSubtitleFile(u".srt"); break;
    case kSubCmdSaveVtt: SaveSubtitleFile(u".vtt"); break;
    case kSubCmdSaveMenu: ShowSaveMenu(); break;
    case kSubCmdChannelChanged: OnChannelChanged(); break;
    case kSubCmdDelete: DeleteSelectedSubtitles(); break;
    case kSubCmdDeleteAll:
      // Marks all rows and uses the normal deletion, so one undo state covers the whole removal.
      for (auto& r : rows_) r.selected = true;
      DeleteSelectedSubtitles();
      break;
    case kSubCmdLoad: LoadSubtitleFile(); break;
    case kSubCmdAdd: AddSubtitle(); break;
    case kSubCmdMoveUp: MoveSubtitleUp(); break;
    case kSubCmdMoveDown: MoveSubtitleDown(); break;
    case kSubCmdUndo: Undo(); break;
    case kSubCmdRedo: Redo(); break;
    case kSubCmdShow:
      showFlag_ = !showFlag_;
      // The flag and the sequence's setting change together, and the delayed reload then shows the
      // sequence with the new setting.
      WorkingSequence()->subtitlesEnabled = showFlag_;
      SchedulePreviewRefresh();
      break;
    case kSubCmdAutoGenerate: AutoGenerateSubtitles(); break;
    case kSubCmdSync: SyncWithMainChannel(); break;
    default:
      if ((id >= kFmtBold && id <= kFmtBackOpacitySpin) || id == kFmtFaceChanged || (id >= 4000 && id <= 4003)) {
        ApplyFormatSetting(id);
      }
      break;
  }
}

void LSubtitlesDialog::ShowListMenu() {
  if (!hwnd) return;
  const bool playing = IsPlaying();
  const int32_t n = static_cast<int32_t>(rows_.size()), selected = SelectedCount();
  const LMenuEntry entries[] = {{kSubCmdAdd, u"Add Subtitle"},
                                {kSubCmdDelete, u"Delete Selected Subtitle(s)\tDel"},
                                {kSubCmdDeleteAll, u"Delete All Subtitle(s)"},
                                {0, nullptr},
                                {kSubCmdSelectAll, u"Select All\tCtrl+A"}};
  // Runs parallel to the entries above, with a filler at the separator. A new menu line needs a
  // value at the same place here. Select All is off once all rows are selected.
  const bool enabled[] = {!playing, !playing && selected > 0, !playing && n > 0, true,
                          !playing && n > 0 && selected < n};
  PlatformMenu menu = MakePopup(entries, std::size(entries));
  for (size_t i = 0; i < std::size(entries); ++i) {
    if (entries[i].command && !enabled[i]) PlatformEnableMenuItem(menu, entries[i].command, MF_BYCOMMAND | MF_GRAYED);
  }
  LPoint at{};
  PlatformGetCursorPos(&at);
  // With TPM_RETURNCMD the call returns the chosen id, or 0 if the menu was closed without a
  // choice. The command therefore runs after the menu has been destroyed.
  const int64_t chosen = PlatformTrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, hwnd);
  PlatformDestroyMenu(menu);
  if (chosen) OnCommand(static_cast<uint16_t>(chosen), 0);
}

void LSubtitlesDialog::ShowSaveMenu() {
  if (!hwnd) {
    // With no window to show a menu in, the first format of the menu is used.
    SaveSubtitleFile(u".ssa");
    return;
  }
  const LMenuEntry entries[] = {
      {kSubCmdSaveSsa, u"SSA (SubStation Alpha)"}, {kSubCmdSaveSrt, u"SRT (SubRip)"}, {kSubCmdSaveVtt, u"Web VTT"}};
  PlatformMenu menu = MakePopup(entries, std::size(entries));
  if (rows_.empty()) {
    // An empty channel still opens the menu, but none of its formats can be chosen.
    for (const auto& e : entries) PlatformEnableMenuItem(menu, e.command, MF_BYCOMMAND | MF_GRAYED);
  }
  LRect button{};
  PlatformGetWindowRect(PlatformGetDlgItem(hwnd, kSubCmdSaveMenu), &button);
  // Opens the menu at the lower left corner of the Save button.
  const int64_t chosen = PlatformTrackPopupMenu(menu, TPM_RETURNCMD, button.left, button.bottom, hwnd);
  PlatformDestroyMenu(menu);
  if (chosen) OnCommand(static_cast<uint16_t>(chosen), 0);
}

// Derives the enabled state of buttons and menu items from the rows, the playing state and the
// undo position. It keeps no state of its own, so it can be called after any change. A rule for a
// command with both a button and a menu item has to be changed in both places.
void LSubtitlesDialog::OnUpdateControls() {
  if (!hwnd) return;
  const bool playing = IsPlaying();
  const int32_t n = static_cast<int32_t>(rows_.size()), s = SelectedCount(), r = FirstSelected();
  auto enable = [&](int32_t id, bool on) {
    if (PlatformWindow item = PlatformGetDlgItem(hwnd, id)) PlatformEnableWindow(item, on);
  };
  enable(kSubListId, !playing);
  enable(kSubTextBoxId, !playing);
  enable(kSubCmdDelete, s > 0 && !playing);
  enable(kSubCmdAdd, !playing);
  enable(kSubCmdLoad, !playing);
  // The main channel cannot be removed, so the button is off while it is the current one.
  enable(kSubRemoveChannelButton, currentChannel_ != WorkingSequence()->GetMainSubtitleTrack().handle);
  enable(kSubCmdShow, n > 0);
  enable(kSubCmdSaveMenu, n > 0);
  // The row must have a neighbor above, tested before that row is read. A neighbor with the same
  // start is excluded, as swapping equal start times would not reorder them.
  enable(kSubCmdMoveUp, s == 1 && r > 0 && rows_[static_cast<size_t>(r)].start != rows_[static_cast<size_t>(r - 1)].start);
  enable(kSubCmdMoveDown,
         s == 1 && r >= 0 && r < n - 1 && rows_[static_cast<size_t>(r)].start != rows_[static_cast<size_t>(r + 1)].start);
  enable(kSubCmdUndo, working_->GetCurrentIndex() > 0);
  // Null until OnInitDialog has attached the menu bar, and a refresh can come before that.
  if (PlatformMenu menu = PlatformGetMenu(hwnd)) {
    auto item = [&](uint16_t id, bool on) { PlatformEnableMenuItem(menu, id, MF_BYCOMMAND | (on ? 0 : MF_GRAYED)); };
    item(kSubCmdDelete, s > 0 && !playing);
    item(kSubCmdAdd, !playing);
    item(kSubCmdLoad, !playing);
    item(kSubCmdDeleteChannel, currentChannel_ != WorkingSequence()->GetMainSubtitleTrack().handle);
    item(kSubCmdSaveSsa, n > 0);
    item(kSubCmdSaveSrt, n > 0);
    item(kSubCmdSaveVtt, n > 0);
    item(kSubCmdShow, n > 0);
    item(kSubCmdUndo, working_->GetCurrentIndex() > 0);
    // There must be a state after the current one. With three states, index 1 allows a redo and
    // index 2 does not.
    item(kSubCmdRedo, working_->GetCurrentIndex() + 1 < working_->CountStates());
    PlatformCheckMenuItem(menu, kSubCmdShow, MF_BYCOMMAND | (showFlag_ ? MF_CHECKED : 0));
  }
  enable(kSubCmdRedo, working_->GetCurrentIndex() + 1 < working_->CountStates());
  panel_.UpdateEnabled(s > 0);
  // The color fields are static controls, so their text is written here from the panel's current
  // values.
  PlatformSetDlgItemText(hwnd, kFmtTextColor, ColorText(panel_.values.textColor).c_str());
  PlatformSetDlgItemText(hwnd, kFmtOutlineColor, ColorText(panel_.values.outlineColor).c_str());
  PlatformSetDlgItemText(hwnd, kFmtBackColor, ColorText(panel_.values.backColor).c_str());
}

bool RunSubtitlesDialog(LSubtitlesDialog* dialog, PlatformWindow owner) {
  if (!dialog || !owner) return false;
  // Cleared so that the controls take the dark theme as the window starts.
  dialog->darkTheme = 0;
  // Kept in a local variable so that the template bytes last through the modal call.
  const std::vector<uint8_t> bytes = EditorTemplate();
  // The object is passed as an LWindowBase pointer because it is read back as that type, and a
  // plain cast of the derived pointer could yield another address. The call returns when the
  // dialog closes.
  PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                 reinterpret_cast<int64_t>(static_cast<LWindowBase*>(dialog)));
  // True after Apply and after answering Save to the question in OnCancel. Copying the channels
  // back is left to the caller.
  return !dialog->Discarded();
}
