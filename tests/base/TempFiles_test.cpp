/*
 * Checks the names, files and folders made for temporary and user data: that they are unique,
 * private to the user and cleaned up without touching anything else. The fixture points TMPDIR at
 * a scratch folder, so the code under test builds its own per-user folder inside it. Files placed
 * directly in the scratch folder therefore stand for those of other programs.
 */
#include "base/files/TempFiles.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingSink.h"
#include "ScratchFolder.h"
#include "base/files/DataFolders.h"
#include "base/files/MappedTempFile.h"
#include "base/files/Paths.h"

namespace {

// Every test here works in a temporary folder of its own.
class TempFilesTest : public ::testing::Test {
 protected:
  // Declared first because members are initialised in this order and the two below take their
  // paths from it.
  ScratchFolder folder;
  ScopedEnv tmp{"TMPDIR", folder.Native()};
  std::string temp = folder.Native("roduvido-" + std::to_string(geteuid()));
};

std::vector<std::string> UniqueNames(const std::u16string& folder, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char16_t out[kMaxPath];
    EXPECT_TRUE(MakeUniqueFileName(folder.c_str(), out, u".x"));
    names.push_back(U8(out));
  }
  return names;
}

TEST_F(TempFilesTest, UniqueNamesStayUniqueAcrossThreadsAndProcesses) {
  std::vector<std::vector<std::string>> perThread(8);
  std::vector<std::thread> threads;
  // Each thread fills its own element. The outer vector has its full size already, so the
  // references stay valid and no lock is needed.
  for (auto& names : perThread) threads.emplace_back([&] { names = UniqueNames(folder.Path(), 200); });
  // Joined before the fork below, which carries over only the calling thread.
  for (auto& t : threads) t.join();

  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    // A child starts with a copy of the parent's memory, counters included, so names built from
    // that state alone would repeat in both children.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (const std::string& name : UniqueNames(folder.Path(), 100)) {
        std::string line = name + "\n";
        (void)!write(channel[1], line.data(), line.size());
      }
      // Leaves at once, without running destructors or exit handlers; otherwise the child could
      // remove the scratch folder its parent still uses.
      _exit(0);
    }
    children.push_back(child);
  }
  // The read loop ends only when no write end is open, so the parent must close its own copy too.
  close(channel[1]);
  for (pid_t child : children) waitpid(child, nullptr, 0);
  std::string fromChildren;
  char buffer[4096];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) fromChildren.append(buffer, static_cast<size_t>(n));
  close(channel[0]);

  std::set<std::string> all;
  size_t total = 0;
  for (const auto& names : perThread) {
    all.insert(names.begin(), names.end());
    total += names.size();
  }
  for (size_t start = 0, end; (end = fromChildren.find('\n', start)) != std::string::npos; start = end + 1) {
    all.insert(fromChildren.substr(start, end - start));
    ++total;
  }
  // 1600 names from the threads and 200 from the children. The total shows that none got lost, the
  // equal size of the set that none occurred twice.
  EXPECT_EQ(total, 8u * 200 + 2u * 100);
  EXPECT_EQ(all.size(), total);
  const std::string& sample = *all.begin();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(sample.rfind(folder.Native() + "/", 0), 0u);
  EXPECT_EQ(sample.substr(sample.size() - 2), ".x");
}

TEST_F(TempFilesTest, TemporaryFilesAndFoldersArePrivateAndNew) {
  char16_t a[kMaxPath], b[kMaxPath];
  ASSERT_TRUE(MakeTempFileName(a));
  ASSERT_TRUE(MakeTempFileName(b));
  EXPECT_NE(std::u16string(a), std::u16string(b));
  struct stat st;
  ASSERT_EQ(lstat(U8(a).c_str(), &st), 0);  // reserved: it exists, empty and ours alone
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(U8(a).rfind(temp + "/", 0), 0u);
  ASSERT_EQ(lstat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  char16_t f1[kMaxPath], f2[kMaxPath];
  ASSERT_TRUE(MakeTempFolder(f1));
  ASSERT_TRUE(MakeTempFolder(f2));
  EXPECT_NE(std::u16string(f1), std::u16string(f2));
  ASSERT_EQ(lstat(U8(f1).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(U8(f1).find("/Roduvido-"), std::string::npos);
}

TEST_F(TempFilesTest, NumberedNames) {
  char16_t out[kMaxPath];
  ASSERT_TRUE(MakeNumberedFileName(out, folder.Path().c_str(), u"clip", u".mp4"));
  EXPECT_EQ(U8(out), folder.Native("clip.mp4"));
  // With the plain name and _0 both taken, the next free number is 1; the plain name is tried
  // before any number.
  WriteBytes(folder.Native("clip.mp4"), "");
  WriteBytes(folder.Native("clip_0.mp4"), "");
  ASSERT_TRUE(MakeNumberedFileName(out, folder.Path().c_str(), u"clip", u".mp4"));
  EXPECT_EQ(U8(out), folder.Native("clip_1.mp4"));
}

TEST_F(TempFilesTest, WritabilityProbeNeverWritesThroughAPlantedLink) {
  EXPECT_TRUE(IsFolderWritable(folder.Path().c_str()));
  EXPECT_FALSE(IsFolderWritable(folder.Path("missing").c_str()));
  // Plant links under the probe names this thread would use.
  WriteBytes(folder.Native("victim"), "intact");
  char name[64];
  // The names begin with the thread id in hexadecimal. The first has no number and the next two
  // end in 1 and 2, so the probe meets three occupied names in a row.
  for (int n = 0; n < 3; ++n) {
    if (n == 0) snprintf(name, sizeof name, "%lx__wt", static_cast<unsigned long>(gettid()));
    else snprintf(name, sizeof name, "%lx__wt%d", static_cast<unsigned long>(gettid()), n);
    ASSERT_EQ(symlink(folder.Native("victim").c_str(), folder.Native(name).c_str()), 0);
  }
  EXPECT_TRUE(IsFolderWritable(folder.Path().c_str()));
  EXPECT_EQ(ReadBytes(folder.Native("victim")), "intact");
  // The victim and the three links make four; a fifth entry would be a probe file left behind.
  EXPECT_EQ(FolderNames(folder.Native()).size(), 4u);  // the probe is gone again
}

TEST_F(TempFilesTest, OldTempFilesGoOnlyFromOurOwnFolder) {
  char16_t own[kMaxPath];
  ASSERT_TRUE(MakeTempFileName(own));
  WriteBytes(folder.Native("someone elses"), "s");  // in the system's temp folder, not ours
  // Access and modification time both go back 40 days. Both files are equally old, so only their
  // folder can explain why one goes and the other stays.
  struct timeval old[2] = {{time(nullptr) - 40 * 86400, 0}, {time(nullptr) - 40 * 86400, 0}};
  utimes(U8(own).c_str(), old);
  utimes(folder.Native("someone elses").c_str(), old);
  RecordingSink sink;
  DeleteOldTempFiles(&sink);
  EXPECT_FALSE(Exists(U8(own)));
  EXPECT_TRUE(Exists(folder.Native("someone elses")));
}

TEST_F(TempFilesTest, MappedTempFileIsSharedThroughItsPath) {
  LMappedTempFile mapped;
  ASSERT_TRUE(mapped.Create(8192));
  ASSERT_NE(mapped.view, nullptr);
  std::string path = U8(mapped.path);
  EXPECT_EQ(path.rfind(temp + "/shmf" + std::to_string(getpid()) + "-", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 8), ".bin.tmp");
  // A write through the view must show up when the file is read by its path, which a private
  // mapping would not give.
  static_cast<char*>(mapped.view)[4000] = 'Q';
  std::string seen = ReadBytes(path);
  ASSERT_EQ(seen.size(), 8192u);
  EXPECT_EQ(seen[4000], 'Q');
  // Must be set before Close, which then removes the file and also clears the view and the path.
  mapped.deleteOnClose = true;
  mapped.Close();
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(mapped.view, nullptr);
  EXPECT_EQ(mapped.path[0], 0);
}

TEST_F(TempFilesTest, DataFoldersAreTheUsersOwn) {
  ScopedEnv data("XDG_DATA_HOME", folder.Native("data"));
  char16_t out[kMaxPath];
  ASSERT_TRUE(GetUserDataFolder(out));
  EXPECT_EQ(U8(out), folder.Native("data/QVX Software/Roduvido"));
  struct stat st;
  ASSERT_EQ(stat(U8(out).c_str(), &st), 0);
  // The mask covers all permission bits of group and others, so reading and entering are ruled out
  // as well as writing.
  EXPECT_EQ(st.st_mode & 0077, 0u);  // nobody else may write there
  ASSERT_TRUE(GetSharedDataSubfolder(u"EffectTemplate", out));
  EXPECT_EQ(U8(out), folder.Native("data/QVX Software/Roduvido/Shared/EffectTemplate"));
  EXPECT_TRUE(Exists(U8(out)));
  // The folder still holds EffectTemplate, so the removal has to take its contents along.
  RemoveSharedDataFolder();
  EXPECT_FALSE(Exists(folder.Native("data/QVX Software/Roduvido/Shared")));
}

}  // namespace
