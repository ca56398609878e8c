/*
 * Runs a modal property sheet and routes its messages to page objects. AddPropertyPage collects
 * the page handles, RunPropertySheet hands them to the system, PropSheetCallback prepares the
 * sheet window, and PropertyPageProc ties a page window to its object, whose DialogProc answers
 * the sheet's notifications. A dark sheet is subclassed with DarkSheetProc and marked by a window
 * property that the page code checks. The running sheet is found through one global pointer, set
 * before the system call and cleared after it, so pages have to be added before the run.
 */
#include "ui/window/PropertySheets.h"

#include <algorithm>
#include <vector>

#include "platform/WindowPaint.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/Gdi.h"
#include "ui/ThemeApi.h"
#include "ui/dark/DarkTabStrip.h"
#include "ui/dark/DialogTemplates.h"

namespace {

// One sheet shows at a time; its callback and procedure find it here.
LPropertySheet* g_currentSheet = nullptr;

// The sheet is the direct parent of a page's window. The answer is 0 until WM_INITDIALOG has
// stored that window in the page.
PlatformWindow SheetOf(const LPropertyPage* page) { return page->hwnd ? PlatformGetParent(page->hwnd) : 0; }

PlatformGdiObject DarkSheetBrush() {
  // Lives for the process, like the other shared brushes.
  static const PlatformGdiObject brush = PlatformCreateSolidBrush(kDarkSheetFace);
  return brush;
}

int64_t DarkSheetProc(PlatformWindow sheet, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Read before the switch, because WM_DESTROY removes the property and still has to pass the
  // message on.
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(sheet, kSheetOldProcProp));
  if (g_currentSheet && g_currentSheet->hwnd == sheet) {
    LMessageArgs args{wparam, lparam};
    if (CallMessageHooks(g_currentSheet->Handlers(), g_currentSheet, message, &args) == 1) return 1;
  }
  switch (message) {
    case WM_DESTROY:
      PlatformRemoveProp(sheet, kSheetOldProcProp);
      // The former procedure goes back in before the last call, so later messages such as
      // WM_NCDESTROY no longer arrive here, where the property is gone.
      PlatformSetWindowLong(sheet, GWLP_WNDPROC, reinterpret_cast<int64_t>(old));
      return old ? PlatformCallWindowProc(old, sheet, message, wparam, lparam) : 0;
    case WM_ERASEBKGND: {
      LRect c;
      PlatformGetClientRect(sheet, &c);
      PlatformGdiObject brush = PlatformCreateSolidBrush(kDarkSheetFace);
      PlatformFillRect(static_cast<PlatformDc>(wparam), c, brush);
      PlatformDeleteObject(brush);
      return 0;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      PlatformSetBkMode(static_cast<PlatformDc>(wparam), TRANSPARENT);
      // Light labels, or they vanish into the dark face (push buttons keep
      // their own light face and dark text).
      if (message != WM_CTLCOLORBTN) PlatformSetTextColor(static_cast<PlatformDc>(wparam), 0xFFFFFF);
      // The system paints with the returned brush after this call and does not delete it, so it is
      // the shared one; a brush made per message would leak.
      return static_cast<int64_t>(DarkSheetBrush());
    default:
      return old ? PlatformCallWindowProc(old, sheet, message, wparam, lparam)
                 : PlatformDefWindowProc(sheet, message, wparam, lparam);
  }
}

}  // namespace

// Sent as a button command: 1 is IDOK and 2 is IDCANCEL, so the sheet first asks its pages as for
// a real click, and a page can still refuse. Without a page window nothing is sent.
void LPropertyPage::End(int32_t result) {
  if (PlatformWindow sheet = SheetOf(this)) PlatformSendMessage(sheet, WM_COMMAND, static_cast<uint64_t>(result), 0);
}

int32_t LPropertyPage::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  const PlatformWindow sheet = SheetOf(this);
  auto hooks = [&]() {
    LMessageArgs args{wparam, lparam};
    return CallMessageHooks(Handlers(), this, message, &args);
  };
  switch (message) {
    case WM_ENABLE:
      // The sheet follows the page's state, or its tabs and buttons would still take input while
      // the page is disabled.
      if (sheet) PlatformEnableWindow(sheet, wparam != 0);
      break;
    case WM_ERASEBKGND: {
      if (int64_t taken = hooks()) return static_cast<int32_t>(taken);
      if (!sheet || PlatformGetProp(sheet, kSheetDarkProp) != 1) return 0;
      LRect c;
      PlatformGetClientRect(hwnd, &c);
      PlatformGdiObject brush = PlatformCreateSolidBrush(kDarkSheetFace);
      PlatformFillRect(static_cast<PlatformDc>(wparam), c, brush);
      PlatformDeleteObject(brush);
      return 1;
    }
    case WM_NOTIFY: {
      if (int64_t taken = hooks()) return static_cast<int32_t>(taken);
      const auto* n = reinterpret_cast<const LPsNotify*>(lparam);
      // Only the sheet's own notifications are decoded below; those of the page's controls go on
      // to the base class.
      if (!n || !sheet || n->header.from != sheet) break;
      int64_t answer = 0;
      switch (n->header.code) {
        case PSN_SETACTIVE:
          OnSetActive();
          OnUpdateControls();
          SyncDarkTabSelection(this);
          break;
        case PSN_KILLACTIVE:
          OnKillActive();
          break;
        case PSN_APPLY:
          // PSNRET_INVALID keeps the sheet open on this page, so a page refuses bad input by
          // returning false from OnOK.
          answer = OnOK() ? PSNRET_NOERROR : PSNRET_INVALID;
          break;
        case PSN_HELP:
          OnHelp();
          return 1;
        case PSN_QUERYCANCEL:
          // The sheet asks whether to prevent the cancel: true from OnCancel gives 0 and the sheet
          // closes, false gives 1 and it stays.
          answer = OnCancel() ? 0 : 1;
          break;
        default:
          return 0;
      }
      // The return value of a dialog procedure only says that the message was handled; the sheet
      // reads the answer from DWLP_MSGRESULT.
      PlatformSetWindowLong(hwnd, DWLP_MSGRESULT, answer);
      return 1;
    }
    case WM_COMMAND:
      // A page never ends itself on OK or Cancel: the sheet does.
      if ((wparam & 0xFFFF) == IDOK || (wparam & 0xFFFF) == IDCANCEL) return 1;
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      const int32_t own = LWindow::DialogProc(message, wparam, lparam);
      // Asked once and kept until WM_THEMECHANGED sets -1 again, since colour messages come with
      // every repaint of the controls.
      if (themed_ < 0) themed_ = hwnd && IsWindowThemeActive(hwnd) ? 1 : 0;
      if (themed_ == 1 && sheet) return static_cast<int32_t>(PlatformSendMessage(sheet, message, wparam, lparam));
      return own;
    }
    case WM_THEMECHANGED:
      themed_ = -1;
      break;
    default:
      break;
  }
  return LWindow::DialogProc(message, wparam, lparam);
}

PlatformPropSheetPage MakePropertyPage(LPropertyPage* page, int32_t dialogId, const char16_t* title) {
  LPropSheetPage record;
  // Without a title the flag stays off, and the tab takes the caption of the dialog template.
  record.flags = PSP_HASHELP | (title ? PSP_USETITLE : 0);
  record.templateId = dialogId;
  record.title = title;
  record.proc = &PropertyPageProc;
  // Only a pointer is kept, so the page object must outlive the sheet. PropertyPageProc gets it
  // back in WM_INITDIALOG.
  record.param = reinterpret_cast<int64_t>(page);
  return PlatformCreatePropertySheetPage(record);
}

bool AddPropertyPage(LPropertySheet* sheet, LPropertyPage* page, int32_t dialogId, const char16_t* title) {
  if (sheet->pageCount >= kMaxSheetPages) return false;
  PlatformPropSheetPage handle = MakePropertyPage(page, dialogId, title);
  if (!handle) return false;
  sheet->pages[sheet->pageCount++] = handle;
  return true;
}

bool RunPropertySheet(LPropertySheet* sheet, PlatformWindow parent, int64_t startPage) {
  sheet->startPage = startPage;
  g_currentSheet = sheet;
  LPropSheetHeader header;
  header.flags = PSH_USEICONID | PSH_NOAPPLYNOW | PSH_USECALLBACK;
  header.parent = parent;
  header.iconId = 1;
  header.caption = u"Roduvido Options";
  header.pageCount = sheet->pageCount;
  header.startPage = static_cast<int32_t>(startPage);
  header.pages = sheet->pages;
  header.callback = &PropSheetCallback;
  const int64_t result = PlatformPropertySheet(header);
  // The sheet destroyed the pages it was given.
  std::fill(std::begin(sheet->pages), std::end(sheet->pages), PlatformPropSheetPage{0});
  // With the count at 0 the same object can be filled with AddPropertyPage and run again.
  sheet->pageCount = 0;
  sheet->hwnd = 0;
  g_currentSheet = nullptr;
  return result == 1;
}

int64_t PropertyPageProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const LPropSheetPage*>(lparam);
    auto* page = record ? reinterpret_cast<LPropertyPage*>(record->param) : nullptr;
    if (!page) return 0;
    PlatformSetWindowLong(window, DWLP_USER, reinterpret_cast<int64_t>(static_cast<LWindowBase*>(page)));
    // Has to be set before DialogProc runs, which finds the sheet through it.
    page->hwnd = window;
    return page->DialogProc(message, wparam, lparam);
  }
  if (message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC) {
    // A brush is wider than a window object's answer: the dark sheet's
    // brush goes back here whole.
    PlatformWindow sheet = PlatformGetParent(window);
    if (sheet && PlatformGetProp(sheet, kSheetDarkProp) == 1) {
      // The page's own handling still runs, but its answer is dropped in favour of the sheet's.
      WindowDialogProc(window, message, wparam, lparam);
      return PlatformSendMessage(sheet, message, wparam, lparam);
    }
  }
  return WindowDialogProc(window, message, wparam, lparam);
}

int32_t PropSheetCallback(PlatformWindow sheet, uint32_t message, int64_t lparam) {
  if (message == PSCB_PRECREATE && lparam) {
    // The font is changed in the template, before the window exists, because dialog units are
    // converted to pixels by that font.
    PlatformSetDialogTemplateFont(reinterpret_cast<std::vector<uint8_t>*>(lparam),
                                  static_cast<uint16_t>(GetTemplateFontPointSize()), u"MS Shell Dlg 2");
    return 0;
  }
  if (message != PSCB_INITIALIZED || !sheet) return 0;
  LPropertySheet* current = g_currentSheet;
  if (current) current->hwnd = sheet;
  if (!current || !current->darkTheme) {
    PlatformSetProp(sheet, kSheetDarkProp, 0);
    return 0;
  }
  PlatformSetProp(sheet, kSheetDarkProp, 1);
  const int64_t old = PlatformSetWindowLong(sheet, GWLP_WNDPROC, reinterpret_cast<int64_t>(&DarkSheetProc));
  PlatformSetProp(sheet, kSheetOldProcProp, old);
  current->hwnd = sheet;
  const auto tab = static_cast<PlatformWindow>(PlatformSendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
  const int32_t count = current->pageCount;
  // Keeps the strip's selection on an existing page: with 3 pages a start page of 7 becomes 2, and
  // with no pages it is -1.
  const int32_t selected = count > 0 ? static_cast<int32_t>(std::clamp<int64_t>(current->startPage, 0, count - 1)) : -1;
  if (tab) InstallDarkTabStrip(tab, count, selected);
  return 0;
}

void SyncDarkTabSelection(LPropertyPage* page) {
  const PlatformWindow sheet = SheetOf(page);
  if (!sheet) return;
  const int64_t index = PlatformSendMessage(sheet, PSM_HWNDTOINDEX, static_cast<uint64_t>(page->hwnd), 0);
  const auto tab = static_cast<PlatformWindow>(PlatformSendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
  LDarkTabStrip* strip = DarkTabStripOf(tab);
  if (!strip || strip->pageCount <= 0) return;
  // PSM_HWNDTOINDEX answers -1 for a window it does not know, which becomes 0 here.
  strip->selected = static_cast<int32_t>(std::clamp<int64_t>(index, 0, strip->pageCount - 1));
  PlatformInvalidateRect(tab, nullptr, true);
}

bool ShowBalloonOnPage(LPropertyPage* page, int32_t controlId, const char16_t* title, const char16_t* text) {
  LPropertySheet* sheetObject = g_currentSheet;
  PlatformWindow sheet = page->hwnd ? PlatformGetParent(page->hwnd) : (sheetObject ? sheetObject->hwnd : 0);
  if (!sheet) return false;
  // A page's window is made only when the page is first selected, so its index cannot be asked for
  // beforehand. The loop selects page after page and tests at the start of the next turn: a page
  // at index 2 is selected with i = 2 and found with i = 3. The limit of 64 lies well above
  // kMaxSheetPages and ends the search if the page never appears.
  for (uint64_t i = 0; i <= 64; ++i) {
    if (page->hwnd && static_cast<PlatformWindow>(PlatformSendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == page->hwnd)
      break;
    PlatformSendMessage(sheet, PSM_SETCURSEL, i, 0);
  }
  if (!page->hwnd) return false;
  return ShowBalloonTipOnItem(page->hwnd, &page->balloon, controlId, text, TTI_WARNING, title);
}
