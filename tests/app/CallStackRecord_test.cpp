// The call-stack record in section "RDF" and its "rdf" parameter.
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/Settings.h"
#include "app/diagnostics/CallStackRecord.h"
#include "base/threads/ThreadTable.h"

namespace {

// Checks what a call-stack record leaves in the settings and how it is packed into one encoded
// parameter. Each test opens a ScopedKeyStore first, has a record written by the recorder or fills
// the settings by hand, then reads the result back. RecordAtDepth puts real recursion on the stack
// before recording, so that the frames have something to show.
__attribute__((noinline)) void RecordAtDepth(int depth, const char16_t* reason) {
  if (depth > 0) {
    RecordAtDepth(depth - 1, reason);
    // This empty statement after the inner call keeps the call from being the last action, so the
    // compiler can't turn the recursion into a loop and the frames stay on the stack.
    asm volatile("" ::: "memory");
    return;
  }
  RecordCallStack(reason);
}

std::string Setting(const char16_t* name) {
  LStringW value;
  ReadSettingStringAlloc(u"RDF", name, u"", &value);
  return U8(value.c_str());
}

}  // namespace

TEST(CallStackRecord, KeepsReasonTimeThreadAndSixFramesAsModuleAndOffset) {
  ScopedKeyStore store;
  std::thread worker([] {
    RegisterThreadName("VidCache");
    RecordAtDepth(20, u"CodrCntErr");
    UnregisterThreadName();
  });
  worker.join();
  EXPECT_EQ(Setting(u"ID"), "CodrCntErr");
  EXPECT_EQ(Setting(u"Thread"), "VidC");
  int64_t time = ReadSettingInt64(u"RDF", u"Time", 0);
  EXPECT_GT(time, 1700000000);
  std::string stack = Setting(u"CallStack");
  // Six frames, each a module and a hexadecimal offset or "?"; the first is
  // the recorder itself, the next ones the recursion in this program.
  std::regex frames("((app_tests|[^+-]+)\\+[0-9a-f]+|\\?)(-((app_tests|[^+-]+)\\+[0-9a-f]+|\\?)){5}");
  EXPECT_TRUE(std::regex_match(stack, frames)) << stack;
  EXPECT_EQ(stack.rfind("app_tests+", 0), 0u) << stack;
  EXPECT_EQ(stack.find("0x"), std::string::npos);
}

TEST(CallStackRecord, AMissingReasonAndAnUnnamedThread) {
  ScopedKeyStore store;
  std::thread worker([] { RecordCallStack(nullptr); });
  worker.join();
  EXPECT_EQ(Setting(u"ID"), "Unknown");
  EXPECT_EQ(Setting(u"Thread"), "Unnamed");
  RecordStringTooLong(4711);
  EXPECT_EQ(Setting(u"ID"), "StringTooLong LANG(EN) ID(4711)");
}

TEST(CallStackRecord, TheRdfParameterIsEncodedTwiceInItsValues) {
  ScopedKeyStore store;
  char16_t rdf[260];
  FormatCallStackRecord(rdf);
  EXPECT_EQ(std::u16string(rdf), u"");  // no record yet

  WriteSettingString(u"RDF", u"ID", u"DX 5");
  WriteSettingInt64(u"RDF", u"Time", 1700000000);
  WriteSettingString(u"RDF", u"Thread", u"MAIN");
  WriteSettingString(u"RDF", u"CallStack", u"roduvido+1a-?");
  FormatCallStackRecord(rdf);
  // The space in "DX 5" becomes %20 and then %2520, while the separators = and & are encoded once,
  // to %3D and %26.
  EXPECT_EQ(std::u16string(rdf), u"id%3DDX%25205%26th%3DMAIN%26cs%3Droduvido%252B1a-%253F");

  std::u16string longStack(400, u'a');
  WriteSettingString(u"RDF", u"CallStack", longStack.c_str());
  FormatCallStackRecord(rdf);
  // The 400-character stack is cut to the 260-unit buffer: 259 characters and the terminator.
  EXPECT_EQ(std::u16string(rdf).size(), 259u);
}
