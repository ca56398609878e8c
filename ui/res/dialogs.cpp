// The window framework's dialogs as tables, compiled to templates at
// start-up. Dialog 1 is the frame every LDialog is made from: no controls,
// sizable, with menu bar 1 to which the dialog adds its own menus.
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "ui/res/AssetTable.h"
#include "ui/res/DialogResources.h"

namespace {

constexpr int32_t kMainDialogId = 1;
constexpr int32_t kMainMenuId = 1;
constexpr uint16_t kMainMenuItem = 1000;
constexpr int32_t kPressKeyDialogId = 87;
constexpr int32_t kCornerTransitionDialogId = 123;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// "Press Key": its button 1 reads "Cancel" (it ends the dialog with no key).
const LDialogTableItem kPressKeyItems[] = {
    {kStaticClassName, -1, u"Press a key or a key combination.", kChild | SS_LEFT, 0, 7, 9, 150, 10},
    {kButtonClassName, 1, u"Cancel", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 48, 28, 50, 14},
    {kButtonClassName, 9, u"Help", kChild | WS_TABSTOP, 0, 102, 28, 50, 14},
};

// The page-curl and page-flip properties: the duration (up-down 101, edit
// 102, label 103) and the starting corner (combo 104).
const LDialogTableItem kCornerTransitionItems[] = {
    {kStaticClassName, 103, u"Duration (sec):", kChild | SS_LEFT, 0, 7, 9, 60, 10},
    {kEditClassName, 102, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 70, 7, 50, 14},
    {u"msctls_updown32", 101, u"", kChild, 0, 120, 7, 10, 14},
    {kStaticClassName, -1, u"Starting Corner:", kChild | SS_LEFT, 0, 7, 29, 60, 10},
    {kComboBoxClassName, 104, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 70, 27, 80, 80},
    {kButtonClassName, 1, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 46, 52, 50, 14},
    {kButtonClassName, 2, u"Cancel", kChild | WS_TABSTOP, 0, 100, 52, 50, 14},
};

const LDialogTable kUiDialogs[] = {
    {kMainDialogId, 0x82CF084C, 0, 40, 40, 0, 0, u"Roduvido Video Editor", kMainMenuId, nullptr, 0},
    {kPressKeyDialogId, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 160, 50,
     u"Press Key", 0, kPressKeyItems, static_cast<int32_t>(std::size(kPressKeyItems))},
    {kCornerTransitionDialogId, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, 0, 0, 0,
     157, 73, u"", 0, kCornerTransitionItems, static_cast<int32_t>(std::size(kCornerTransitionItems))},
};

// Menu 1: a bar holding one empty item; the main window adds its menus.
const LMenuTableItem kMainMenu[] = {{MF_STRING, kMainMenuItem, u"", nullptr, 0}};

}  // namespace

bool RegisterUiDialogs() {
  static const bool ok = [] {
    int32_t clash = 0;
    if (!PlatformAddDialogTables(kUiDialogs, static_cast<int32_t>(std::size(kUiDialogs)), &clash)) {
      std::fprintf(stderr, "roduvido: dialog resource %d is declared twice\n", static_cast<int>(clash));
      return false;
    }
    for (uint64_t i = 0; i < kUiAssetCount; ++i) {
      const LEmbeddedAsset& a = kUiAssets[i];
      if (!PlatformAddResource(a.type, a.id, std::vector<uint8_t>(a.data, a.data + a.size))) {
        std::fprintf(stderr, "roduvido: image resource %d is declared twice\n", static_cast<int>(a.id));
        return false;
      }
    }
    return PlatformAddResource(RT_MENU, kMainMenuId, PlatformCompileMenuTable(kMainMenu, 1));
  }();
  return ok;
}
