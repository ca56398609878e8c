/*
 * Checks the exact text a streaming JSON writer appends to a caller-owned narrow string. The
 * fixture pairs one buffer with one writer, and each test issues begin, value and end calls in
 * document order, then compares the whole buffer. The writer places the commas, while the static
 * helpers at the end append to a string without any such state.
 */
#include "base/formats/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class JsonWriterTest : public ::testing::Test {
 protected:
  // Has to stay declared above the writer, which takes its address during construction.
  LStringA text = LStringA::WithCapacity(260);
  LJsonWriter json{&text};
  std::string Text() const { return text.c_str(); }
};

TEST_F(JsonWriterTest, OneMemberObject) {
  json.BeginObject();
  json.WriteString(u"path", u"/a");
  json.EndObject();
  EXPECT_EQ(Text(), R"({"path":"/a"})");
  // The length covers just the visible characters: 6 for the key, 1 for the colon, 4 for the value
  // and 2 for the braces.
  EXPECT_EQ(text.length, 13u);
}

TEST_F(JsonWriterTest, NestedObjectGetsCommasOnlyBetweenValues) {
  json.BeginObject();
  json.WriteString(u"shared_folder_id", u"1");
  json.BeginObjectNamed(u"member");
  json.WriteString(u".tag", u"email");
  json.WriteString(u"email", u"someone@example.com");
  json.EndObject();
  json.WriteBool(u"leave_a_copy", false);
  json.EndObject();
  EXPECT_EQ(Text(),
            R"({"shared_folder_id":"1","member":{".tag":"email","email":"someone@example.com"},)"
            R"("leave_a_copy":false})");
}

TEST_F(JsonWriterTest, EscapesControlsQuotesAndBackslashesOnly) {
  // The input holds a backslash followed by a t and then a real tab, which must come out
  // differently: the backslash is doubled and the tab becomes \t. Other control bytes turn into
  // four upper-case hex digits. The slash and the two UTF-8 bytes pass unchanged.
  json.WriteStringA("v", "q\"b\\t\t\x01\x1f/\xc3\xa9\r\n");
  EXPECT_EQ(Text(), "\"v\":\"q\\\"b\\\\t\\t\\u0001\\u001F/\xc3\xa9\\r\\n\"");
}

TEST_F(JsonWriterTest, ArraysNumbersAndKeylessValues) {
  json.BeginObject();
  json.WriteStringWA(u"code", "x1");
  json.WriteInt(u"limit", 100);
  json.BeginArrayNamed(u"ids");
  // A null key writes the value alone, as array items need. The number is above 2147483647, so
  // treating it as signed 32-bit would print it negative.
  json.WriteUInt(nullptr, 4000000000u);
  json.WriteUInt(nullptr, 0);
  json.WriteStringAW(nullptr, u"\u00e9");
  json.BeginObject();
  json.WriteBoolA("ok", true);
  json.EndObject();
  json.EndArray();
  json.WriteInt(u"n", -7);
  json.EndObject();
  EXPECT_EQ(Text(),
            "{\"code\":\"x1\",\"limit\":100,\"ids\":[4000000000,0,\"\xc3\xa9\",{\"ok\":true}],"
            "\"n\":-7}");
}

TEST(LJsonWriterStatic, KeyAndKeyStringLeaveTheCommaRuleAlone) {
  LStringA text = LStringA::WithCapacity(260);
  LJsonWriter::WriteKey(&text, "a\"b");
  LJsonWriter::WriteKeyString(&text, "k", "v");
  // No comma stands between the two outputs, so the caller of the static helpers must add
  // separators.
  EXPECT_STREQ(text.c_str(), "\"a\\\"b\":\"k\":\"v\"");
}

}  // namespace
