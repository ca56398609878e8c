// Multi-page settings dialogs: property sheets whose pages are framework
// windows. The page turns the sheet's notifications into the window's
// operations; the runner shows the sheet as "Roduvido Options", dark when
// asked, and a page can point at a bad entry with a warning balloon.
#pragma once

#include <cstdint>

#include "platform/controls/PropertySheet.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kMaxSheetPages = 24;
inline constexpr uint32_t WM_THEMECHANGED = 0x031A;
inline constexpr uint32_t kDarkSheetFace = 0x4B4B4B;
inline constexpr const char16_t* kSheetDarkProp = u"PropSheetDarkTheme";
inline constexpr const char16_t* kSheetOldProcProp = u"PropSheetproc";

class LPropertySheet : public LWindow {
 public:
  PlatformPropSheetPage pages[kMaxSheetPages] = {};
  int32_t pageCount = 0;
  int64_t startPage = 0;
  // The sheet's own flag (the window base's is for bound windows).
  bool darkTheme = false;
};

class LPropertyPage : public LWindow {
 public:
  // Closes the sheet as its OK (1) or Cancel (2) would.
  void End(int32_t result) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  virtual void OnSetActive() {}
  virtual void OnKillActive() {}

  LBalloonTip balloon;

 private:
  int8_t themed_ = -1;  // -1: not asked since the last theme change
};

// The page's handle for a sheet, from the program's dialog resource; title
// (may be null) names its tab. 0 when it cannot be made.
PlatformPropSheetPage MakePropertyPage(LPropertyPage* page, int32_t dialogId, const char16_t* title);
// Appends the page's handle to the sheet; false when it is full or the
// handle could not be made.
bool AddPropertyPage(LPropertySheet* sheet, LPropertyPage* page, int32_t dialogId, const char16_t* title);

// Shows the sheet modally from the start page; true when OK closed it.
bool RunPropertySheet(LPropertySheet* sheet, PlatformWindow parent, int64_t startPage);
int64_t PropertyPageProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);
int32_t PropSheetCallback(PlatformWindow sheet, uint32_t message, int64_t lparam);
// Makes the page current, then shows a warning balloon on its control.
bool ShowBalloonOnPage(LPropertyPage* page, int32_t controlId, const char16_t* title, const char16_t* text);
// The dark tab strip shows the page as selected.
void SyncDarkTabSelection(LPropertyPage* page);
