// One value formatted into a narrow string.
#include "base/text/NarrowFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(NarrowFormat, ReplacesTheTextAndReturnsTheLength) {
  LStringA out("previous text");
  EXPECT_EQ(FormatNarrowInt64(&out, "id=%I64d;", INT64_MIN), 24u);
  EXPECT_STREQ(out.c_str(), "id=-9223372036854775808;");
  EXPECT_GE(out.capacity, 260u);
  FormatNarrowString(&out, "[%s]", "name");
  EXPECT_STREQ(out.c_str(), "[name]");
  FormatNarrowString(&out, "<%s>", out.c_str());  // its own text as the argument
  EXPECT_STREQ(out.c_str(), "<[name]>");
}

}  // namespace
