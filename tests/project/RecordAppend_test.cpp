/*
 * Exercises the helpers that build text records piece by piece, and those that tidy or shorten
 * text. The append helpers write behind what an LStringA already holds, so one string passed
 * through a row of calls shows both their order and each number's format. The cutting helpers take
 * a byte limit and drop a whole character rather than split it.
 */
#include "project/file/RecordAppend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(const LStringA& s) { return std::string(s.c_str(), s.length); }

TEST(RecordAppend, ParamsAppendInOrder) {
  LStringA text;
  AppendTextParam(&text, "name=%s", "a");
  AppendIntParam(&text, "&sphho=%i", -3);
  AppendUIntParam(&text, "&color=%i", 0x00FF8040u);
  AppendInt64Param(&text, "&position=%I64d", int64_t{0x123456789});
  AppendHclawParam(&text, 65535);
  AppendTimeFormatParam(&text, 7);
  AppendLiteralParam(&text, "&vchhd=1");
  AppendTwoTextParams(&text, "&%s=%s", "k", "v");
  AppendFourIntParams(&text, "&r=%i,%i,%i,%i", 1, 2, 3, 4);
  EXPECT_EQ(Str(text),
            "name=a&sphho=-3&color=16744512&position=4886718345&hclaw=65535&timeformat=7"
            "&vchhd=1&k=v&r=1,2,3,4");
}

TEST(RecordAppend, FormatIntToBufferTruncatesAndTerminates) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // The size counts the terminator, so a buffer of 4 holds the first three digits and a null.
  FormatIntToBuffer(buffer, 4, 123456);
  EXPECT_STREQ(buffer, "123");
  FormatIntToBuffer(buffer, 0, 9);  // nothing written
  EXPECT_STREQ(buffer, "123");
}

TEST(RecordAppend, NormalizeSpaces) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"a\t\n\n   b", u"a b"},
      {u"  a  ", u" a "},
      {u"", u""},
  };
  for (auto& c : cases) {
    std::u16string s = c.in;
    NormalizeSpaces(s.data());
    // The rewrite happens inside s, whose own length stays as it was, so the comparison reads only
    // up to the new terminator.
    EXPECT_EQ(std::u16string(s.c_str()), c.out);
  }
}

TEST(RecordAppend, EncodedTextIsCutOnCharacterBoundaries) {
  LStringA text;
  AppendEncodedCut(&text, u"A&B=%\n", 259);
  EXPECT_EQ(Str(text), "A%26B%3D%25%0A");
  // "é" is two UTF-8 bytes, six encoded bytes: a 5-byte limit keeps "a" only.
  LStringA cut;
  AppendEncodedCut(&cut, u"a\u00e9", 5);
  EXPECT_EQ(Str(cut), "a");
  LStringA raw;
  AppendUtf8Cut(&raw, "ab\xc3\xa9", 3);
  EXPECT_EQ(Str(raw), "ab");
}

}  // namespace
