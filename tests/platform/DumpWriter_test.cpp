// Our own dump of another process, taken with ptrace.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/CrashSignals.h"
#include "platform/DumpWriter.h"
#include "platform/ModuleMap.h"

namespace {

// The endless loop keeps the forked child out of the rest of the test body. `noinline` gives the
// function a stack frame of its own, and since a fork has the same code at the same addresses, the
// parent can look up this function in itself to know where the child's frame must lie.
__attribute__((noinline)) void SleepInMarker() {
  for (;;) {
    pause();
    asm volatile("" ::: "memory");
  }
}

// Set in the child before the crash handler is installed. The handler receives nothing but the
// crash, so the pipe end has to reach it through a global.
int g_reportFd = -1;

// Tells the parent what the crash was, then waits to be dumped.
void ReportAndWait(const LPlatformCrash& crash) {
  // The raw bytes of the struct can cross the pipe because both ends run the same program image.
  // `write` may be called from a signal handler.
  ssize_t ignored = write(g_reportFd, &crash, sizeof crash);
  (void)ignored;
  // Returning would unwind or repeat the crash. The thread has to stay on its stack until the
  // parent has dumped it and kills it.
  for (;;) pause();
}

// Address 8 lies in the unmapped first page, so the store raises SIGSEGV. The sanitizers are
// switched off here because they would report the bad store themselves before the signal arises,
// and `volatile` keeps the store from being dropped.
__attribute__((no_sanitize("address", "undefined"), noinline)) void CrashInMarker() {
  *reinterpret_cast<volatile int*>(uintptr_t{8}) = 1;
  asm volatile("" ::: "memory");
}

// Compares whole lines, so "process 12" is not found in a dump that says "process 123".
bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace

TEST(DumpWriter, DumpsAnotherProcessWithItsStackAsModuleAndOffset) {
  pid_t child = fork();
  if (child == 0) SleepInMarker();
  ASSERT_GT(child, 0);
  // Wait until the child sleeps in the marker function.
  for (int i = 0; i < 2000; ++i) {
    // In this file the state letter follows the command name, which stands in parentheses; S is an
    // interruptible sleep. With 2000 tries a millisecond apart the wait ends after about two
    // seconds, asleep or not.
    std::string stat = ReadBytes("/proc/" + std::to_string(child) + "/stat");
    if (stat.find(") S ") != std::string::npos) break;
    usleep(1000);
  }
  ScratchFolder folder;
  std::string path = folder.Native("test.dmp");
  LDumpTarget target;
  target.processId = static_cast<uint32_t>(child);
  // On Linux the first thread of a process has the process id as its thread id.
  target.focusThreadId = static_cast<uint32_t>(child);
  target.note = "AccessViolation-Linux61-platform_tests-PrQT";
  int error = PlatformWriteProcessDump(target, U16(path).c_str());
  // The child is let go: it still runs and can be ended normally.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Comes after the child has been killed and reaped, so a skipped test leaves no process behind.
  if (error == EPERM || error == EACCES) GTEST_SKIP() << "this system does not let us trace a child";
  ASSERT_EQ(error, 0);

  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string dump = ReadBytes(path);
  // `rfind` with position 0 can match only at the very start, so this checks the first two lines
  // of the file.
  EXPECT_EQ(dump.rfind("roduvido-dump 1\nkind small\n", 0), 0u);
  EXPECT_TRUE(HasLine(dump, "process " + std::to_string(child)));
  EXPECT_TRUE(HasLine(dump, "note AccessViolation-Linux61-platform_tests-PrQT"));
  EXPECT_NE(dump.find("\nthread " + std::to_string(child) + " \""), std::string::npos);
  EXPECT_NE(dump.find("\" focus\n"), std::string::npos);
  // The last line counts the threads (a sanitizer may add its own).
  EXPECT_NE(dump.find("\nend-thread\nend "), std::string::npos);

  // One frame lies in the marker function, written as module and offset.
  uint64_t marker = reinterpret_cast<uint64_t>(&SleepInMarker);
  LModulePlace place;
  ASSERT_TRUE(PlatformFindModules(0, &marker, 1, &place));
  bool found = false;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    const std::string head = "frame platform_tests+";
    if (line.rfind(head, 0) != 0) continue;
    uint64_t offset = std::stoull(line.substr(head.size()), nullptr, 16);
    // The frame holds a place behind a call inside the function, so it must lie strictly after the
    // entry. With the function at offset 0x1200, offsets 0x1201 to 0x12ff are accepted.
    found = found || (offset > place.offset && offset < place.offset + 256);
    // Offsets are bare hexadecimal. `stoull` with base 16 would accept a "0x" as well, so its
    // absence is checked separately.
    EXPECT_EQ(line.find("0x"), std::string::npos);
  }
  EXPECT_TRUE(found) << dump.substr(0, 1500);
}

TEST(DumpWriter, AProcessThatIsGoneLeavesNoFile) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  ScratchFolder folder;
  LDumpTarget target;
  target.processId = static_cast<uint32_t>(child);
  // The child has been reaped by now, so its id no longer names a process. The empty folder then
  // shows that the failed dump leaves no partial file either.
  EXPECT_NE(PlatformWriteProcessDump(target, folder.Path("gone.dmp").c_str()), 0);
  EXPECT_TRUE(FolderNames(folder.Native()).empty());
}

TEST(DumpWriter, ACrashedThreadIsWalkedFromItsRegistersAtTheCrash) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    g_reportFd = fds[1];
    PlatformInstallCrashSignals(ReportAndWait);
    CrashInMarker();
    // Reached only if the store did not fault. The child's end of the pipe then closes with
    // nothing written.
    _exit(4);
  }
  // The parent must give up its copy of the write end. Otherwise the read below would never see
  // the end of the pipe, and would hang instead of failing, if the child ended without a report.
  close(fds[1]);
  LPlatformCrash crash{};
  ASSERT_EQ(read(fds[0], &crash, sizeof crash), static_cast<ssize_t>(sizeof crash));
  close(fds[0]);
  ScratchFolder folder;
  LDumpTarget target;
  target.processId = static_cast<uint32_t>(child);
  target.focusThreadId = crash.threadId;
  target.crash = &crash;
  int error = PlatformWriteProcessDump(target, folder.Path("crash.dmp").c_str());
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (error == EPERM || error == EACCES) GTEST_SKIP() << "this system does not let us trace a child";
  ASSERT_EQ(error, 0);
  std::string dump = ReadBytes(folder.Native("crash.dmp"));
  uint64_t marker = reinterpret_cast<uint64_t>(&CrashInMarker);
  LModulePlace place;
  ASSERT_TRUE(PlatformFindModules(0, &marker, 1, &place));
  // The first frame after "frames at-crash" is the faulting instruction in
  // the marker function; the test body that called it follows.
  size_t at = dump.find("frames at-crash\nframe platform_tests+");
  ASSERT_NE(at, std::string::npos) << dump.substr(0, 3000);
  uint64_t offset = std::stoull(dump.substr(at + std::string("frames at-crash\nframe platform_tests+").size()), nullptr, 16);
  // Here the entry itself is allowed, unlike in the sleeping test: the address is the faulting
  // instruction, which may be the function's first, not the return address of a call.
  EXPECT_GE(offset, place.offset);
  EXPECT_LT(offset, place.offset + 256);
  // Signal 11 is SIGSEGV, and its code 1 says that nothing is mapped at the address, as is the
  // case for address 8.
  EXPECT_NE(dump.find("\ncrash signal 11 code 1 thread " + std::to_string(crash.threadId) + " at platform_tests+"),
            std::string::npos);
}
