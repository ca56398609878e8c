// Saves and loads under faults: each allocation failing in turn, files cut
// or changed outside the program, new files that killed saves left behind.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RoundTripFixture.h"
#include "ScratchFolder.h"
#include "project/file/ProjectChecksum.h"
#include "project/file/ProjectOpen.h"

namespace {

class ProjectSaveLoadFaultsTest : public RoundTripTest {
 protected:
  static void SetPath(LProject& p, const std::u16string& path) { CopyMaxPathW(p.projectPath, path.c_str()); }
};

TEST_F(ProjectSaveLoadFaultsTest, ASaveThatFailsAnAllocationKeepsTheOldFileOrWritesAWholeNewOne) {
  ScratchFolder scratch;
  const std::string path = scratch.Native("p.kqj");
  LProject p;
  SetPath(p, scratch.Path("p.kqj"));
  ASSERT_TRUE(SaveProjectFile(p));
  const std::string old = ReadBytes(path);
  BuildFull(p);
  const std::string wanted = WithoutPerSaveLines(Save(p));

  int64_t failed = 0, kept = 0, written = 0;
  for (int64_t k = 0;; ++k) {
    bool saved = false;
    int64_t made = 0;
    {
      FailOneAllocation fail(k);
      saved = SaveProjectFile(p);
      made = fail.Made();
    }
    const std::string now = ReadBytes(path);
    if (now == old) {
      EXPECT_FALSE(saved) << "allocation " << k;
      ++kept;
    } else {
      // A whole new file: it verifies and loads as the project that was saved.
      SCOPED_TRACE("allocation " + std::to_string(k));
      EXPECT_TRUE(saved);
      EXPECT_TRUE(VerifyProjectChecksum(now.data(), now.size(), 13));
      LProject q;
      ASSERT_EQ(Load(q, now, 13), 0);
      EXPECT_EQ(WithoutPerSaveLines(Save(q)), wanted);
      WriteBytes(path, old);
      ++written;
    }
    // A failed save leaves no new file beside the project.
    for (const std::string& n : FolderNames(scratch.Native())) EXPECT_NE(n.rfind(".~rdv", 0), 0u) << k;
    if (made <= k) break;  // this save met no failure
    ++failed;
  }
  EXPECT_GT(failed, 50);
  EXPECT_GT(kept, 0);
  EXPECT_GT(written, 0);
}

TEST_F(ProjectSaveLoadFaultsTest, ALoadThatFailsAnAllocationFailsWithAnErrorOrGivesTheWholeProject) {
  ScratchFolder scratch;
  OldVersionMedia(scratch);
  LProject p;
  BuildFull(p);
  const struct {
    const char* name;
    std::string text;
    int32_t version;
  } cases[] = {{"today's version", Save(p), 13}, {"version 5", OldVersionText(5, true), 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What the load gives when nothing fails.
    std::string wanted;
    {
      LProject whole;
      CopyMaxPathW(whole.projectPath, scratch.Path("p.kqj").c_str());
      ASSERT_EQ(Load(whole, c.text, c.version), 0);
      wanted = WithoutPerSaveLines(Save(whole));
    }
    int64_t refused = 0;
    for (int64_t k = 0;; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k));
      TestErrorSink errors;
      LProject q;
      CopyMaxPathW(q.projectPath, scratch.Path("p.kqj").c_str());
      LProjectLoadContext context;
      context.text = c.text.data();
      context.length = c.text.size();
      context.version = c.version;
      LArray<uint16_t> stale;
      int32_t result = 0;
      int64_t made = 0;
      {
        FailOneAllocation fail(k);
        result = c.version >= 7 ? ReadProjectFile(q, errors, context, stale) : ReadOldProjectFile(q, errors, context);
        made = fail.Made();
      }
      if (result == 0) {
        EXPECT_EQ(WithoutPerSaveLines(Save(q)), wanted);
        EXPECT_TRUE(errors.errors.empty());
      } else {
        ASSERT_EQ(result, 2);
        ASSERT_EQ(errors.errors.size(), 1u);
        EXPECT_EQ(errors.errors[0].rfind(u"Could not read the project file: memory ran out while reading ", 0), 0u);
        ++refused;
      }
      if (made <= k) {
        EXPECT_EQ(result, 0);  // the load met no failure
        break;
      }
    }
    EXPECT_GT(refused, 20);
  }
}

TEST_F(ProjectSaveLoadFaultsTest, AFileThatDoesNotMatchItsChecksumIsMarkedDamagedAndStillOpens) {
  ScratchFolder scratch;
  LProject p;
  BuildFull(p);
  const std::string text = Save(p);
  std::string changed = text;
  changed[changed.find("cacheid=") + 9] ^= 1;  // one digit of the cache id
  struct Case {
    const char* name;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"as written", text, false},
      {"with a byte-order mark", TextVariant(text, false, true), false},
      {"cut at three quarters", text.substr(0, text.size() * 3 / 4), true},
      {"a changed digit", changed, true},
      {"CR LF line ends", TextVariant(text, true, false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(scratch.Native("p.kqj"), c.bytes);
    TestErrorSink errors;
    LProjectFileBuffer file;
    CopyMaxPathW(file.path, scratch.Path("p.kqj").c_str());
    ASSERT_EQ(OpenProjectFile(errors, file), 0);
    EXPECT_EQ(file.version, 13);
    EXPECT_EQ(file.damaged, c.damaged);
    // The mark is gone from the text the readers get.
    EXPECT_EQ(std::string(file.text.c_str(), 3), "ver");
  }
}

// A process id that no process has now: a child that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(ProjectSaveLoadFaultsTest, ASaveRemovesTheNewFilesOfKilledSavesOnly) {
  ScratchFolder scratch;
  const std::string self = std::to_string(getpid()), ended = std::to_string(EndedProcess());
  auto name = [](const std::string& pid, int n) { return ".~rdv" + pid + "-" + std::to_string(n) + ".tmp"; };
  // A hundred names of this process id left by an earlier run (a program in
  // its own PID namespace gets the same id every run).
  std::vector<std::string> gone;
  for (int n = 0; n < 100; ++n) gone.push_back(name(self, n));
  gone.push_back(name(ended, 1));
  for (const std::string& g : gone) WriteBytes(scratch.Native(g), "cut");
  // What stays: a writer's file under its lock (a writer elsewhere), a live
  // process's file, a folder and a link of the same form, other names.
  const std::vector<std::string> stays = {name(ended, 2), name(std::to_string(getppid()), 3), name(ended, 4),
                                          name(ended, 5), ".~rdvx-1.tmp", "notes.tmp", "p.kqj"};
  WriteBytes(scratch.Native(stays[0]), "writing");
  const int held = open(scratch.Native(stays[0]).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  WriteBytes(scratch.Native(stays[1]), "writing");
  ASSERT_EQ(mkdir(scratch.Native(stays[2]).c_str(), 0700), 0);
  ASSERT_EQ(symlink("notes.tmp", scratch.Native(stays[3]).c_str()), 0);
  WriteBytes(scratch.Native(stays[4]), "x");
  WriteBytes(scratch.Native(stays[5]), "x");

  LProject p;
  SetPath(p, scratch.Path("p.kqj"));
  ASSERT_TRUE(SaveProjectFile(p));
  close(held);
  std::vector<std::string> left = FolderNames(scratch.Native());
  for (const std::string& g : gone) EXPECT_EQ(std::count(left.begin(), left.end(), g), 0) << g;
  for (const std::string& s : stays) EXPECT_EQ(std::count(left.begin(), left.end(), s), 1) << s;
}

}  // namespace
