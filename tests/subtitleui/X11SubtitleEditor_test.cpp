// The subtitle editor on a real X server, opened the way the main window's
// subtitle command opens it: xdotool types a cue into the text box, leaves
// with Escape and keeps the change with "Save" (the closing question's
// default), and the project holds the cue as one "Edit Subtitles" undo step.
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
#include "platform/Window.h"
#include "platform/X11Display.h"
#include "platform/controls/StandardControls.h"
#include "project/Project.h"
#include "project/clips/BlankClip.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleStream.h"
#include "subtitleui/SubtitleEditorDesktop.h"
#include "subtitleui/SubtitlesDialog.h"

namespace {

// OpenSubtitleEditor holds the test thread until the editor is closed, so whatever drives or ends
// it is started beforehand: an xdotool process that waits for the windows by title, and a watchdog
// thread that posts kGiveUp to a guard window after 30 seconds. GuardProc turns that message into
// closing the editor and quitting the message loop. Once the call returns, both helpers are
// stopped and the display is closed before the project is checked.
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
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

TEST(X11SubtitleEditor, ACueTypedByXdotoolIsAppliedAsOneUndoStep) {
  ScopedKeyStore store;
  PlatformRegisterStandardControls();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  // The open call takes no display name, so the server's name has to be in the environment first.
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;

  LProject project;
  LSequence& sequence = *project.GetCurrentSequence();
  LHandle videoTrack = 0;
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    // Keeps the first video track: once videoTrack is nonzero, later ones are passed over.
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
  // Narrows each char16_t to one char, which keeps the text intact only while kTyped is plain
  // ASCII.
  const std::string typed(kTyped, kTyped + std::char_traits<char16_t>::length(kTyped));
  // Each "search --sync" blocks until its window exists, so xdotool can start before the editor
  // opens. "--args 1" limits "type" to one argument; without it "key" and "Escape" would be typed
  // as text too.
  const pid_t typist = xvfb_test::SpawnTool({"xdotool", "search", "--sync", "--name", "^Subtitles - Sequence 1$",
                                             "windowfocus", "--sync", "type", "--delay", "15", "--args", "1", typed, "key",
                                             "Escape", "search", "--sync", "--name", "^Unsaved Changes$", "windowfocus",
                                             "--sync", "key", "Return"},
                                            "", -1, true);
  ASSERT_GT(typist, 0);
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    // False only when 30 seconds pass with done still unset; a done set before the wait begins is
    // seen at once.
    if (!cv.wait_for(hold, std::chrono::seconds(30), [&] { return done; })) PlatformPostWindowMessage(guard, kGiveUp, 0, 0);
  });

  // Counted after the blank clip is added, so that the setup is not taken for the editor's undo
  // step.
  const int64_t states = project.CountStates();
  const bool changed = OpenSubtitleEditor(project, guard, 16, 9);
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  cv.notify_all();
  // Joined before the guard window is destroyed, because the watchdog may still post to it.
  watchdog.join();
  // In a failing run xdotool may still be waiting for a window; the signal ends it so that the
  // wait below returns.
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
  const std::u16string got(static_cast<const LSubtitleClip*>(cue)->Text().c_str());
  EXPECT_EQ(got, kTyped) << std::string(got.begin(), got.end());
  // What the export is handed: the main channel's stream holds the cue.
  LArray<LSubtitleStream*> streams;
  project.GetCurrentSequence()->BuildSubtitleStreams(streams, 0, 1080, 0);
  ASSERT_GE(streams.used, 1u);
  ASSERT_EQ(streams[0]->cues.used, 1u);
  EXPECT_EQ(streams[0]->cues[0].start, 0);
  // xdotool enters text but no times, so 0 and 3000 are what the editor itself gives the cue.
  EXPECT_EQ(streams[0]->cues[0].duration, 3000);
  FreeSubtitleStreams(streams);
}

}  // namespace
