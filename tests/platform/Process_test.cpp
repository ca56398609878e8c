/*
 * Checks starting, feeding, ending and reaping child processes, with real system programs as the
 * children. The helpers share one path: the arguments become a null-ended pointer list, the child
 * is started with chosen streams, its output is read to the end, and then its exit code is
 * collected. The parent must close its own copy of a child's pipe end after the start, because a
 * reader sees the end only when the last writer is gone. Closing a process handle frees the handle
 * and does not end the child.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Eventually.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "platform/Pipe.h"
#include "platform/ReadableHandle.h"

namespace {

constexpr uint32_t kGuardMs = 20000;  // a failure guard only

// The pointers refer to the strings in this object, so all texts are stored before the first
// pointer is taken; a growing vector would move them. A copy would still point into the object it
// was copied from.
struct Arguments {
  std::vector<std::u16string> texts;
  std::vector<const char16_t*> pointers;
  explicit Arguments(std::initializer_list<std::string> list) {
    for (const auto& s : list) texts.push_back(U16(s));
    for (const auto& t : texts) pointers.push_back(t.c_str());
    pointers.push_back(nullptr);
  }
};

// By default the child reads nothing and writes where the test itself writes.
PlatformHandle Start(const Arguments& args, int input = kChildStreamNull, int output = kChildStreamInherit,
                     int error = kChildStreamInherit, uint32_t* pid = nullptr) {
  LPlatformSpawn spawn;
  spawn.arguments = args.pointers.data();
  spawn.input = input;
  spawn.output = output;
  spawn.error = error;
  return PlatformSpawnProcess(spawn, pid);
}

uint32_t WaitForExit(PlatformHandle process) {
  EXPECT_EQ(PlatformWaitForHandle(process, kGuardMs), kPlatformWaitObject0);
  // A value that no test expects, so a code that was never filled in stands out.
  uint32_t code = 12345;
  EXPECT_TRUE(PlatformGetExitCodeProcess(process, &code));
  return code;
}

std::string ReadAll(int fd);

// Runs the program with its output on a pipe; what it wrote. It must exit 0.
std::string OutputOf(const Arguments& args) {
  int readEnd, writeEnd;
  EXPECT_TRUE(PlatformCreatePipe(&readEnd, &writeEnd, 0));
  PlatformHandle process = Start(args, kChildStreamNull, writeEnd);
  PlatformClosePipe(writeEnd);
  EXPECT_NE(process, nullptr);
  // The output is drained before the wait for the exit. A child with more to say than the pipe
  // holds would otherwise block on writing and never end.
  std::string out = ReadAll(readEnd);
  PlatformClosePipe(readEnd);
  if (process) {
    EXPECT_EQ(WaitForExit(process), 0u);
    PlatformCloseHandle(process);
  }
  return out;
}

// Reads until the call fails or succeeds with no bytes, which is the end of the pipe.
std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  uint64_t got = 0;
  while (PlatformReadPipe(fd, buffer, sizeof buffer, &got) && got > 0) out.append(buffer, got);
  return out;
}

TEST(Process, ExitCodesAndProgramLookup) {
  struct Case {
    Arguments args;
    uint32_t code;
  } cases[] = {
      {Arguments{"/bin/true"}, 0},
      {Arguments{"/bin/false"}, 1},
      {Arguments{"true"}, 0},  // a bare name is found in PATH
      {Arguments{"/bin/sh", "-c", "exit 7"}, 7},
      {Arguments{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  // A child killed by a signal reports 128 plus its number, so SIGTERM gives 128 + 15 = 143.
  for (auto& c : cases) {
    PlatformHandle process = Start(c.args);
    ASSERT_NE(process, nullptr) << U8(c.args.texts[0]);
    EXPECT_EQ(WaitForExit(process), c.code) << U8(c.args.texts.back());
    PlatformCloseHandle(process);
  }
  // A program that cannot be started gives no handle at all, rather than a child with an error
  // code.
  EXPECT_EQ(Start(Arguments{"/no/such/program"}), nullptr);
  EXPECT_EQ(Start(Arguments{"no-such-program-anywhere"}), nullptr);
  EXPECT_EQ(Start(Arguments{"C:\\Windows\\notepad.exe"}), nullptr);
}

TEST(Process, ArgumentsReachTheProgramVerbatim) {
  ScratchFolder scratch;
  // This file would appear if a shell ever got to interpret the arguments.
  std::string marker = scratch.Native("pwned");
  // The printf program repeats its format for each argument, so each one shows up in brackets on
  // its own line, the empty one included.
  std::string out = OutputOf(Arguments{"/usr/bin/printf", "[%s]\\n", "two words", "; touch " + marker,
                                       "$(touch " + marker + ")", "\"quoted\" 'single'", "*", "", "-n", "ünï"});
  EXPECT_EQ(out, "[two words]\n[; touch " + marker + "]\n[$(touch " + marker +
                     ")]\n[\"quoted\" 'single']\n[*]\n[]\n[-n]\n[ünï]\n");
  EXPECT_FALSE(Exists(marker));
}

TEST(Process, PipesCarryStandardInputAndOutput) {
  int inRead, inWrite, outRead, outWrite;
  ASSERT_TRUE(PlatformCreatePipe(&inRead, &inWrite, 65536));
  ASSERT_TRUE(PlatformCreatePipe(&outRead, &outWrite, 32768));
  PlatformHandle process = Start(Arguments{"/bin/cat"}, inRead, outWrite);
  ASSERT_NE(process, nullptr);
  PlatformClosePipe(inRead);
  PlatformClosePipe(outWrite);

  std::string block(100000, 'x');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  std::string echoed;
  // The reader must run before the write starts. The block is larger than the two requested pipe
  // sizes together (65536 + 32768 = 98304), so with nobody reading, cat could stall on its output
  // and this thread on its input.
  std::thread reader([&] { echoed = ReadAll(outRead); });
  uint64_t put = 0;
  EXPECT_TRUE(PlatformWritePipe(inWrite, block.data(), block.size(), &put));
  EXPECT_EQ(put, block.size());
  // This is the end of input for cat, which then exits and lets the reader finish. Joining first
  // would wait forever.
  PlatformClosePipe(inWrite);
  reader.join();
  EXPECT_EQ(echoed, block);
  EXPECT_TRUE(PlatformPipeAtEnd(outRead));
  PlatformClosePipe(outRead);
  EXPECT_EQ(WaitForExit(process), 0u);
  PlatformCloseHandle(process);
}

TEST(Process, WritingToAVanishedReaderFailsWithoutSignal) {
  int readEnd, writeEnd;
  ASSERT_TRUE(PlatformCreatePipe(&readEnd, &writeEnd, 0));
  PlatformClosePipe(readEnd);
  // Starts at 1 so that the zero below is known to come from the call.
  uint64_t put = 1;
  EXPECT_FALSE(PlatformWritePipe(writeEnd, "abc", 3, &put));  // the test would die of SIGPIPE otherwise
  EXPECT_EQ(put, 0u);
  // A signal that was merely blocked would still be pending here.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  PlatformClosePipe(writeEnd);
}

TEST(Process, StandardErrorFollowsStandardOutput) {
  ScratchFolder scratch;
  int file = open(scratch.Native("out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  PlatformHandle process =
      Start(Arguments{"/bin/sh", "-c", "echo out; echo err >&2"}, kChildStreamNull, file, kChildStreamStdout);
  ASSERT_NE(process, nullptr);
  close(file);
  EXPECT_EQ(WaitForExit(process), 0u);
  PlatformCloseHandle(process);
  // Both streams share one open file and so one position. With separate positions the second text
  // would overwrite the first.
  EXPECT_EQ(ReadBytes(scratch.Native("out.txt")), "out\nerr\n");
}

TEST(Process, ChildGetsNoOtherDescriptorsAndAnEmptySignalMask) {
  // A descriptor without close-on-exec still stays with us.
  int leaky = fcntl(0, F_DUPFD, 77);
  // The lowest free number from 77 up is used, high enough to stand out in the child's listing.
  ASSERT_GE(leaky, 77);
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // A signal mask normally passes on to a child, so SIGTERM is blocked here to show that the
  // child's mask is cleared. The old mask is put back below for the tests that follow.
  pthread_sigmask(SIG_BLOCK, &term, &old);
  // The programs look at themselves directly (a shell would change its own mask).
  std::string out = OutputOf(Arguments{"/bin/ls", "/proc/self/fd"});
  out += OutputOf(Arguments{"/bin/grep", "SigBlk", "/proc/self/status"});
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(leaky);
  EXPECT_EQ(out.find(std::to_string(leaky)), std::string::npos) << out;
  EXPECT_NE(out.find("SigBlk:\t0000000000000000"), std::string::npos) << out;
}

TEST(Process, TerminateSetsTheExitCode) {
  uint32_t pid = 0;
  PlatformHandle process = Start(Arguments{"/bin/sleep", "60"}, kChildStreamNull, kChildStreamInherit,
                                 kChildStreamInherit, &pid);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(PlatformGetProcessIdOf(process), pid);
  EXPECT_EQ(PlatformWaitForHandle(process, 0), kPlatformWaitTimeout);
  uint32_t code;
  // There is no exit code while the process still runs.
  EXPECT_FALSE(PlatformGetExitCodeProcess(process, &code));
  EXPECT_TRUE(PlatformTerminateProcess(process, 9));
  // The code is the one asked for, not 128 plus a signal number.
  EXPECT_EQ(WaitForExit(process), 9u);
  EXPECT_FALSE(PlatformTerminateProcess(process, 3));  // already ended
  PlatformCloseHandle(process);
  EXPECT_EQ(ProcessState(pid), 0);  // reaped, not left a zombie
}

TEST(Process, GroupTerminationEndsGrandchildren) {
  int readEnd, writeEnd;
  ASSERT_TRUE(PlatformCreatePipe(&readEnd, &writeEnd, 0));
  PlatformHandle process =
      Start(Arguments{"/bin/sh", "-c", "sleep 60 & echo $!; wait"}, kChildStreamNull, writeEnd);
  ASSERT_NE(process, nullptr);
  PlatformClosePipe(writeEnd);
  // The shell prints the process id of its background sleep. It is read byte by byte up to the
  // line end, because the sleep keeps the pipe open and reading to the end would take a minute.
  std::string line;
  char c;
  uint64_t got;
  while (PlatformReadPipe(readEnd, &c, 1, &got) && got == 1 && c != '\n') line += c;
  uint32_t grandchild = static_cast<uint32_t>(std::stoul(line));
  ASSERT_NE(ProcessState(grandchild), 0);
  EXPECT_TRUE(PlatformTerminateProcessGroup(process, 1));
  EXPECT_EQ(WaitForExit(process), 1u);
  PlatformCloseHandle(process);
  PlatformClosePipe(readEnd);
  // The shell that started the sleep is dead, so another process has to reap it. Until then it may
  // linger as a zombie, which counts as ended.
  EXPECT_TRUE(Eventually([&] {
    char state = ProcessState(grandchild);
    return state == 0 || state == 'Z';
  }));
}

TEST(Process, ChildrenWhoseHandleClosedEarlyAreReaped) {
  uint32_t pid = 0;
  PlatformHandle process = Start(Arguments{"/bin/sleep", "0.2"}, kChildStreamNull, kChildStreamInherit,
                                 kChildStreamInherit, &pid);
  ASSERT_NE(process, nullptr);
  PlatformCloseHandle(process);  // still running: the reaper takes it
  EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == 0; }));

  const char16_t* detached[] = {u"/bin/true", nullptr};
  LPlatformSpawn spawn;
  spawn.arguments = detached;
  // A detached start gives back only success or failure, with no handle to close.
  EXPECT_TRUE(PlatformSpawnDetached(spawn));
}

TEST(Process, ReadableHandleJoinsTheWaits) {
  int readEnd, writeEnd;
  ASSERT_TRUE(PlatformCreatePipe(&readEnd, &writeEnd, 0));
  PlatformHandle readable = PlatformCreateReadableHandle(readEnd);
  ASSERT_NE(readable, nullptr);
  // An empty pipe with its writer still open is not ready.
  EXPECT_EQ(PlatformWaitForHandle(readable, 0), kPlatformWaitTimeout);
  uint32_t waiting = 9;
  EXPECT_TRUE(PlatformPipeBytesAvailable(readEnd, &waiting));
  EXPECT_EQ(waiting, 0u);
  ASSERT_TRUE(PlatformWritePipe(writeEnd, "ab", 2, nullptr));
  EXPECT_EQ(PlatformWaitForHandle(readable, kGuardMs), kPlatformWaitObject0);
  EXPECT_TRUE(PlatformPipeBytesAvailable(readEnd, &waiting));
  EXPECT_EQ(waiting, 2u);
  EXPECT_FALSE(PlatformPipeAtEnd(readEnd));
  char two[2];
  ASSERT_TRUE(PlatformReadPipe(readEnd, two, 2, nullptr));
  // The handle follows the state of the pipe: once the two bytes are read, it is no longer
  // signalled.
  EXPECT_EQ(PlatformWaitForHandle(readable, 0), kPlatformWaitTimeout);
  PlatformClosePipe(writeEnd);
  EXPECT_EQ(PlatformWaitForHandle(readable, kGuardMs), kPlatformWaitObject0);  // the end counts too
  EXPECT_TRUE(PlatformPipeAtEnd(readEnd));
  PlatformCloseHandle(readable);
  // The descriptor is still ours to close.
  EXPECT_EQ(fcntl(readEnd, F_GETFD), FD_CLOEXEC);
  PlatformClosePipe(readEnd);
}

}  // namespace
