/*
 * Tests edit prompts and hyperlink controls in a small dialog with two edits and one static text.
 * The prompt tests send messages straight to the edit and compare what the window text says with
 * whether the prompt is active. The link tests swap the system's link opener for a recorder, so a
 * click adds to g_opened and starts no program. Because the opener hook and g_opened are global,
 * each test clears the list and puts the former hook back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemDialog.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/EditPrompt.h"
#include "ui/control/Hyperlink.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kEdit = 50, kOtherEdit = 51, kLink = 60;

using item_dialog::LRecordingWindow;

std::vector<std::u16string> g_opened;
// The hook is a plain function pointer without a context argument, so the links go to a global
// list. Returning true reports the link as opened.
bool RecordLink(const char16_t* link) {
  g_opened.emplace_back(link);
  return true;
}

class PromptsAndLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    static const LDialogTableItem items[] = {
        {kEditClassName, kEdit, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 100, 12},
        {kEditClassName, kOtherEdit, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 30, 100, 12},
        {kStaticClassName, kLink, u"Visit us", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 10, 50, 60, 10}};
    dialog = item_dialog::MakeItemDialog(&window, items, 3, 200, 80);
    ASSERT_NE(dialog, 0u);
    edit = PlatformGetDlgItem(dialog, kEdit);
    link = PlatformGetDlgItem(dialog, kLink);
    g_opened.clear();
    // The former hook is kept for TearDown, so later tests do not inherit the recorder.
    previousOpener = GetLinkOpenerHook();
    SetLinkOpenerHook(&RecordLink);
  }
  void TearDown() override {
    SetLinkOpenerHook(previousOpener);
    PlatformDestroyWindow(dialog);
  }
  std::u16string Text(PlatformWindow w) {
    // The question mark shows up in the result if WM_GETTEXT writes nothing, so such a failure
    // cannot pass for an empty text.
    char16_t buffer[300] = {u'?'};
    PlatformSendMessage(w, WM_GETTEXT, 300, reinterpret_cast<int64_t>(buffer));
    return buffer;
  }
  // Press and release both carry position 0, so the cursor alone says where the release happens.
  // It is moved between the two messages, and inside = false puts it 20 pixels beyond the right
  // edge.
  void Click(uint32_t down, uint32_t up, bool inside) {
    LRect r;
    PlatformGetWindowRect(link, &r);
    PlatformSendMessage(link, down, 0, 0);
    PlatformSetCursorPos(inside ? r.left + 2 : r.right + 20, r.top + 2);
    PlatformSendMessage(link, up, 0, 0);
  }
  LRecordingWindow window;
  LLinkOpener previousOpener = nullptr;
  PlatformWindow dialog = 0, edit = 0, link = 0;
};

// Follows one edit through its states: prompt, typed text, prompt again, empty with focus, and set
// text. While the prompt is active, both the text and its length must read as empty, or callers
// would take the prompt for input.
TEST_F(PromptsAndLinks, CodeNeverReadsThePromptAndTypingReplacesIt) {
  SetEditCueText(&window, edit, u"Search effects");
  EXPECT_TRUE(EditPromptActive(edit));
  EXPECT_EQ(Text(edit), u"");
  EXPECT_EQ(PlatformSendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 0);
  PlatformSetFocus(edit);
  EXPECT_TRUE(EditPromptActive(edit)) << "the focused mode keeps the prompt";
  PlatformSendMessage(edit, WM_CHAR, 'a', 0);
  EXPECT_FALSE(EditPromptActive(edit));
  EXPECT_EQ(Text(edit), u"a") << "a letter replaces the prompt";
  PlatformSendMessage(edit, WM_CHAR, VK_BACK, 0);
  EXPECT_TRUE(EditPromptActive(edit)) << "Backspace brings it back";
  EXPECT_EQ(Text(edit), u"");
  EXPECT_EQ(PlatformSendMessage(edit, WM_KEYDOWN, VK_END, 0), 0);
  // An empty text while focused leaves the edit empty; unfocused shows the prompt.
  PlatformSendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<int64_t>(u"x"));
  // Unlike Backspace above, clearing the text by message does not bring the prompt back while the
  // edit has the focus.
  PlatformSendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<int64_t>(u""));
  EXPECT_FALSE(EditPromptActive(edit));
  // Another control has to take the focus, since the loss of it is what triggers the prompt.
  PlatformSetFocus(PlatformGetDlgItem(dialog, kOtherEdit));
  EXPECT_TRUE(EditPromptActive(edit)) << "losing the focus while empty shows it";
  ChangeEditPrompt(edit, u"Type a name");
  EXPECT_EQ(Text(edit), u"");
  // Text set from code replaces an active prompt without the edit having the focus.
  PlatformSendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<int64_t>(u"Clip"));
  EXPECT_EQ(Text(edit), u"Clip");
}

TEST_F(PromptsAndLinks, ALinkOpensCutOnEitherButtonAndOnlyForWebAndMail) {
  // The link has 23 + 9000 = 9023 units, of which 8193 reach the opener.
  const std::u16string longLink = u"https://example.com/?q=" + std::u16string(9000, u'a');
  MakeHyperlink(&window, kLink, longLink.c_str());
  EXPECT_EQ(HyperlinkTarget(link).size(), static_cast<size_t>(kHyperlinkMax));
  Click(WM_RBUTTONDOWN, WM_RBUTTONUP, true);
  ASSERT_EQ(g_opened.size(), 1u) << "a right click follows the link";
  EXPECT_EQ(g_opened[0].size(), 8193u);
  Click(WM_LBUTTONDOWN, WM_LBUTTONUP, false);
  EXPECT_EQ(g_opened.size(), 1u) << "released outside: nothing";
  struct Case {
    const char16_t* link;
    bool opened;
  } cases[] = {{u"http://example.com", true}, {u"MAILTO:help@example.com", true},
               {u"file:///etc/passwd", false}, {u"/usr/bin/xterm", false},
               {u"javascript:alert(1)", false}, {u"https://a.example\n--x", false}};
  for (const Case& c : cases) {
    g_opened.clear();
    SetHyperlinkTarget(&window, kLink, c.link);
    Click(WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    EXPECT_EQ(g_opened.size(), c.opened ? 1u : 0u) << std::string(c.link, c.link + 5);
  }
  // Without a link the click is the control's command, its other notices are taken.
  SetHyperlinkTarget(&window, kLink, nullptr);
  window.commands.clear();
  Click(WM_LBUTTONDOWN, WM_LBUTTONUP, true);
  // The shift binds tighter than the bar, so the id fills the low word and the notice code the
  // high word. This notice must not add a second entry to the commands.
  PlatformSendMessage(dialog, WM_COMMAND, kLink | STN_DBLCLK << 16, static_cast<int64_t>(link));
  EXPECT_EQ(window.commands, (std::vector<uint32_t>{kLink}));
}

}  // namespace
