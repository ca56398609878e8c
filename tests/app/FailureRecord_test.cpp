// A failed checked allocation leaves its record in the usage statistics once
// the entry's hook is in place.
#include "app/AllocationFailureRecord.h"

#include <gtest/gtest.h>

#include "FailingAllocator.h"
#include "ScopedKeyStore.h"
#include "app/Settings.h"
#include "base/CheckedAlloc.h"

namespace {

TEST(AllocationFailureRecord, FailedAllocationIsRecorded) {
  ScopedKeyStore store;
  WriteSettingString(u"UsageStats", u"LastFailedReason", u"old reason");
  SetAllocationFailureHook(RecordAllocationFailure);
  {
    FailingAllocator failing(0);
    EXPECT_EQ(CheckedMalloc(64), nullptr);
  }
  SetAllocationFailureHook(nullptr);
  char16_t text[260];
  EXPECT_TRUE(ReadSettingString(u"UsageStats", u"LastFailed", u"", text));
  EXPECT_EQ(std::u16string(text), u"malloc");
  EXPECT_TRUE(ReadSettingString(u"UsageStats", u"LastFailedReason", u"x", text));
  EXPECT_EQ(std::u16string(text), u"");
}

}  // namespace
