/*
 * Checks the main window object without calling Create: its parts, start settings, title,
 * command-line files and worker threads. Construction makes the parts and reads the settings, so
 * stored values and failing parts must be prepared before it. GetMainWindow returns the living
 * window and null once it is gone. The doubles are declared before the window, so they are still
 * there to log its teardown.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "MainWindowDoubles.h"
#include "ScratchFolder.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/Thread.h"
#include "mainwindow/SettingsAccessors.h"

namespace {

using Log = std::vector<std::string>;

// Gives the number as RecordingParts writes it, so the expected and the logged lines compare as
// text.
std::string K(LMainPartKind kind) { return std::to_string(static_cast<int>(kind)); }

// Parts are freed in exactly the reverse of the order in which they were made, so a later part may
// rely on an earlier one for its whole life.
TEST(MainWindowObject, BuildsAndTearsDownInOrder) {
  ScopedKeyStore store;
  RecordingCommands commands;
  RecordingParts parts;
  {
    LMainWindow window(&commands, &parts, nullptr);
    EXPECT_EQ(GetMainWindow(), &window);
    Log made;
    for (LMainPartKind kind :
         {kPartFirstProject, kPartBackgroundQueue, kPartThumbCache, kPartMediaBinDock, kPartClipPreviewDock,
          kPartSequencePreviewDock, kPartSequenceWindowDock, kPartElementPanel, kPartExportJobQueue,
          kPartExportSupport, kPartSplitter1, kPartSplitter2, kPartSplitter3, kPartGuide, kPartTabStrip}) {
      made.push_back("+" + K(kind));
    }
    EXPECT_EQ(parts.log, made);
    // Leaves only the lines of the destructor, which runs at the end of this block.
    parts.log.clear();
  }
  EXPECT_EQ(GetMainWindow(), nullptr);
  Log freed;
  for (LMainPartKind kind :
       {kPartTabStrip, kPartGuide, kPartSplitter3, kPartSplitter2, kPartSplitter1, kPartExportSupport,
        kPartExportJobQueue, kPartElementPanel, kPartSequenceWindowDock, kPartSequencePreviewDock,
        kPartClipPreviewDock, kPartMediaBinDock, kPartThumbCache, kPartBackgroundQueue, kPartFirstProject}) {
    freed.push_back("-" + K(kind));
  }
  EXPECT_EQ(parts.log, freed);
}

TEST(MainWindowObject, PartsThatCannotBeMadeAreLeftOut) {
  ScopedKeyStore store;
  RecordingCommands commands;
  RecordingParts parts;
  parts.failing[kPartGuide] = true;
  LMainWindow window(&commands, &parts, nullptr);
  EXPECT_EQ(window.Part(kPartGuide), nullptr);
  // The tab strip is made after the guide, so this shows that a failed part does not stop the ones
  // that follow.
  EXPECT_NE(window.Part(kPartTabStrip), nullptr);
}

TEST(MainWindowObject, ReadsItsStartSettings) {
  ScopedKeyStore store;
  WriteSettingBool(u"Settings", u"ShowWelcomeDialog", false);
  WriteSettingBool(u"Settings", u"MainWindowNarrowLayout", true);
  RecordingCommands commands;
  RecordingParts parts;
  LMainWindow window(&commands, &parts, nullptr);
  // The flag is the inverse of the stored setting: ShowWelcomeDialog false gives true.
  EXPECT_TRUE(window.welcomeSuppressed);
  EXPECT_TRUE(window.narrowLayout);
  // Nothing was stored for the volume, so this is its starting value.
  EXPECT_EQ(window.playerVolume, 127);
}

TEST(MainWindowObject, CommandLineFilesGoToTheCommands) {
  MainWindowWorld world;
  const char16_t* arguments[] = {u"/usr/bin/roduvido", u"/home/a/clip.mp4"};
  world.window->OpenCommandLineFiles(arguments, 2);
  EXPECT_EQ(world.commands.opened, std::vector<std::string>{"/home/a/clip.mp4"});
}

TEST(MainWindowObject, TitleShowsTheFileAndItsState) {
  MainWindowWorld world;
  // Only the name after the last separator is shown, with either kind of slash, and the star marks
  // the true flag.
  world.window->UpdateTitle(u"/home/a/b.kqj", true);
  EXPECT_EQ(U8(world.window->title), "Roduvido by QVX Software - b.kqj*");
  world.window->UpdateTitle(u"C:\\a\\b.kqj", false);
  EXPECT_EQ(U8(world.window->title), "Roduvido by QVX Software - b.kqj");
  // Nothing follows the colon, so the name is empty while the separator and the star remain.
  world.window->UpdateTitle(u"C:", true);
  EXPECT_EQ(U8(world.window->title), "Roduvido by QVX Software - *");
  world.window->UpdateTitle(u"", false);
  EXPECT_EQ(U8(world.window->title), "Roduvido by QVX Software");
}

// A worker that stops when asked, or one that holds on until released.
class TestWorker : public LThread {
 public:
  // The flag is not owned. A null pointer selects the worker that obeys a stop request.
  explicit TestWorker(std::atomic<bool>* release) : release_(release) {}
  void Run() override {
    // This branch does not look at IsCancelled, so a request to stop cannot end it; only the flag
    // does.
    if (release_) {
      while (!release_->load()) WaitMs(5);
    } else {
      while (!IsCancelled()) WaitMs(1000);
    }
  }

 private:
  std::atomic<bool>* release_;
};

TEST(MainWindowObject, WorkersStopWithinTheirBound) {
  MainWindowWorld world;
  std::atomic<bool> release{false};
  auto* stubborn = new TestWorker(&release);
  ASSERT_TRUE(stubborn->StartBelowNormal());
  // The window takes the worker over; the test does not delete it.
  world.window->AdoptWorker(stubborn);
  // It outlives a short bound and is kept, not freed under it.
  EXPECT_EQ(world.window->StopWorkers(20), 1);
  release = true;
  // The result is the number of workers still running. Reaching 0 also means that the thread no
  // longer reads release, a local of this test.
  EXPECT_EQ(world.window->StopWorkers(10000), 0);
  auto* cooperative = new TestWorker(nullptr);
  ASSERT_TRUE(cooperative->StartBelowNormal());
  world.window->AdoptWorker(cooperative);
  EXPECT_EQ(world.window->StopWorkers(10000), 0);
}

}  // namespace
