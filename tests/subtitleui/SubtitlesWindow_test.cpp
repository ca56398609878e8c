// The editor's window scripted on the offscreen display: typing into the
// text box makes a row, the Format tab shows its page, Apply hands the cue
// back; and the file details dialog refuses a title of spaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "SubtitleEditorHostDouble.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TabControl.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "base/system/SettingsAccess.h"
#include "subtitleui/SpeechToTextSubtitleDialog.h"
#include "subtitleui/SubtitleEditorDesktop.h"
#include "subtitleui/SubtitleFileDetailsDialog.h"
#include "subtitleui/SubtitlesDialog.h"

namespace {

// Gives the scripted steps the dialog they act on, which doesn't exist yet when the steps are
// queued. Each test queues its steps first and then calls a function that runs a dialog and
// returns once a step has sent IDOK or IDCANCEL. The steps drive the controls by messages and
// store what they see in locals, which the test checks after the dialog has closed.
PlatformWindow Active() { return PlatformGetActiveWindow(); }

// Keeps a picture of the window where RODUVIDO_SHOTS names a folder.
void Shot(PlatformWindow window, const char* name) {
  if (const char* dir = std::getenv("RODUVIDO_SHOTS")) {
    // Paints the window and its children at once, so the picture shows the state the step has just
    // set and not an earlier one.
    PlatformRedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PlatformSaveWindowScreenshot(window, (std::string(dir) + "/" + name).c_str());
  }
}

bool IsShown(PlatformWindow dialog, int32_t id) { return PlatformIsWindowVisible(PlatformGetDlgItem(dialog, id)); }

class SubtitlesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control classes must be registered before a window of the static class can be created
    // below.
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
    owner = PlatformCreateWindow(0, kStaticClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, nullptr);
  }
  void TearDown() override {
    // Steps left over from a test that ended early are dropped first, so that they can't run in
    // the next test's dialog.
    PlatformClearInputScript();
    PlatformDestroyWindow(owner);
    PlatformStopVirtualTime();
  }
  ScopedKeyStore store;
  PlatformWindow owner = 0;
};

TEST_F(SubtitlesWindow, TypedCueShowsInTheListAndApplyHandsItBack) {
  LProject project;
  project.GetCurrentSequence()->length = 60000;
  auto* old = new LSubtitleClip;
  old->offset = 5000;
  old->length = old->out = 2000;
  old->SetText(u"An older line");
  project.GetCurrentSequence()->AddMainSubtitleClip(old);
  SubtitleHostDouble host;
  LSubtitlesDialog editor(project, &host, 16, 9);
  int64_t rowsAfterTyping = 0;
  bool listShown = false, formatShown = false, listHiddenOnFormat = false;
  std::u16string caption;
  // The lambda captures locals by reference, which holds because it runs inside RunSubtitlesDialog
  // further down, while this function is still active.
  PlatformScriptInput([&] {
    PlatformWindow d = Active();
    char16_t text[128] = {};
    PlatformGetWindowText(d, text, 128);
    caption = text;
    // A new cue: nothing selected, then text typed into the text box.
    editor.SelectRows({});
    PlatformSetDlgItemText(d, kSubTextBoxId, u"Typed in the box");
    rowsAfterTyping = PlatformSendDlgItemMessage(d, kSubListId, LVM_GETITEMCOUNT, 0, 0);
    listShown = IsShown(d, kSubListId);
    Shot(d, "subtitles-text.png");
  });
  PlatformScriptInput([&] {
    PlatformWindow d = Active();
    editor.SelectRows({0});
    // As with the Windows tab control, setting the current tab by message sends no notification,
    // so the step sends TCN_SELCHANGE itself to make the dialog switch its page.
    PlatformSendDlgItemMessage(d, kSubTabStripId, TCM_SETCURSEL, 1, 0);
    LNotifyHeader header;
    header.from = PlatformGetDlgItem(d, kSubTabStripId);
    header.id = kSubTabStripId;
    header.code = TCN_SELCHANGE;
    PlatformSendMessage(d, WM_NOTIFY, kSubTabStripId, reinterpret_cast<int64_t>(&header));
    formatShown = IsShown(d, kFmtSizeField);
    listHiddenOnFormat = !IsShown(d, kSubListId);
    Shot(d, "subtitles-format.png");
    if (std::getenv("RODUVIDO_SHOTS")) {
      PlatformSetWindowPos(d, 0, 0, 0, 1400, 900, SWP_NOMOVE | SWP_NOZORDER);
      // Sent again after the resize, so that the page is laid out for the new size before the
      // picture is taken. This branch serves the pictures alone and checks nothing.
      PlatformSendMessage(d, WM_NOTIFY, kSubTabStripId, reinterpret_cast<int64_t>(&header));
      editor.OnCommand(kSubTabChanged, 0);
      Shot(d, "subtitles-format-large.png");
    }
    // Closes the dialog as Apply does, which makes RunSubtitlesDialog return true.
    PlatformSendMessage(d, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(RunSubtitlesDialog(&editor, owner));
  EXPECT_EQ(caption, u"Subtitles - " + std::u16string(project.GetCurrentSequence()->name.c_str()));
  EXPECT_EQ(rowsAfterTyping, 2);
  EXPECT_TRUE(listShown);
  EXPECT_TRUE(formatShown);
  EXPECT_TRUE(listHiddenOnFormat);
  // Counted after the dialog has closed, so the one extra state comes from handing the subtitles
  // back and not from the editing.
  const int64_t states = project.CountStates();
  HandSubtitlesBack(project, editor);
  EXPECT_EQ(project.CountStates(), states + 1);
  int32_t cues = 0;
  bool typed = false;
  for (const LClip* c = project.GetCurrentSequence()->GetMainSubtitleTrack().clips; c; c = c->next) {
    ++cues;
    // The comparison is gathered over the whole list, because the typed cue's place among the
    // clips isn't what is tested.
    typed = typed || static_cast<const LSubtitleClip*>(c)->Text().Equals(u"Typed in the box");
  }
  EXPECT_EQ(cues, 2);
  EXPECT_TRUE(typed);
}

// The title is trimmed and checked when OK is pressed, and the caller's strings change only when
// the dialog is accepted. After spaces and a Cancel they still hold the values passed in; after "
// My film  " and OK the title arrives trimmed.
TEST_F(SubtitlesWindow, DetailsRefuseATitleOfSpacesAndKeepTheBuffersOnCancel) {
  std::u16string title = u"Sequence 1", author = u"me";
  bool stillOpen = false;
  PlatformScriptInput([&] {
    PlatformSetDlgItemText(Active(), kDetailsTitleField, u"    ");
    PlatformSendMessage(Active(), WM_COMMAND, IDOK, 0);
  });
  PlatformScriptInput([&] {
    // Looking for the title field shows that the active window is still the details dialog and not
    // another window that became active after the refusal.
    stillOpen = Active() != 0 && PlatformGetDlgItem(Active(), kDetailsTitleField) != 0;
    Shot(Active(), "subtitle-details.png");
    PlatformSendMessage(Active(), WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(ShowSubtitleFileDetailsDialog(owner, &title, &author));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(title, u"Sequence 1");
  EXPECT_EQ(author, u"me");
  // Both earlier steps were used up by the first dialog, so this one runs in the second.
  PlatformScriptInput([&] {
    PlatformSetDlgItemText(Active(), kDetailsTitleField, u"  My film  ");
    PlatformSendMessage(Active(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(ShowSubtitleFileDetailsDialog(owner, &title, &author));
  EXPECT_EQ(title, u"My film");
}

TEST_F(SubtitlesWindow, DeleteKeyDeletesInTheListAndIsTheTextBoxsOwnThere) {
  LProject project;
  project.GetCurrentSequence()->length = 60000;
  for (int i = 0; i < 2; ++i) {
    auto* cue = new LSubtitleClip;
    cue->offset = i * 2000;
    cue->length = cue->out = 1000;
    cue->SetText(u"cue");
    project.GetCurrentSequence()->AddMainSubtitleClip(cue);
  }
  SubtitleHostDouble host;
  host.answers = {1};  // "Discard" when leaving
  LSubtitlesDialog editor(project, &host, 16, 9);
  size_t rowsAfterListKey = 0;
  bool textBoxKeepsIt = true;
  PlatformScriptInput([&] {
    PlatformWindow d = Active();
    editor.SelectRows({0});
    PlatformWindow list = PlatformGetDlgItem(d, kSubListId);
    // The meaning of the Delete key depends on the focus, so it is set before each of the two
    // attempts.
    PlatformSetFocus(list);
    PlatformSendMessage(list, WM_KEYDOWN, VK_DELETE, 0);
    rowsAfterListKey = editor.Rows().size();
    PlatformSetFocus(PlatformGetDlgItem(d, kSubTextBoxId));
    // False means that the editor leaves the key alone, and the text box can then delete a
    // character with it.
    textBoxKeepsIt = !editor.TranslateKey(VK_DELETE, false, false);
    // Deleting a row counts as an unsaved change, so leaving asks, and the answer queued above
    // discards it.
    PlatformSendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(RunSubtitlesDialog(&editor, owner)) << "discarded";
  EXPECT_EQ(rowsAfterListKey, 1u);
  EXPECT_TRUE(textBoxKeepsIt);
}

TEST_F(SubtitlesWindow, SpeechSettingsShowTheStoredLookAndApplyKeepsIt) {
  // Stored before the dialog opens, since its fields are filled from the settings.
  WriteSettingInt(u"SubtitleTextClipSettings", u"TextBackgroundOpacity", 40);
  WriteSettingInt(u"TranscriptDialog", u"SpchRecLang", 98);
  LProject project;
  project.GetCurrentSequence()->length = 60000;
  std::u16string opacity, language;
  PlatformScriptInput([&] {
    PlatformWindow d = Active();
    char16_t text[64] = {};
    PlatformGetDlgItemText(d, kSttOpacityField, text, 64);
    opacity = text;
    PlatformGetDlgItemText(d, kSttLanguageList, text, 64);
    language = text;
    Shot(d, "speech-to-text.png");
    PlatformSendMessage(d, WM_COMMAND, IDOK, 0);
  });
  LTextStyle style;
  ASSERT_TRUE(ShowSpeechToTextSubtitleDialog(project, owner, true, &style));
  EXPECT_EQ(opacity, u"40");
  EXPECT_EQ(language, u"Sundanese");
  // The style handed to the caller carries 40 and not 102, unlike the sample cue inside the
  // dialog, which uses the byte scale.
  EXPECT_EQ(style.TextBackOpacity, 40) << "a percentage, as the opener expects";
}

}  // namespace
