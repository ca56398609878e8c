/*
 * Runs the import of chosen items against fake device streams and checks the return code, the
 * output paths, the error text and what is left on disk. An item carries either a local path,
 * which is handed back unchanged, or a stream, whose bytes are pulled in chunks into a new file.
 * The codes seen here are 0 for success, 1 for a cancel and 2 when an item was left out. The last
 * test goes through the windowed call, which picks its own folder and runs with the dialogs
 * registered and virtual time started.
 */
#include "ui/window/ShellItemImport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/OffscreenDisplay.h"
#include "platform/controls/StandardControls.h"
#include "ui/res/DialogResources.h"

namespace {

namespace fs = std::filesystem;

// Wide and Narrow convert unit by unit without any UTF-8 decoding, so they suit ASCII names and
// paths; other characters would come out wrong.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A file that cannot be opened gives an empty string, just as an empty file does, so the tests
// compare against known non-empty content.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A device's stream: its bytes handed out in chunks, with "not yet" answers
// and a failure at a chosen point.
class LFakeStream : public LStreamItem {
 public:
  LFakeStream(std::u16string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
  std::u16string Name() override { return name_; }
  uint64_t Size() override { return bytes_.size(); }
  // A chunk is the smallest of the caller's buffer, the bytes left and 3000. A pending answer that
  // comes with bytes means more will follow: 20000 bytes arrive as six chunks of 3000 and a last
  // one of 2000 that answers done.
  int32_t Read(uint8_t* buffer, uint32_t size, uint32_t* got) override {
    *got = 0;
    if (pendingFirst > 0) {
      --pendingFirst;
      return kStreamReadPending;
    }
    // The check runs before a chunk is handed out, so a failure takes effect at a chunk's start.
    // With failAt 4000 and full chunks, the reads at 0 and 3000 succeed and the one at 6000
    // answers 5.
    if (failAt >= 0 && at_ >= static_cast<size_t>(failAt)) return 5;
    const size_t n = std::min<size_t>({size, bytes_.size() - at_, 3000});
    std::copy_n(bytes_.data() + at_, n, buffer);
    at_ += n;
    *got = static_cast<uint32_t>(n);
    return at_ < bytes_.size() && n == 3000 ? kStreamReadPending : kStreamReadDone;
  }
  int32_t pendingFirst = 0;
  // A negative value turns the failure off; 0 would fail the first read that gets past the pending
  // answers.
  int64_t failAt = -1;

 private:
  std::u16string name_;
  std::string bytes_;
  size_t at_ = 0;
};

// Records what the copy reports and asks to stop after a number of reports.
class LRecordingSink : public LSilentProgressSink {
 public:
  // Counts progress reports and ignores texts. A cancelAfter of 0 cancels before the first report,
  // and -1 never cancels.
  bool IsCancelled() override { return cancelAfter >= 0 && progress.size() >= static_cast<size_t>(cancelAfter); }
  void SetText(const char16_t* text, int32_t) override { texts.push_back(text); }
  void SetProgress(double fraction) override { progress.push_back(fraction); }
  std::vector<std::u16string> texts;
  std::vector<double> progress;
  int64_t cancelAfter = -1;
};

class ShellItemImports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side out of each other's folder. Removing
    // it first clears leftovers from an earlier process that had the same id.
    folder = fs::path(::testing::TempDir()) / ("imports-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(ShellItemImports, LocalFilesComeBackAsTheyAreAndStreamsAreCopiedWithProgress) {
  const std::string photo(20000, 'p'), clip = "clip bytes";
  LFakeStream a(u"DCIM/IMG_0001.JPG", photo), b(u"VID.mp4", clip);
  a.pendingFirst = 2;  // "not yet" without bytes is asked again
  std::vector<LChosenItem> items{{u"/home/me/local.mov", nullptr}, {{}, &a}, {{}, &b}};
  LRecordingSink sink;
  std::vector<std::u16string> out;
  std::u16string error;
  ASSERT_EQ(ImportShellItems(items, Wide(folder.string()), sink, &out, &error), 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], u"/home/me/local.mov");
  EXPECT_EQ(Narrow(out[1]), (folder / "IMG_0001.JPG").string()) << "only the last name component is kept";
  EXPECT_EQ(ReadAll(Narrow(out[1])), photo);
  EXPECT_EQ(ReadAll(Narrow(out[2])), clip);
  EXPECT_EQ(sink.texts.front(), u"Importing: local.mov");
  EXPECT_EQ(sink.texts.back(), u"Importing: VID.mp4");
  ASSERT_FALSE(sink.progress.empty());
  EXPECT_DOUBLE_EQ(sink.progress.back(), 1.0);
  EXPECT_TRUE(error.empty());
  // 0600 lets the owner alone read and write the copy; the mask drops the file type bits, which
  // stat returns in the same field.
  struct stat st {};
  ASSERT_EQ(stat(Narrow(out[1]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ShellItemImports, BadNamesFailedReadsAndTakenNamesAreLeftOutAndReported) {
  struct Case {
    const char16_t* name;
    int64_t failAt;
    bool preexisting;
    const char16_t* error;
  };
  // A refused or taken name reports -1, while a failed read reports the stream's own code, here 5.
  // The message keeps the name as the device gave it, so dir/. appears whole.
  const Case cases[] = {
      {u"", -1, false, u" (-1)"},
      {u"..", -1, false, u".. (-1)"},
      {u"dir/.", -1, false, u"dir/. (-1)"},
      {u"broken.jpg", 4000, false, u"broken.jpg (5)"},
      {u"taken.jpg", -1, true, u"taken.jpg (-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the import starts.
    if (c.preexisting) std::ofstream(folder / Narrow(c.name)) << "keep me";
    // 9000 bytes make three full chunks, so the failure at 4000 strikes after part of the file was
    // read.
    LFakeStream bad(c.name, std::string(9000, 'x')), good(u"good.jpg", "fine");
    bad.failAt = c.failAt;
    std::vector<LChosenItem> items{{{}, &bad}, {{}, &good}};
    LSilentProgressSink sink;
    std::vector<std::u16string> out;
    std::u16string error;
    EXPECT_EQ(ImportShellItems(items, Wide(folder.string()), sink, &out, &error), 2);
    ASSERT_EQ(out.size(), 1u) << "the good item is still handed back";
    EXPECT_EQ(Narrow(out[0]), (folder / "good.jpg").string());
    EXPECT_EQ(error, c.error);
    // The absence check is limited to failed reads because a path such as the folder joined with
    // .. exists whatever the import does.
    if (c.preexisting) EXPECT_EQ(ReadAll((folder / Narrow(c.name)).string()), "keep me");
    else if (c.failAt >= 0) EXPECT_FALSE(fs::exists(folder / Narrow(c.name))) << "no half-copied file is left";
    // The next case imports good.jpg into the same folder, where a leftover copy would count as a
    // taken name.
    fs::remove(folder / "good.jpg");
    if (c.preexisting) fs::remove(folder / Narrow(c.name));
  }
}

TEST_F(ShellItemImports, ALinkInTheFolderIsNeverFollowed) {
  // The link's target sits inside the fixture's folder, so TearDown removes it together with the
  // link.
  const fs::path target = folder / "elsewhere.txt";
  std::ofstream(target) << "original";
  fs::create_symlink(target, folder / "photo.jpg");
  LFakeStream s(u"photo.jpg", "device bytes");
  std::vector<LChosenItem> items{{{}, &s}};
  LSilentProgressSink sink;
  std::vector<std::u16string> out;
  EXPECT_EQ(ImportShellItems(items, Wide(folder.string()), sink, &out, nullptr), 2);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ReadAll(target.string()), "original");
}

TEST_F(ShellItemImports, CancellingDuringTheCopyReturnsOneAndLeavesNoPartialFile) {
  LFakeStream s(u"long.mp4", std::string(30000, 'v'));
  std::vector<LChosenItem> items{{{}, &s}};
  LRecordingSink sink;
  // The stream holds ten chunks of 3000, so a stop after two reports is meant to fall in the
  // middle of the copy.
  sink.cancelAfter = 2;
  std::vector<std::u16string> out;
  EXPECT_EQ(ImportShellItems(items, Wide(folder.string()), sink, &out, nullptr), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(fs::exists(folder / "long.mp4"));
}

TEST(ShellItemImportWindow, StreamsAreCopiedBehindTheProgressWindowIntoAPrivateFolder) {
  PlatformRegisterStandardControls();
  PlatformStartVirtualTime();
  ASSERT_TRUE(RegisterUiDialogs());
  std::vector<std::u16string> out;
  std::u16string error;
  // Files only: nothing to copy, nothing shown.
  EXPECT_TRUE(ImportChosenItems(0, {{u"/tmp/a.mov", nullptr}}, &out, &error));
  EXPECT_EQ(out, std::vector<std::u16string>{u"/tmp/a.mov"});

  LFakeStream s(u"IMG_7.JPG", "seven");
  out.clear();
  ASSERT_TRUE(ImportChosenItems(0, {{{}, &s}}, &out, &error));
  ASSERT_EQ(out.size(), 1u);
  const fs::path copied(Narrow(out[0]));
  EXPECT_EQ(ReadAll(copied.string()), "seven");
  struct stat st {};
  ASSERT_EQ(stat(copied.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a fresh folder only the user can reach";
  // The folder outlives the import because the returned path points into it, so the test removes
  // it itself.
  fs::remove_all(copied.parent_path());
  PlatformStopVirtualTime();
}

}  // namespace
