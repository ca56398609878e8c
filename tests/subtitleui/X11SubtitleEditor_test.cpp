// The subtitle editor on a real X server, opened the way the main window's
// subtitle command opens it: xdotool types a cue into the text box, the
// window is applied, and the project holds the cue as one "Edit Subtitles"
// undo step.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "ScopedKeyStore.h"
#include "Xvfb.h"
#include "platform/Dialog.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/X11Display.h"
#include "platform/controls/StandardControls.h"
#include "project/Project.h"
#include "project/clips/BlankClip.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/subtitles/SubtitleClip.h"
#include "subtitleui/SubtitleEditorDesktop.h"
#include "subtitleui/SubtitlesDialog.h"

namespace {

constexpr uint32_t kGiveUp = WM_APP + 7;
constexpr const char16_t* kTyped = u"Typed by xdotool";

int64_t GuardProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == kGiveUp) {
    // A failing run: close the editor (as discarded) and whatever it shows.
    if (PlatformWindow editor = PlatformFindWindow(nullptr, u"Subtitles - Sequence 1")) {
      PlatformPostWindowMessage(editor, WM_CLOSE, 0, 0);
    }
    PlatformPostQuitMessage(0);
  }
  if (message == WM_TIMER) {
    // Applied once the whole text has arrived in the editor's text box.
    if (PlatformWindow editor = PlatformFindWindow(nullptr, u"Subtitles - Sequence 1")) {
      char16_t text[64] = {};
      PlatformGetDlgItemText(editor, kSubTextBoxId, text, 64);
      if (std::u16string(text) == kTyped) {
        PlatformKillTimer(window, 1);
        PlatformPostWindowMessage(editor, WM_COMMAND, IDOK, 0);
      }
    }
    return 0;
  }
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

TEST(X11SubtitleEditor, ACueTypedByXdotoolIsAppliedAsOneUndoStep) {
  ScopedKeyStore store;
  PlatformRegisterStandardControls();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;

  LProject project;
  LSequence& sequence = *project.GetCurrentSequence();
  LHandle videoTrack = 0;
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    if (!videoTrack && t->GetKind() == kTrackVideo) videoTrack = t->GetHandle();
  }
  LBlankClip blank;
  blank.handle = NewHandle();
  blank.length = blank.out = 20000;
  ASSERT_NE(sequence.AddClipToTrack(&project, blank, videoTrack, 0), 0u);

  LWindowClass c;
  c.name = u"SubtitleEditorGuard";
  c.proc = &GuardProc;
  PlatformRegisterClass(c);
  const PlatformWindow guard =
      PlatformCreateWindow(0, u"SubtitleEditorGuard", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr);
  PlatformSetTimer(guard, 1, 50, nullptr);
  const std::string typed(kTyped, kTyped + std::char_traits<char16_t>::length(kTyped));
  const pid_t typist = xvfb_test::SpawnTool({"xdotool", "search", "--sync", "--name", "^Subtitles - Sequence 1$",
                                             "windowfocus", "--sync", "type", "--delay", "15", typed},
                                            "", -1, true);
  ASSERT_GT(typist, 0);
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!cv.wait_for(hold, std::chrono::seconds(30), [&] { return done; })) PlatformPostWindowMessage(guard, kGiveUp, 0, 0);
  });

  const int64_t states = project.CountStates();
  const bool changed = OpenSubtitleEditor(project, guard, 16, 9);
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  kill(typist, SIGTERM);
  xvfb_test::WaitTool(typist);
  PlatformDestroyWindow(guard);
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_TRUE(changed);
  EXPECT_EQ(project.CountStates(), states + 1);
  ASSERT_NE(project.GetUndoLabel(), nullptr);
  EXPECT_EQ(std::u16string(project.GetUndoLabel()), u"Edit Subtitles");
  const LClip* cue = project.GetCurrentSequence()->GetMainSubtitleTrack().clips;
  ASSERT_NE(cue, nullptr);
  EXPECT_TRUE(static_cast<const LSubtitleClip*>(cue)->Text().Equals(kTyped));
}

}  // namespace
