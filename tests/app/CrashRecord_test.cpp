// The texts of the crash record: kinds, crash ids and known modules.
#include <sys/utsname.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Utf.h"
#include "app/MainThreadState.h"
#include "app/diagnostics/CrashHandling.h"
#include "app/diagnostics/CrashRecord.h"
#include "base/threads/ThreadTable.h"
#include "platform/SystemInfo.h"
#include "platform/Thread.h"

namespace {

// Checks the texts and fields of a crash record: the kind, the composed crash id, the article
// codes of known modules and the record filled from a signal. The id joins kind, system, module
// and a thread part with dashes, and SystemText supplies the system part for the expected texts.
// IdOnThread composes an id on a fresh worker, while AsMainThread lets the test's own thread pass
// for the user-interface thread, whose part also tells its activity, message and command. Those
// values and the module list are shared by the whole program, so the tests put them back.
std::string SystemText() {
  LKernelVersion kernel = PlatformKernelVersion();
  return "Linux" + std::to_string(kernel.major) + std::to_string(kernel.minor);
}

// The crash id composed on a fresh thread registered under name (null: not registered).
std::string IdOnThread(const char* name, bool automaticTag = false) {
  std::string id;
  std::thread worker([&] {
    // Three cases: a name registers under it, null with automaticTag registers without a name, and
    // null alone skips registration.
    if (name || automaticTag) RegisterThreadName(name);
    char16_t out[260];
    ComposeCrashId(out, u"AccessViolation", u"roduvido");
    id = U8(out);
    UnregisterThreadName();
  });
  worker.join();
  return id;
}

// Makes the calling thread the user-interface thread for a test.
class AsMainThread {
 public:
  // The members take the old thread id and activity before the body replaces the id, so the
  // destructor can restore both; the current message isn't saved, only set back to 0.
  AsMainThread() : saved_(UiThreadId()), activity_(MainActivity()) { SetUiThreadId(PlatformCurrentThreadId()); }
  ~AsMainThread() {
    SetUiThreadId(saved_);
    SetMainActivity(activity_);
    SetCurrentMainMessage(0);
  }

 private:
  uint32_t saved_;
  int32_t activity_;
};

}  // namespace

TEST(CrashRecord, KindTextsSayLowHeapBelow200MegabytesOnly) {
  struct Case {
    LCrashKind kind;
    int32_t largestMb;
    const char16_t* text;
  } cases[] = {
      {LCrashKind::kAccessViolation, 150, u"AccessViolationLowHeap"},
      {LCrashKind::kAccessViolation, 200, u"AccessViolation"},
      {LCrashKind::kStackOverflow, 5000, u"StackOverflow"},
      {LCrashKind::kIntDivideByZero, 199, u"IntDivideByZeroLowHeap"},
      {LCrashKind::kFltDivideByZero, 300, u"FltDivideByZero"},
      {LCrashKind::kIllegalInstruction, 300, u"IllegalInstruction"},
      {LCrashKind::kOther, 10, u""},
  };
  for (const Case& c : cases) {
    char16_t text[260];
    // The limit itself isn't low: 199 gets the LowHeap ending and 200 doesn't. kOther stays empty
    // even at 10 MB, so the ending never stands alone here.
    FormatCrashKindText(c.kind, c.largestMb, text);
    EXPECT_EQ(std::u16string(text), std::u16string(c.text));
  }
}

TEST(CrashRecord, CrashIdsEndInTheThreadsTagOrMainThreadState) {
  EXPECT_EQ(IdOnThread("PrQThread"), "AccessViolation-" + SystemText() + "-roduvido-PrQT");
  EXPECT_EQ(IdOnThread(nullptr), "AccessViolation-" + SystemText() + "-roduvido-Unknown");
  EXPECT_EQ(IdOnThread(nullptr, true), "AccessViolation-" + SystemText() + "-roduvido-");  // a numeric tag

  AsMainThread main;
  // Drops a registration this thread may still have, so that MAIN is the name in the ids below.
  UnregisterThreadName();
  RegisterThreadName("MAIN");
  auto id = [] {
    char16_t out[260];
    ComposeCrashId(out, u"", u"roduvido");
    return U8(out);
  };
  SetMainActivity(kActivityStartup);
  EXPECT_EQ(id(), "-" + SystemText() + "-roduvido-MAINGloIni1");  // an unknown kind gives an empty one
  SetMainActivity(kActivityWindowDestroyed);
  EXPECT_EQ(id(), "-" + SystemText() + "-roduvido-MAINGuiDes3");
  SetMainActivity(kActivityIdle);
  // Beginning and ending 9050 at once leaves no command running but makes it the last one, so the
  // idle id shows LstCmd9050 beside message 0x111, which is 273.
  EndMainCommand(BeginMainCommand(9050));
  SetCurrentMainMessage(0x111);
  EXPECT_EQ(id(), "-" + SystemText() + "-roduvido-MAINUkn0(Msg273LstCmd9050)");
  int32_t previous = BeginMainCommand(9003);
  // While a command runs, the id names only that command; the activity, the message and the last
  // command are left out.
  EXPECT_EQ(id(), "-" + SystemText() + "-roduvido-MAIN(Cmd9003)");
  EndMainCommand(previous);
  UnregisterThreadName();
}

TEST(CrashRecord, KnownModulesChangeWithTheMainWindow) {
  // The module list is program-wide state, so it is reset here and again at the end.
  ResetKnownModulesForTesting();
  EXPECT_EQ(KnownModuleArticleCode(u"claud.AX"), 10143);
  EXPECT_EQ(KnownModuleArticleCode(u"NVOGLNT.dll"), 0);
  EXPECT_EQ(KnownModuleArticleCode(u"filter.vdf"), 0);
  UseMainWindowKnownModules();
  EXPECT_EQ(KnownModuleArticleCode(u"NVOGLNT.dll"), -1772);
  EXPECT_EQ(KnownModuleArticleCode(u"filter.VDF"), -1775);
  EXPECT_EQ(KnownModuleArticleCode(u"comppkgsup.dll"), 10286);
  // The main window's list replaces the earlier one: claud.ax had a code before the switch and has
  // none after it.
  EXPECT_EQ(KnownModuleArticleCode(u"claud.ax"), 0);
  EXPECT_EQ(KnownModuleArticleCode(u"vdf"), 0);
  EXPECT_EQ(KnownModuleArticleCode(u""), 0);
  ResetKnownModulesForTesting();
}

TEST(CrashRecord, TheFilterFillsTheRecordFromTheSignal) {
  LPlatformCrash crash{};
  crash.signal = 11;
  crash.code = 1;
  crash.faultAddress = 8;
  // An address inside this program, so the module found for it is app_tests, which has no article
  // code.
  crash.instructionPointer = reinterpret_cast<uint64_t>(&FillCrashRecord);
  crash.stackPointer = 0x7ffc0000;
  crash.threadId = PlatformCurrentThreadId();
  crash.registers[16] = crash.instructionPointer;
  static LCrashRecord record;
  FillCrashRecord(crash, &record);
  EXPECT_EQ(record.signature, kCrashRecordSignature);
  EXPECT_EQ(record.version, 1u);
  EXPECT_EQ(record.processId, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(record.threadId, crash.threadId);
  EXPECT_EQ(std::u16string(record.moduleName), u"app_tests");
  EXPECT_EQ(std::u16string(record.kindText), u"AccessViolation");
  // Only the beginning is compared, because the last part depends on how the test thread is
  // registered.
  EXPECT_EQ(U8(record.crashId).rfind("AccessViolation-" + SystemText() + "-app_tests-", 0), 0u);
  EXPECT_GT(record.freeMemoryMb, 0u);
  // The plain kind text expected above needs this too: with a largest block below 200 MB it would
  // end in LowHeap.
  EXPECT_GT(record.largestFreeBlockMb, 200);
  EXPECT_EQ(record.articleCode, 0);
  LPlatformCrash back;
  CrashFactsOfRecord(record, &back);
  EXPECT_EQ(back.faultAddress, 8u);
  EXPECT_EQ(back.registers[16], crash.instructionPointer);
}
