#include "base/system/HelperProcess.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "ChildMode.h"
#include "ProcessTestSink.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "base/system/HelperChannel.h"
#include "base/system/HelperProtocol.h"
#include "base/system/HelperRegistry.h"
#include "platform/Pipe.h"
#include "platform/Process.h"

namespace {

// Runs the scripted helper of ProcessChildren.cpp in a copy of this test
// program with the block 0, 1, ..., 15.
struct HelperRun {
  int32_t result = -1;
  uint8_t block[16];
  ProcessTestSink sink;

  void Run(const std::string& script, bool shortTimeout = true, const char16_t* helper = u"ScriptedHelper") {
    for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(i);
    ScopedEnv env("RODUVIDO_HELPER_SCRIPT", script);
    std::u16string program = U16(TestProgramPath());
    RunSelfAsHelper(&result, &sink, block, sizeof block, helper, shortTimeout, program.c_str());
  }
  uint8_t Shift() const { return static_cast<uint8_t>(block[5] - 5); }  // what the helper added
};

TEST(HelperProcess, ProgressThenSuccessDeliversTheBlock) {
  HelperRun run;
  run.Run("indeterminate progress=0.5 determinate succeed");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.sink.progress, std::vector<double>{0.5});
  EXPECT_EQ(run.sink.indeterminate, 1);
  EXPECT_EQ(run.sink.determinate, 1);
  EXPECT_EQ(run.Shift(), 1);
}

TEST(HelperProcess, FailureStillFillsTheBlockAndMessages) {
  HelperRun run;
  run.Run("error=broken text=1:3 fail");
  EXPECT_EQ(run.result, 2);
  EXPECT_EQ(run.Shift(), 2);
  EXPECT_EQ(run.sink.errors, std::vector<std::u16string>{u"broken"});
  ASSERT_EQ(run.sink.texts.size(), 1u);
  EXPECT_EQ(run.sink.texts[0].first, u"xxx");
  EXPECT_EQ(run.sink.texts[0].second, 1);
}

TEST(HelperProcess, LongTextsAreCutAndHighLinesDropped) {
  HelperRun run;
  run.Run("text=0:70000 text=3:5 text=2:0 succeed");
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.sink.texts.size(), 2u);
  EXPECT_EQ(run.sink.texts[0].first, std::u16string(65535, u'x'));
  EXPECT_EQ(run.sink.texts[1].first, u"");
  EXPECT_EQ(run.sink.texts[1].second, 2);
}

TEST(HelperProcess, BrokenOrAbsentFinalMessagesFail) {
  struct Case {
    const char* script;
    const char* why;
  } cases[] = {
      {"", "ends without a final message"},
      {"crash", "crashes"},
      {"raw=01020304", "sends a result block that is cut short"},
      {"raw=8005006100", "sends a text that is cut short"},
      {"raw=10000000", "sends a progress value that is cut short"},
  };
  for (const auto& c : cases) {
    HelperRun run;
    run.Run(c.script);
    EXPECT_EQ(run.result, 2) << "a helper that " << c.why;
  }
}

TEST(HelperProcess, UnknownCodesAreSkippedAndOddProgressClamped) {
  HelperRun run;
  // Code 7 carries nothing; code 200 carries a text to skip; progress 2.5
  // and NaN from another process are not passed on as they are.
  run.Run("raw=07 raw=c8020041004200 raw=100000000000000440 raw=10000000000000f87f succeed");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.sink.progress, std::vector<double>{1.0});
  EXPECT_TRUE(run.sink.texts.empty());
}

TEST(HelperProcess, CancelSendsTheCancelByte) {
  ScratchFolder scratch;
  HelperRun run;
  run.sink.cancelOnText = u"xx";
  run.Run("text=0:2 await-cancel=" + scratch.Native("byte"), false);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(ReadBytes(scratch.Native("byte")), std::string(1, '\xff'));
}

TEST(HelperProcess, SilenceLimitEndsAQuietHelper) {
  SetHelperClockForTesting(ProcessTestSink::FakeClock);
  HelperRun run;
  run.sink.fakeTime = true;
  run.sink.fakeWaitMs = 0;
  run.Run("silent", true);
  EXPECT_EQ(run.result, 2);

  // Keep-alives (one a second while the helper waits) restart the clock.
  HelperRun alive;
  alive.sink.fakeTime = true;
  // Each look lasts 20 ms of real time here, so the silence limit lies far
  // beyond the real second between keep-alives even on a busy machine.
  alive.sink.fakeWaitMs = 20;
  alive.Run("wait=2500 succeed", true);
  EXPECT_EQ(alive.result, 0);
  SetHelperClockForTesting(nullptr);
}

TEST(HelperProcess, CaptureQueryHelperRoundTripsItsBlock) {
  uint8_t block[kCaptureQueryBlockSize] = {21};
  ProcessTestSink sink;
  int32_t result = -1;
  std::u16string program = U16(TestProgramPath());
  RunSelfAsHelper(&result, &sink, block, sizeof block, u"FindFilterProcessCrossbar", true, program.c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(block[0], 42);
  EXPECT_EQ(block[1039], 0x5A);

  // No query registered for DV cameras in the child: the zero block comes back, failed.
  uint8_t other[kCaptureQueryBlockSize] = {7};
  RunSelfAsHelper(&result, &sink, other, sizeof other, u"IsDVCameraProcess", true, program.c_str());
  EXPECT_EQ(result, 2);
  EXPECT_EQ(other[0], 7);
}

TEST(HelperProcess, UnknownHelperNameExitsWithOne) {
  std::u16string program = U16(TestProgramPath());
  const char16_t* arguments[] = {program.c_str(), u"-exe", u"NoSuchHelper", nullptr};
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  PlatformHandle child = PlatformSpawnProcess(spawn, nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(PlatformWaitForHandle(child, 20000), kPlatformWaitObject0);
  uint32_t code = 0;
  EXPECT_TRUE(PlatformGetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 1u);
  PlatformCloseHandle(child);

  HelperRun run;
  run.Run("succeed", true, u"NoSuchHelper");
  EXPECT_EQ(run.result, 2);
  // A command line over 259 characters is refused, never cut.
  std::u16string longName(300, u'a');
  run.Run("succeed", true, longName.c_str());
  EXPECT_EQ(run.result, 2);

  const char16_t* selected[] = {u"roduvido", u"-exe", u"X"};
  const char16_t* other[] = {u"roduvido", u"-exec", u"X"};
  EXPECT_TRUE(IsHelperModeCommandLine(3, selected));
  EXPECT_FALSE(IsHelperModeCommandLine(2, selected));
  EXPECT_FALSE(IsHelperModeCommandLine(3, other));
}

// The child side on its own, over pipes of this process.
class ChannelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformCreatePipe(&fromParentRead, &fromParentWrite, 0));
    ASSERT_TRUE(PlatformCreatePipe(&toParentRead, &toParentWrite, 1 << 20));
  }
  void TearDown() override {
    for (int fd : {fromParentRead, fromParentWrite, toParentRead, toParentWrite}) PlatformClosePipe(fd);
  }
  std::string Sent() {
    std::string out;
    uint32_t waiting = 0;
    while (PlatformPipeBytesAvailable(toParentRead, &waiting) && waiting > 0) {
      std::string piece(waiting, '\0');
      uint64_t got = 0;
      PlatformReadPipe(toParentRead, piece.data(), waiting, &got);
      out += piece.substr(0, got);
    }
    return out;
  }
  int fromParentRead, fromParentWrite, toParentRead, toParentWrite;
};

TEST_F(ChannelFixture, MessagesAndCancel) {
  LHelperChannel channel(toParentWrite, fromParentRead);
  ASSERT_TRUE(PlatformWritePipe(fromParentWrite, "abcd", 4, nullptr));
  char input[4];
  EXPECT_TRUE(channel.ReadInput(input, 4));
  EXPECT_FALSE(channel.IsCancelled());
  EXPECT_EQ(Sent(), std::string(1, '\x13'));  // the first keep-alive
  EXPECT_FALSE(channel.IsCancelled());
  EXPECT_EQ(Sent(), "");  // at most one a second

  channel.SetText(u"hi", 3);  // dropped
  channel.SetText(u"hi", 1);
  EXPECT_EQ(Sent(), std::string("\x82\x02\x00h\x00i\x00", 7));
  channel.SetProgress(0.25);
  channel.SetProgress(0.5);  // within 250 ms: dropped
  channel.SetProgress(1.0);  // the end always goes
  std::string sent = Sent();
  ASSERT_EQ(sent.size(), 18u);
  EXPECT_EQ(sent[0], '\x10');
  EXPECT_EQ(sent.substr(1, 8), std::string("\0\0\0\0\0\0\xd0\x3f", 8));
  EXPECT_EQ(sent.substr(10, 8), std::string("\0\0\0\0\0\0\xf0\x3f", 8));

  EXPECT_EQ(WaitResultCode(channel.WaitMs(1)), 0);
  ASSERT_TRUE(PlatformWritePipe(fromParentWrite, "\xff", 1, nullptr));
  EXPECT_TRUE(channel.IsCancelled());
  EXPECT_EQ(WaitResultCode(channel.WaitMs(kWaitInfinite)), 1);
  Sent();
  EXPECT_TRUE(channel.WriteResult(1, "zz", 2));
  EXPECT_EQ(Sent(), "\x02");
  EXPECT_TRUE(channel.WriteResult(0, "zz", 2));
  EXPECT_EQ(Sent(), "\x01zz");
  EXPECT_TRUE(channel.WriteResult(2, "zz", 2));
  EXPECT_EQ(Sent(), std::string("\0zz", 3));
}

}  // namespace
