/*
 * Builds a modeless dialog from an in-memory template and fills its controls once the window
 * exists. Create compiles the item table and passes the object along as the creation parameter;
 * OnInitDialog then binds the strip and sets up the edit, link, list and tooltips. Commands and
 * drops that come back are recorded in commands and lastDrop.
 */
#include "ui/control/ControlsTestDialog.h"

#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/KeyInput.h"
#include "ui/control/EditPrompt.h"
#include "ui/control/Hyperlink.h"
#include "ui/control/ListViewFunctions.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/control/SpinAndImeEdits.h"
#include "ui/control/ToolTips.h"
#include "ui/window/ListViewColumns.h"

namespace {

constexpr uint16_t kSelectCommand = 2564, kCloseCommand = 3000, kContextCommand = 2565;

}  // namespace

LControlsTestDialog::~LControlsTestDialog() {
  // The windows go while the members are still alive, so the strip's last messages find a live
  // object.
  LListDragger::Detach();
  if (tooltip && PlatformIsWindow(tooltip)) PlatformDestroyWindow(tooltip);
  if (hwnd && PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
}

bool LControlsTestDialog::Create(PlatformWindow parent) {
  // The template names this window class, and a dialog cannot be created with an unregistered one.
  RegisterLpcWindowClass();
  static const LDialogTableItem items[] = {
      {kLpcClassName, kTestStripId, u"", WS_CHILD | WS_VISIBLE, 0, 4, 4, 232, 14},
      {kEditClassName, kTestPromptEditId, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 4, 24, 150, 12},
      {kStaticClassName, kTestLinkId, u"Visit our website", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 160, 26, 76, 10},
      {kListViewClassName, kDragListId, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 4, 40, 232, 80}};
  // The final 4 is the number of items and must follow the array.
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 240, 124, u"Controls", 0, items, 4};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  return PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), parent, &WindowDialogProc,
                                           reinterpret_cast<int64_t>(static_cast<LWindow*>(this))) != 0;
}

void LControlsTestDialog::OnInitDialog() {
  strip.Attach(this, kTestStripId);
  strip.SetSelectAfterCommand(kSelectCommand);
  strip.SetCloseCommand(kCloseCommand);
  strip.SetContextCommand(kContextCommand);
  // The letter is combined with the modifier flag, so W alone does not match.
  strip.closeShortcut = kKeyCtrl | 'W';
  strip.ShowCloseButtons();
  for (const char16_t* label : {u"Sequence 1", u"Sequence 2", u"Titles", u"Soundtrack"}) strip.AddItem(label, 0);
  strip.SelectFirst();
  SetEditCueText(this, PlatformGetDlgItem(hwnd, kTestPromptEditId), u"Search effects");
  MakeHyperlink(this, kTestLinkId, u"https://www.example.com/");
  // The binding carries the edit's id, the same id as the first tip.
  const LKeyBinding keys[] = {{kKeyCtrl | 'F', kTestPromptEditId}};
  const LToolTipPair tips[] = {{kTestPromptEditId, u"Find an effect"}, {kTestLinkId, u"Open the website"}};
  AddToolTips(this, &tooltip, tips, 2, keys, 1);
  const LListViewColumnSpec columns[] = {{u"Clip", 20, 0, true}, {u"Length", 8, 0, false}};
  InitListViewColumns(this, kDragListId, columns, 2);
  SetListViewPrompt(this, kDragListId, u"Drop clips here");
  AddRowColorsCustomDraw(this, kDragListId, 0x3A3A3A);
  SetImeTextChangedCommand(PlatformGetDlgItem(hwnd, kTestPromptEditId), kTestPromptEditId);
  LListDragger::Attach(this);
}

// The id fills the low word and the code the high one: EN_CHANGE (0x0300) from the edit 4301
// (0x10CD) is stored as 0x030010CD.
void LControlsTestDialog::OnCommand(uint16_t id, uint32_t code) { commands.push_back(id | code << 16); }

// The dialog has one list, so its id is not needed.
void LControlsTestDialog::OnDrop(int32_t, int32_t index) { lastDrop = index; }
