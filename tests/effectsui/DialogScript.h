// Helpers of the transition dialog tests: the active dialog's items and
// the text of the balloon tip that shows now.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/Dialog.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/controls/Tooltip.h"
#include "ui/res/DialogResources.h"
#include "ui/dark/DarkCheckBox.h"

namespace dialog_script {

// The helpers that take an item id look it up in this window, so they work only while the dialog
// under test is the active one, as it is inside a scripted step.
inline PlatformWindow Dialog() { return PlatformGetActiveWindow(); }

inline std::u16string Text(int32_t id) {
  char16_t text[512] = {};
  PlatformGetDlgItemText(Dialog(), id, text, 512);
  return text;
}

inline std::u16string Title() {
  char16_t text[260] = {};
  PlatformGetWindowText(Dialog(), text, 260);
  return text;
}

inline int64_t Send(int32_t id, uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
  return PlatformSendDlgItemMessage(Dialog(), id, message, wparam, lparam);
}

inline std::u16string ComboItem(int32_t id, int64_t index) {
  char16_t text[260] = {};
  // A negative index, which CB_GETCURSEL gives when nothing is selected, ends here before it could
  // be cast to a huge unsigned one. ComboText relies on this to return an empty string.
  if (index < 0 || Send(id, CB_GETLBTEXT, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(text)) < 0)
    return u"";
  return text;
}
inline std::u16string ComboText(int32_t id) { return ComboItem(id, Send(id, CB_GETCURSEL)); }
inline std::u16string ComboItems(int32_t id) {
  std::u16string all;
  const int64_t count = Send(id, CB_GETCOUNT);
  // Joins the entries with commas and no spaces, so a whole list can be compared with one literal.
  for (int64_t i = 0; i < count; ++i) all += (i ? u"," : u"") + ComboItem(id, i);
  return all;
}
inline void Select(int32_t id, int64_t index) {
  // CB_SETCURSEL does not notify the parent, so the WM_COMMAND a user's choice would cause is sent
  // by hand, with the notification code in the high word and the item id in the low one.
  Send(id, CB_SETCURSEL, static_cast<uint64_t>(index));
  PlatformSendMessage(Dialog(), WM_COMMAND, (uint64_t{CBN_SELCHANGE} << 16) | static_cast<uint16_t>(id),
                      static_cast<int64_t>(PlatformGetDlgItem(Dialog(), id)));
}
// Sets a check box, dark or native, and tells the dialog as a click would.
inline void Check(int32_t id, bool on) {
  const PlatformWindow button = PlatformGetDlgItem(Dialog(), id);
  if (LDarkButton* dark = DarkButtonOf(button)) dark->SetChecked(on ? 1 : 0);
  else PlatformSendMessage(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  // Setting the check sends no notification either. The high word stays 0, which is BN_CLICKED.
  PlatformSendMessage(Dialog(), WM_COMMAND, static_cast<uint16_t>(id), static_cast<int64_t>(button));
}
inline void Command(uint16_t id) { PlatformSendMessage(Dialog(), WM_COMMAND, id, 0); }

// The visible balloon's text, empty when none shows.
inline std::u16string BalloonText() {
  // Carries the result out of the callback, which cannot capture and gets this struct's address as
  // its parameter.
  struct Found {
    std::u16string text;
  } found;
  PlatformEnumThreadWindows(
      PlatformCurrentThreadId(),
      [](PlatformWindow window, int64_t param) {
        // A hidden tooltip can still have a current tool, so hidden windows are passed over before
        // asking.
        if (!PlatformIsWindowVisible(window)) return true;
        char16_t text[260] = {};
        LToolInfo info;
        info.textBuffer = text;
        info.textBufferSize = 260;
        // The tooltip writes into the local buffer, which lasts for this call only, so the text is
        // copied into found. Returning false then stops at the first balloon with text.
        if (PlatformSendMessage(window, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<int64_t>(&info)) && text[0]) {
          reinterpret_cast<Found*>(param)->text = text;
          return false;
        }
        return true;
      },
      reinterpret_cast<int64_t>(&found));
  return found.text;
}

// Saves a PNG of the window, painted afresh, when RODUVIDO_SHOTS names a
// folder.
inline void Shot(PlatformWindow window, const char* name) {
  const char* dir = std::getenv("RODUVIDO_SHOTS");
  if (!dir || !window) return;
  // RDW_UPDATENOW makes the window and its children paint before the call returns, so the picture
  // shows their present state.
  PlatformRedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  PlatformSaveWindowScreenshot(window, (std::string(dir) + "/" + name + ".png").c_str());
}

// Dialogs run offscreen on virtual time, driven by scripted input steps.
class DialogTest : public ::testing::Test {
 protected:
  // The control classes come first, as dialogs are built from them. Virtual time has to be running
  // before a test queues its steps.
  void SetUp() override {
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
    ASSERT_TRUE(RegisterUiDialogs());
  }
  void TearDown() override {
    // Steps that a failed test left in the queue must not run in the next test's dialog.
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

}  // namespace dialog_script
