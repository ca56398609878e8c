#include <gtest/gtest.h>

#include <string>

#include "RecordingSink.h"
#include "base/text/Format.h"
#include "base/threads/ProgressSink.h"

namespace {

TEST(ProgressSink, FormatConveniencesReportOnErrorAndLineZero) {
  RecordingSink sink;
  sink.ShowErrorFormat(u"Cannot open %s (%d)", FormatArgs(u"a.mp4", 5).data());
  sink.SetTextFormat(u"Frame %d of %d", FormatArgs(3, 10).data());
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0], u"Cannot open a.mp4 (5)");
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0].first, u"Frame 3 of 10");
  EXPECT_EQ(sink.texts[0].second, 0);
}

// The limit applies to the expanded text, not the pattern: two characters of pattern grow to 9000
// and are cut.
TEST(ProgressSink, FormattedReportsAreCutTo8190Characters) {
  RecordingSink sink;
  std::u16string longText(9000, u'x');
  sink.ShowErrorFormat(u"%s", FormatArgs(longText.c_str()).data());
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].size(), 8190u);
}

}  // namespace
