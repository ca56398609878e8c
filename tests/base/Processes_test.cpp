/*
 * Runs real child processes through the process functions and checks their results, their captured
 * output and what remains of them afterwards. A ProcessTestSink carries the waits and the cancel,
 * and files in a scratch folder tell the test how far a child has come. The waiting runs answer 0
 * when the child ended, 1 when cancelled, and 2 when it could not start or the time ran out.
 * StartProcess has its own scale, 32 for started and 0 for not.
 */
#include "base/system/Processes.h"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChildMode.h"
#include "Eventually.h"
#include "ProcessTestSink.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "base/system/ProcessPipes.h"
#include "platform/Pipe.h"

namespace {

// Appends in order, so the first argument is the program and a list should be empty beforehand.
void Fill(LStrList* list, std::initializer_list<std::string> arguments) {
  for (const auto& a : arguments) list->Add(U16(a).c_str());
}


TEST(Processes, CommandLineLength) {
  // Separating blanks and added quotes count: a, a blank and the quoted "b c" make 1 + 1 + 5 = 7.
  struct Case {
    std::initializer_list<std::string> arguments;
    uint64_t length;
  } cases[] = {
      {{"a"}, 1},
      {{"a", "bc"}, 4},
      {{"a", "b c"}, 7},  // quoted
      {{"a", ""}, 4},     // an empty argument is written as ""
  };
  for (const auto& c : cases) {
    LStrList list;
    Fill(&list, c.arguments);
    EXPECT_EQ(CommandLineLength(list), c.length);
  }
}

TEST(Processes, RunHiddenAndWaitResults) {
  ProcessTestSink sink;
  struct Case {
    std::initializer_list<std::string> arguments;
    int32_t result;
  } cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 0},  // the exit code is not the result
      {{"/no/such/program"}, 2},
  };
  for (const auto& c : cases) {
    LStrList list;
    Fill(&list, c.arguments);
    EXPECT_EQ(RunHiddenAndWait(&sink, list, 20000), c.result) << *c.arguments.begin();
  }
  LStrList tooLong;
  // The line would have 9 + 1 + 4094 = 4104 characters.
  Fill(&tooLong, {"/bin/true", std::string(4094, 'x')});
  EXPECT_EQ(RunHiddenAndWait(&sink, tooLong, 20000), 2);  // refused, never cut
}

TEST(Processes, TimeOutLeavesTheChildRunningAndItIsReapedLater) {
  ScratchFolder scratch;
  ProcessTestSink sink;
  LStrList list;
  Fill(&list, {TestProgramPath(), "--test-child", "pid-then-wait", scratch.Native("pid"), scratch.Native("stop")});
  // With no time to wait, the call gives up at once while the child goes on.
  EXPECT_EQ(RunHiddenAndWait(&sink, list, 0), 2);
  // The child writes its id under another name and renames the file, so once it exists it holds
  // the whole id.
  ASSERT_TRUE(Eventually([&] { return Exists(scratch.Native("pid")); }));
  std::string pid = ReadBytes(scratch.Native("pid"));
  char state = ProcessState(pid);
  EXPECT_TRUE(state != 0 && state != 'Z') << state;  // still running
  WriteBytes(scratch.Native("stop"), "");
  // Only 0 will do here: a Z would mean that the ended child had not been reaped.
  EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == 0; }));  // ended and reaped
}

TEST(Processes, CancelEndsTheChildsProcessGroup) {
  ScratchFolder scratch;
  ProcessTestSink sink;
  std::string pidFile = scratch.Native("pid");
  LStrList list;
  // The shell takes the argument after its script as $0, so the sleep's process id goes into
  // pidFile. The wait keeps the shell alive as the parent.
  Fill(&list, {"/bin/sh", "-c", "sleep 60 & echo $! > \"$0\"; wait", pidFile});
  std::thread canceller([&] {
    // The newline comes last, so seeing it means that the id is complete before the cancel is
    // sent.
    Eventually([&] { return ReadBytes(pidFile).find('\n') != std::string::npos; });
    sink.Cancel();
  });
  EXPECT_EQ(RunHiddenAndWait(&sink, list, kWaitInfinite), 1);
  canceller.join();
  std::string grandchild = ReadBytes(pidFile);
  grandchild.pop_back();
  EXPECT_TRUE(Eventually([&] {
    char state = ProcessState(grandchild);
    // Z counts as ended here, because the sleep is not this process's own child and reaping it
    // falls to another process.
    return state == 0 || state == 'Z';
  }));
}

TEST(Processes, CapturedOutputTakesBothStreamsAndNoShellReadsArguments) {
  ScratchFolder scratch;
  ProcessTestSink sink;
  LStrList both;
  Fill(&both, {"/bin/sh", "-c", "echo out; echo err >&2"});
  EXPECT_EQ(RunCapturedCommand(&sink, both, scratch.Path("both.txt").c_str()), 0);
  EXPECT_EQ(ReadBytes(scratch.Native("both.txt")), "out\nerr\n");

  LStrList literal;
  std::string marker = scratch.Native("pwned");
  // If a shell read any of this, the marker file would appear; echo must print the pieces
  // unchanged, joined by single blanks.
  Fill(&literal, {"/bin/echo", "a;", "touch", marker, "&&", "$(touch " + marker + ")", ">", marker});
  EXPECT_EQ(RunCapturedCommand(&sink, literal, scratch.Path("literal.txt").c_str()), 0);
  EXPECT_EQ(ReadBytes(scratch.Native("literal.txt")),
            "a; touch " + marker + " && $(touch " + marker + ") > " + marker + "\n");
  EXPECT_FALSE(Exists(marker));

  // The capture never writes through a symbolic link.
  symlink(scratch.Native("target").c_str(), scratch.Native("link").c_str());
  EXPECT_EQ(RunCapturedCommand(&sink, both, scratch.Path("link").c_str()), 2);
  EXPECT_FALSE(Exists(scratch.Native("target")));
}

TEST(Processes, StartProcessLikeAShellResult) {
  LStrList ok, missing, tooLong;
  Fill(&ok, {"/bin/true"});
  Fill(&missing, {"/no/such/program"});
  // Here 9 + 1 + 520 = 530 characters are already too many.
  Fill(&tooLong, {"/bin/true", std::string(520, 'x')});
  EXPECT_EQ(StartProcess(ok, 1), 32);
  EXPECT_EQ(StartProcess(missing, 1), 0);
  EXPECT_EQ(StartProcess(tooLong, 1), 0);
}

TEST(Processes, PipesToAChild) {
  LStrList cat;
  Fill(&cat, {"/bin/cat"});
  LProcessPipes pipes;
  ASSERT_TRUE(StartProcessWithPipes(cat, 1040, 32768, &pipes));
  ASSERT_TRUE(PlatformWritePipe(pipes.input, "ping", 4, nullptr));
  // Closing the input gives cat its end of file, without which it would not exit and the wait
  // below would run out. The field is then reset, since this handle is already closed when
  // pipes.Close() runs.
  PlatformClosePipe(pipes.input);
  pipes.input = kInvalidFileHandle;
  char echoed[8] = {};
  uint64_t got = 0;
  EXPECT_TRUE(PlatformReadPipe(pipes.output, echoed, sizeof echoed, &got));
  EXPECT_EQ(std::string(echoed, got), "ping");
  EXPECT_EQ(PlatformWaitForHandle(pipes.process, 20000), kPlatformWaitObject0);
  pipes.Close();
  EXPECT_EQ(pipes.process, nullptr);

  LStrList missing;
  Fill(&missing, {"/no/such/program"});
  // The same struct is used again, to show that a failed start leaves every field at its closed
  // value.
  EXPECT_FALSE(StartProcessWithPipes(missing, 0, 0, &pipes));
  EXPECT_EQ(pipes.process, nullptr);
  EXPECT_EQ(pipes.input, kInvalidFileHandle);
  EXPECT_EQ(pipes.output, kInvalidFileHandle);
}

}  // namespace
