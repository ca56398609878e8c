/*
 * Joins a platform window to the element dialog that fills its client area. Initialisation creates
 * the child control, attaches the content to it and sizes both; from then on window messages reach
 * the content as event records or notifications. Destruction closes the content before the
 * placement is saved and file drops end.
 */
#include "ui/element/ElementWindow.h"

#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/Dialog.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementDialog.h"
#include "ui/element/FileListPanel.h"
#include "ui/window/WindowPlacement.h"

void LElementWindow::OnInitDialog() {
  CenterOnParent(hwnd);
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  const int32_t width = client.right - client.left, height = client.bottom - client.top;
  PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, hwnd, kElementWindowChild,
                       nullptr);
  // Set before attaching and cleared only after Close, so the content can reach its window during
  // both.
  content->window = this;
  content->AttachToDialog(this, kElementWindowChild);
  content->MakeAccessible();
  uint32_t grey = kElementWindowBackground;
  LElementRequest background{kReqSetBackground, reinterpret_cast<uint64_t>(&grey), 4, 2};
  content->HandleRequest(background);
  // The child already has this size; the call records it in the content's control and runs its
  // resize.
  OnSize(width, height);
  AcceptDroppedFiles(this, this);
  acceptingDrops = true;
  if (content->control.hwnd) PlatformSetFocus(content->control.hwnd);
}

void LElementWindow::OnDestroy() {
  content->Close();
  content->window = nullptr;
  SavePlacement(section);
  if (acceptingDrops) StopAcceptingDroppedFiles(this, this);
  acceptingDrops = false;
}

void LElementWindow::OnHelp() { content->OnHelp(); }

void LElementWindow::OnCommand(uint16_t id, uint32_t code) { content->OnNotify(id, static_cast<int32_t>(code), nullptr); }

void LElementWindow::OnSize(int32_t width, int32_t height) {
  const PlatformWindow child = PlatformGetDlgItem(hwnd, kElementWindowChild);
  // A resize that comes before the child exists has nothing to arrange.
  if (!child) return;
  PlatformMoveWindow(child, 0, 0, width, height, true);
  content->control.width = width;
  content->control.height = height;
  content->control.OnSize();
}

bool LElementWindow::OnChar(char16_t character) {
  LElementEvent event{kEvChar, character, 0, 2};
  content->HandleEvent(event);
  return true;
}

bool LElementWindow::OnKeyDown(uint32_t keyCode) {
  // The low 16 bits hold the key. Any key but space is reported as not handled.
  if ((keyCode & 0xFFFF) != 32) return false;
  LElementEvent event{kEvKeyDown, 32, 0, 2};
  return content->HandleEvent(event) == 1;
}

bool LElementWindow::WantsIme(PlatformWindow window, uint64_t wparam) {
  (void)window, (void)wparam;
  return AskElementFlag(content, kReqFocusedQuery);
}

void LElementWindow::OnDropFiles(const std::vector<std::u16string>& paths) {
  LDroppedFileList drop;
  drop.paths = paths;
  // The event points at a local list, so the content must take what it needs before HandleEvent
  // returns.
  LElementEvent event{kEvFilesDropped, reinterpret_cast<uint64_t>(&drop), sizeof drop, 2};
  content->HandleEvent(event);
}

bool LElementWindow::Run(PlatformWindow parent, const char16_t* sectionName, int32_t width, int32_t height) {
  // Half of each size goes along: 80 by 30 also passes 40 and 15.
  return RunModal(parent, sectionName, width, height, width / 2, height / 2);
}
