// Property sheets and wizards: a modal dialog of pages (child dialogs made
// from resource dialogs or in-memory templates when first shown) under a
// "SysTabControl32" strip, or a wizard with Back, Next and Finish and a
// header with the page's title and subtitle. Pages hear PSN_* as WM_NOTIFY
// with an LPsNotify and answer through DWLP_MSGRESULT; they speak to the
// sheet with the PSM_* messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Dialog.h"
#include "platform/controls/StandardControls.h"

// A page made ready for a sheet; 0 is none.
using PlatformPropSheetPage = uint64_t;

inline constexpr uint32_t PSP_DLGINDIRECT = 0x0001;
inline constexpr uint32_t PSP_USETITLE = 0x0008;
inline constexpr uint32_t PSP_HASHELP = 0x0020;
inline constexpr uint32_t PSP_HIDEHEADER = 0x0800;
inline constexpr uint32_t PSP_USEHEADERTITLE = 0x1000;
inline constexpr uint32_t PSP_USEHEADERSUBTITLE = 0x2000;

// PROPSHEETPAGEW. The page's dialog procedure gets a pointer to the sheet's
// copy of this record as WM_INITDIALOG's lparam (param is the caller's).
struct LPropSheetPage {
  uint32_t size = sizeof(LPropSheetPage);
  uint32_t flags = 0;
  uint64_t instance = 0;
  int32_t templateId = 0;                 // a dialog resource
  const uint8_t* templateData = nullptr;  // PSP_DLGINDIRECT
  size_t templateSize = 0;
  const char16_t* title = nullptr;
  PlatformDialogProc proc = nullptr;
  int64_t param = 0;
  const char16_t* headerTitle = nullptr;
  const char16_t* headerSubTitle = nullptr;
};

// Copies the record (texts and template included); a page not handed to a
// sheet is destroyed by its maker, a sheet destroys the pages it was given.
PlatformPropSheetPage PlatformCreatePropertySheetPage(const LPropSheetPage& page);
bool PlatformDestroyPropertySheetPage(PlatformPropSheetPage page);

inline constexpr uint32_t PSH_USEICONID = 0x00000004;
inline constexpr uint32_t PSH_PROPSHEETPAGE = 0x00000008;
inline constexpr uint32_t PSH_WIZARD = 0x00000020;
inline constexpr uint32_t PSH_USEPSTARTPAGE = 0x00000040;
inline constexpr uint32_t PSH_NOAPPLYNOW = 0x00000080;
inline constexpr uint32_t PSH_USECALLBACK = 0x00000100;
inline constexpr uint32_t PSH_HASHELP = 0x00000200;
inline constexpr uint32_t PSH_HEADER = 0x00080000;
inline constexpr uint32_t PSH_WIZARD97 = 0x01000000;

// The sheet's callback: PSCB_PRECREATE with lparam a std::vector<uint8_t>*
// holding the sheet's template (which it may rewrite), PSCB_INITIALIZED
// once the sheet window exists (window the sheet).
inline constexpr uint32_t PSCB_INITIALIZED = 1;
inline constexpr uint32_t PSCB_PRECREATE = 2;
using PlatformPropSheetCallback = int32_t (*)(PlatformWindow sheet, uint32_t message, int64_t lparam);

// PROPSHEETHEADERW: pages as handles, or with PSH_PROPSHEETPAGE as records.
struct LPropSheetHeader {
  uint32_t size = sizeof(LPropSheetHeader);
  uint32_t flags = 0;
  PlatformWindow parent = 0;
  uint64_t instance = 0;
  int32_t iconId = 0;
  const char16_t* caption = nullptr;
  int32_t pageCount = 0;
  int32_t startPage = 0;
  const PlatformPropSheetPage* pages = nullptr;
  const LPropSheetPage* pageRecords = nullptr;
  PlatformPropSheetCallback callback = nullptr;
};

// Runs the sheet: 1 when it closed with OK or Finish, 0 with Cancel, -1
// when it could not be made (no pages, a page template missing or bad).
int64_t PlatformPropertySheet(const LPropSheetHeader& header);

// Items of the sheet.
inline constexpr int32_t kSheetTabId = 0x3020;
inline constexpr int32_t IDAPPLY = 0x3021;
inline constexpr int32_t kWizardBackId = 0x3023;
inline constexpr int32_t kWizardNextId = 0x3024;
inline constexpr int32_t kWizardFinishId = 0x3025;
inline constexpr int32_t kSheetHelpId = 9;

// Notifications to pages.
inline constexpr int32_t PSN_SETACTIVE = -200;
inline constexpr int32_t PSN_KILLACTIVE = -201;
inline constexpr int32_t PSN_APPLY = -202;
inline constexpr int32_t PSN_RESET = -203;
inline constexpr int32_t PSN_HELP = -205;
inline constexpr int32_t PSN_WIZBACK = -206;
inline constexpr int32_t PSN_WIZNEXT = -207;
inline constexpr int32_t PSN_WIZFINISH = -208;
inline constexpr int32_t PSN_QUERYCANCEL = -209;
inline constexpr int64_t PSNRET_NOERROR = 0;
inline constexpr int64_t PSNRET_INVALID = 1;
inline constexpr int64_t PSNRET_INVALID_NOCHANGEPAGE = 2;
// The record: lparam is 1 on PSN_APPLY when OK closes the sheet.
struct LPsNotify {
  LNotifyHeader header;
  int64_t lparam = 0;
};

// Messages to the sheet.
inline constexpr uint32_t PSM_SETCURSEL = 0x0465;     // wparam index, lparam page (either)
inline constexpr uint32_t PSM_REMOVEPAGE = 0x0466;    // wparam index, lparam page (either)
inline constexpr uint32_t PSM_ADDPAGE = 0x0467;       // lparam page
inline constexpr uint32_t PSM_CHANGED = 0x0468;       // wparam the page window: Apply becomes enabled
inline constexpr uint32_t PSM_CANCELTOCLOSE = 0x046B;
inline constexpr uint32_t PSM_UNCHANGED = 0x046D;
inline constexpr uint32_t PSM_APPLY = 0x046E;
inline constexpr uint32_t PSM_SETWIZBUTTONS = 0x0470; // lparam PSWIZB_*
inline constexpr uint32_t PSM_PRESSBUTTON = 0x0471;   // wparam PSBTN_*
inline constexpr uint32_t PSM_SETCURSELID = 0x0472;   // lparam the page's template id
inline constexpr uint32_t PSM_GETTABCONTROL = 0x0474;
inline constexpr uint32_t PSM_ISDIALOGMESSAGE = 0x0475;
inline constexpr uint32_t PSM_GETCURRENTPAGEHWND = 0x0476;
inline constexpr uint32_t PSM_SETTITLEW = 0x0478;
inline constexpr uint32_t PSM_SETFINISHTEXTW = 0x0479;
inline constexpr uint32_t PSM_SETHEADERTITLEW = 0x047E;    // wparam index, lparam text
inline constexpr uint32_t PSM_SETHEADERSUBTITLEW = 0x047F;
inline constexpr uint32_t PSM_HWNDTOINDEX = 0x0481;
inline constexpr uint32_t PSM_INDEXTOHWND = 0x0482;
inline constexpr uint32_t PSM_PAGETOINDEX = 0x0483;
inline constexpr uint32_t PSM_INDEXTOPAGE = 0x0484;
inline constexpr uint32_t PSM_IDTOINDEX = 0x0485;
inline constexpr uint32_t PSM_INDEXTOID = 0x0486;
inline constexpr uint32_t PSM_GETRESULT = 0x0487;
inline constexpr int64_t PSWIZB_BACK = 0x1;
inline constexpr int64_t PSWIZB_NEXT = 0x2;
inline constexpr int64_t PSWIZB_FINISH = 0x4;
inline constexpr int64_t PSWIZB_DISABLEDFINISH = 0x8;
inline constexpr uint64_t PSBTN_BACK = 0;
inline constexpr uint64_t PSBTN_NEXT = 1;
inline constexpr uint64_t PSBTN_FINISH = 2;
inline constexpr uint64_t PSBTN_OK = 3;
inline constexpr uint64_t PSBTN_APPLYNOW = 4;
inline constexpr uint64_t PSBTN_CANCEL = 5;
inline constexpr uint64_t PSBTN_HELP = 6;
