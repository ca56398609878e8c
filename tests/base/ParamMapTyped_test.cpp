// Typed reads, unsigned parsing and the serialisation of parameter maps; the
// serialisation is judged by Python's urllib.
#include "base/formats/ParamMapTyped.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "base/text/UnsignedParse.h"

namespace {

// Leading blanks are skipped and reading stops at the first non-digit, so " 42abc" gives 42.
// Anything from 2^32 up is held at 0xFFFFFFFF instead of wrapping to a small number, and a minus
// sign gives 0.
TEST(ParamMapTyped, DsgtfFlagsSaturateAndRefuseSigns) {
  struct {
    const char* value;
    uint32_t flags;
  } cases[] = {
      {" 42abc", 42},         {"-5", 0},      {"4294967296", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu},
      {"99999999999999999999999", 0xFFFFFFFFu}, {"x7", 0}, {"", 0},      {"\t\t17", 17},
  };
  for (const auto& c : cases) {
    LParamMap map;
    map.SetString("dsgtf", c.value);
    EXPECT_EQ(GetDsgtfFlags(map), c.flags) << c.value;
  }
  LParamMap empty;
  EXPECT_EQ(GetDsgtfFlags(empty), 0u);
  LParamMap noValue;
  // The key is present but has no value, which must read the same as a missing key.
  noValue.Set("dsgtf", nullptr);
  EXPECT_EQ(GetDsgtfFlags(noValue), 0u);
}

TEST(ParamMapTyped, ParseUInt64Saturates) {
  EXPECT_EQ(ParseUInt64W(u"18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(ParseUInt64W(u"18446744073709551616"), UINT64_MAX);
  // One below the maximum: the last digit still fits and must not trigger saturation, and the "x"
  // merely ends the number.
  EXPECT_EQ(ParseUInt64W(u"18446744073709551614x"), UINT64_MAX - 1);
  EXPECT_EQ(ParseUInt64W(u"  -1"), 0u);
  EXPECT_EQ(ParseUInt64W(u""), 0u);
  EXPECT_EQ(ParseUInt64W(nullptr), 0u);
  EXPECT_EQ(ParseUInt64W(u" 0012 34"), 12u);
}

TEST(ParamMapTyped, SerializeSortsKeysAndEncodes) {
  LParamMapW map;
  map.SetString(u"zeta", u"a b&c");
  map.SetString(u"alpha", u"-._~!");
  map.SetString(u"mid", u"=+%");
  map.SetString(u"alpha", u"x");  // replaces, one node
  map.Set(u"novalue", nullptr);
  // Starts with text in it to show that Serialize replaces the contents rather than appending.
  LStringA out("old text");
  Serialize(map, &out);
  // Keys come out in sorted order whatever the order of insertion, and a missing value is written
  // like an empty one.
  EXPECT_STREQ(out.c_str(), "alpha=x&mid=%3D%2B%25&novalue=&zeta=a%20b%26c");
  EXPECT_EQ(out.length, std::string(out.c_str()).size());
  LParamMapW empty;
  Serialize(empty, &out);
  EXPECT_STREQ(out.c_str(), "");
}

TEST(ParamMapTyped, AppendUrlEncodedWritesUtf8) {
  LStringA out;
  AppendUrlEncoded(&out, u"\u00e9\u4e2d\U0001F600");
  // A lone surrogate becomes U+FFFD, written %EF%BF%BD. The "z" after it must come through and not
  // be swallowed as the missing half.
  AppendUrlEncoded(&out, u"\xD800z");  // a surrogate without its partner
  AppendUrlEncoded(&out, u"\xDC00");
  out.Terminate();
  EXPECT_STREQ(out.c_str(), "%C3%A9%E4%B8%AD%F0%9F%98%80%EF%BF%BDz%EF%BF%BD");
}

std::string JsonString(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "\\u%04x", static_cast<unsigned>(c));
    out += unit;
  }
  return out + "\"";
}

// Keys sort by UTF-16 code units, as the map orders them.
const char kJudge[] = R"(
import json, sys
from urllib.parse import parse_qsl, quote
failures = 0
for case in json.load(open(sys.argv[1])):
    m = {}
    for k, v in case["pairs"]:
        m[k] = v
    keys = sorted(m, key=lambda k: k.encode("utf-16-be"))
    out = case["out"]
    expected = "&".join(quote(k, safe="-._~!") + "=" + quote(m[k], safe="-._~!") for k in keys)
    if out != expected or parse_qsl(out, keep_blank_values=True) != [(k, m[k]) for k in keys]:
        failures += 1
        if failures < 5:
            print("MISMATCH", repr(out), repr(expected))
print("failures", failures)
)";

TEST(ParamMapTyped, SerializeRoundTripsThroughPythonsUrllib) {
  // The fixed seed gives the same 300 maps on each run, so a mismatch can be reproduced.
  std::mt19937 random(108);
  const std::u16string alphabet = u"aZ09 &=%+-._~!*'()/?#\u00e9\u00ff\u0100\u4e2d\uffee";
  auto text = [&](bool key) {
    std::u16string s;
    // Keys get 1 to 9 characters and values 0 to 8, so empty values are covered but empty keys are
    // not.
    int n = static_cast<int>(random() % 9) + (key ? 1 : 0);
    for (int i = 0; i < n; ++i) {
      if (random() % 10 == 0) {
        // Appended as a string because this character takes two UTF-16 units, which must stay
        // together.
        s += u"\U0001F600";
        continue;
      }
      s += alphabet[random() % alphabet.size()];
    }
    return s;
  };
  std::string json = "[";
  for (int c = 0; c < 300; ++c) {
    LParamMapW map;
    std::string pairs = "[";
    int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      std::u16string key = text(true), value = text(false);
      map.SetString(key.c_str(), value.c_str());
      if (i) pairs += ",";
      // Repeated keys stay in this list. The judge's dictionary keeps the last value for a key,
      // just as SetString replaces the earlier one.
      pairs += "[" + JsonString(key) + "," + JsonString(value) + "]";
    }
    pairs += "]";
    LStringA out;
    Serialize(map, &out);
    if (c) json += ",\n";
    // The output is pasted in without JSON escaping. That works because quotes and backslashes
    // cannot occur in correctly encoded text.
    json += "{\"pairs\":" + pairs + ",\"out\":\"" + out.c_str() + "\"}";
  }
  json += "]";
  ScratchFolder folder;
  WriteBytes(folder.Native("maps.json"), json);
  WriteBytes(folder.Native("judge.py"), kJudge);
  ASSERT_TRUE(Exists("/usr/bin/python3"));
  std::string verdict = ProgramOutput({"/usr/bin/python3", folder.Native("judge.py"), folder.Native("maps.json")});
  // If the script fails to run or stops early, this line is not printed, so that counts as a
  // failure too.
  EXPECT_NE(verdict.find("failures 0\n"), std::string::npos) << verdict;
}

}  // namespace

namespace {

TEST(ParamMapTyped, GetOrInsertGivesOneSlotPerKey) {
  LParamMap map;
  map.SetString("b", "2");
  // The result is the address of the node's value pointer, so a caller can read the value or put a
  // new one in place without a second lookup.
  LParamMap::String** existing = GetOrInsert(map, "b");
  ASSERT_NE(existing, nullptr);
  EXPECT_STREQ((*existing)->c_str(), "2");
  LParamMap::String** fresh = GetOrInsert(map, "a");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(*fresh, nullptr);
  EXPECT_FALSE(map.Has("a"));  // no value record yet
  *fresh = LParamMap::NewValue("1");
  // Asking again must find the node made above and return the same address, not insert a second
  // node.
  EXPECT_EQ(GetOrInsert(map, "a"), fresh);
  LStringA out;
  map.WriteText(&out);
  EXPECT_STREQ(out.c_str(), "a=1&b=2");
}

}  // namespace
