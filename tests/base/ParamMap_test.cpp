/*
 * Tests the parameter maps, narrow and wide, which keep key and value nodes in a red-black tree.
 * Parse adds to what a map already holds and keeps repeated keys as separate nodes, while the
 * setters replace the first occurrence. Most tests turn the map into a list of pairs in key order
 * with Walk and compare that. RbInvariantError checks the tree itself and returns an empty string
 * when its rules hold. The rest covers typed getters, text output, copying and a failing
 * allocator.
 */
#include "base/formats/ParamMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FailingAllocator.h"
#include "RbInvariants.h"
#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using WidePairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The map's pairs in key order; a missing value shows as "<null>".
template <typename Map, typename Out>
Out Walk(const Map& map, const typename Out::value_type::second_type& missing) {
  Out pairs;
  for (auto* n = map.FirstNode(); n; n = Map::NextNode(n))
    pairs.emplace_back(n->key.c_str(), n->value ? n->value->c_str() : missing);
  return pairs;
}
// The explicit template arguments select the template above, so this overload does not call
// itself.
Pairs Walk(const LParamMap& map) { return Walk<LParamMap, Pairs>(map, "<null>"); }
WidePairs Walk(const LParamMapW& map) { return Walk<LParamMapW, WidePairs>(map, u"<null>"); }

Pairs Parsed(const char* text) {
  LParamMap map;
  map.Parse(text);
  // The tree is checked before the walk, as a broken one could make the walk misleading.
  EXPECT_EQ(RbInvariantError(map.root), "") << text;
  return Walk(map);
}

// Incomplete or invalid escapes and zero bytes vanish from the text. An escape takes the two
// characters after "%" whatever they are: in "k=%&x=1" it swallows "&x", so no second pair begins
// and k gets "=1". Pairs whose key is empty, before or after decoding, are dropped.
TEST(LParamMapParse, Grammar) {
  struct {
    const char* text;
    Pairs pairs;
  } cases[] = {
      {"", {}},
      {"&", {}},
      {"&&&", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"&a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a", {{"a", ""}}},
      {"a=", {{"a", ""}}},
      {"a&", {{"a", ""}}},
      {"a&&b", {{"a", ""}, {"b", ""}}},
      {"=x&b=2", {{"b", "2"}}},
      {"a=1=2", {{"a", "1=2"}}},
      {"k=a+b%2Bc%3d", {{"k", "a b+c="}}},
      {"k=%4", {{"k", ""}}},
      {"k=%", {{"k", ""}}},
      {"k=%zz1", {{"k", "1"}}},
      {"k=%00x", {{"k", "x"}}},
      {"k=%&x=1", {{"k", "=1"}}},
      {"%41%4a+=%e9%C3%A9", {{"AJ ", "\xe9\xc3\xa9"}}},
      {"%00=1&b=2", {{"b", "2"}}},  // a key that decodes to nothing
      {"x=1&x=2", {{"x", "1"}, {"x", "2"}}},
      {"ab=3&a=2&B=1", {{"B", "1"}, {"a", "2"}, {"ab", "3"}}},
      {"\xc3\xa9=1&z=2", {{"z", "2"}, {"\xc3\xa9", "1"}}},  // unsigned bytes
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.text), c.pairs) << c.text;
}

TEST(LParamMapParse, LongKeysAndValuesAreStoredWhole) {
  // Lengths in the tens of thousands would show up any fixed-size work buffer in the parsers.
  std::string key(20000, 'k'), value(30000, 'v');
  std::string text = "a=1&" + key + "=" + value + "&b=2";
  Pairs pairs = Parsed(text.c_str());
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_TRUE(pairs[2].first == key) << "key of " << pairs[2].first.size() << " bytes";
  EXPECT_TRUE(pairs[2].second == value) << "value of " << pairs[2].second.size() << " bytes";

  LParamMapW wide;
  std::u16string wideText(text.begin(), text.end());
  wide.ParseWide(wideText.c_str());
  EXPECT_EQ(wide.FindNode(std::u16string(key.begin(), key.end()).c_str())->value->length, 30000u);
}

TEST(LParamMapParse, WideParsersDifferInHowEscapesBecomeCharacters) {
  LParamMapW units, utf8;
  // ParseWide turns each escape into one UTF-16 unit, so %C3%A9 gives two characters.
  // ParseUtf8ToWide treats the escapes as UTF-8 bytes, so the same text gives one, and the invalid
  // byte FF becomes U+FFFD.
  units.ParseWide(u"n=%C3%A9&\u4e2d=%41");
  utf8.ParseUtf8ToWide("n=%C3%A9&bad=%FF&\xe4\xb8\xad=%41");
  EXPECT_EQ(Walk(units), (WidePairs{{u"n", u"\u00c3\u00a9"}, {u"\u4e2d", u"A"}}));
  EXPECT_EQ(Walk(utf8), (WidePairs{{u"bad", u"\ufffd"}, {u"n", u"\u00e9"}, {u"\u4e2d", u"A"}}));

  LParamMapW order;
  order.ParseWide(u"\u00e9=1&Z=2");
  EXPECT_EQ(Walk(order)[0].first, u"Z");  // 0x5A before 0xE9
}

TEST(LParamMapParse, ValuesWrittenWithPercentUReadBackUnchanged) {
  struct {
    const char16_t* wide;
    const char* utf8;
  } values[] = {
      {u"plain", "plain"},
      {u"a b&c=d+e%f", "a b&c=d+e%f"},
      {u"", ""},
      {u"\u00e9\u00e8 \u4e2d\u6587", "\xc3\xa9\xc3\xa8 \xe4\xb8\xad\xe6\x96\x87"},
      {u"\U0001F600 emoji", "\xf0\x9f\x98\x80 emoji"},
      {u"C:\\Users\\Me\\clip.mp4", "C:\\Users\\Me\\clip.mp4"},
      {u"100%~!-._*'()", "100%~!-._*'()"},
  };
  for (const auto& v : values) {
    // Records are formatted as wide text and stored as UTF-8 (pure ASCII here).
    LStringW record;
    // %U escapes its argument. The fields on either side of it would show a value that spilled
    // over: an unescaped "&" in "a b&c=d+e%f" would start a fourth pair.
    AppendFormatString(&record, u"&hindex=7&v=%U&w=1", FormatArgs(v.wide).data());
    record.Terminate();
    LUtf8Buf wideText(record);
    LStringA narrowText;
    AppendFormatStringA(&narrowText, "&hindex=7&v=%U&w=1", FormatArgs(v.utf8).data());
    narrowText.Terminate();
    // The wide and narrow formatters must produce the same bytes, since either form may be read by
    // either parser below.
    EXPECT_STREQ(wideText.text, narrowText.c_str());

    LParamMapW wide;
    wide.ParseUtf8ToWide(wideText.text);
    EXPECT_EQ(std::u16string(wide.Get(u"v", u"<missing>")), v.wide) << wideText.text;
    LParamMap narrow;
    narrow.Parse(narrowText.c_str());
    EXPECT_STREQ(narrow.Get("v", "<missing>"), v.utf8) << narrowText.c_str();
    EXPECT_EQ(Walk(narrow).size(), 3u);
  }
}

TEST(LParamMapLookup, TheFirstOccurrenceOfARepeatedKeyWins) {
  // Interleave other keys so that the equal nodes are rotated about.
  std::mt19937 random(99);
  for (int trial = 0; trial < 50; ++trial) {
    std::string text;
    // Gives 2 to 10 copies, so a second one is there for the checks on xs[1] and on what Remove
    // uncovers.
    int copies = 2 + trial % 9;
    for (int i = 0; i < copies; ++i) {
      for (int j = random() % 6; j > 0; --j) text += "&k" + std::to_string(random() % 50) + "=z";
      text += "&x=" + std::to_string(i);
    }
    LParamMap map;
    map.Parse(text.c_str());
    // Rotations can lift a later copy above the first, so the lookup must not stop at the first
    // match on its way down. It has to return the earliest match in tree order.
    ASSERT_STREQ(map.Get("x", ""), "0") << text;

    map.SetString("x", "first");  // replaces the first occurrence only
    std::vector<std::string> xs;
    for (const auto& [key, value] : Walk(map))
      if (key == "x") xs.push_back(value);
    ASSERT_EQ(xs.size(), static_cast<size_t>(copies));
    EXPECT_EQ(xs[0], "first");
    EXPECT_EQ(xs[1], "1");

    // Removes one node only, again the first in order, so the copy with value "1" becomes the one
    // that Get finds.
    ASSERT_TRUE(map.Remove("x"));
    EXPECT_STREQ(map.Get("x", ""), "1");
    EXPECT_EQ(RbInvariantError(map.root), "");
  }
}

TEST(LParamMapTree, InvariantsHoldAfterRandomInsertsAndErases) {
  std::mt19937 random(2024);
  LParamMap map;
  std::vector<std::string> keys;  // sorted, repeats allowed
  for (int round = 0; round < 1500; ++round) {
    // About one round in three removes a key and the others insert. With only 300 possible keys,
    // repeats are common.
    if (!keys.empty() && random() % 3 == 0) {
      std::string key = keys[random() % keys.size()];
      ASSERT_TRUE(map.Remove(key.c_str()));
      keys.erase(std::lower_bound(keys.begin(), keys.end(), key));
    } else {
      std::string key = "k" + std::to_string(random() % 300);
      auto* node = LParamMap::NewNode(key.c_str(), key.size(), "v", 1);
      // InsertNode adds the node even if the key exists, unlike SetString, so the sorted vector
      // must keep repeats as well.
      map.InsertNode(node);
      keys.insert(std::upper_bound(keys.begin(), keys.end(), key), key);
    }
    ASSERT_EQ(RbInvariantError(map.root), "") << "round " << round;
    std::vector<std::string> walked;
    for (const auto& pair : Walk(map)) walked.push_back(pair.first);
    ASSERT_EQ(walked, keys);
  }
  EXPECT_EQ(LParamMap::CountNodes(map.root), keys.size());
  while (map.root) {
    // Taking out the root each time exercises the removal of nodes that have two children, down to
    // the empty tree.
    map.EraseNode(map.root);
    ASSERT_EQ(RbInvariantError(map.root), "");
  }
}

TEST(LParamMapGetters, TextCopiesAreBoundedAndDefaultsApply) {
  std::string text = "long=" + std::string(300, 'x') + "&empty=&name=%C3%A9t%C3%A9";
  LParamMap map;
  map.Parse(text.c_str());
  char out[260];
  map.GetTextA("long", "d", out);
  // The buffer holds 260 characters, so the 300-character value is cut to 259 and still
  // terminated.
  EXPECT_EQ(std::string(out), std::string(259, 'x'));
  // The default stands in for a missing key only; a key with an empty value gives the empty
  // string.
  map.GetTextA("empty", "d", out);
  EXPECT_STREQ(out, "");
  map.GetTextA("missing", "d", out);
  EXPECT_STREQ(out, "d");

  char16_t wide[260];
  map.GetTextUtf8AsWide("name", u"d", wide);
  EXPECT_EQ(std::u16string(wide), u"\u00e9t\u00e9");
  map.GetTextUtf8AsWide("missing", u"def", wide);
  EXPECT_EQ(std::u16string(wide), u"def");

  LStringA s;
  map.GetStringA("empty", "d", &s);
  EXPECT_STREQ(s.c_str(), "");
  map.GetStringA("missing", "d", &s);
  EXPECT_STREQ(s.c_str(), "d");
}

TEST(LStringMap, TypedValuesAndMissingValues) {
  LStringMap map;
  map.SetInt(u"i", -42);
  map.SetInt64(u"big", 9000000000LL);
  // Doubles are stored as text with six decimals, so 1.5 becomes "1.500000" and a tiny negative
  // number rounds to "-0.000000", sign included.
  map.SetDouble(u"d", 1.5);
  map.SetDouble(u"neg", -0.0000001);
  map.SetString(u"flag", u"1yes");
  map.SetString(u"empty", u"");
  // The node exists and is counted, but Has and Get treat the key as missing.
  map.Set(u"novalue", nullptr);
  map.SetString(nullptr, u"ignored");

  EXPECT_EQ(std::u16string(map.Get(u"i", u"")), u"-42");
  EXPECT_EQ(map.GetInt(u"big", 0), 9000000000LL);
  EXPECT_EQ(std::u16string(map.Get(u"d", u"")), u"1.500000");
  EXPECT_EQ(std::u16string(map.Get(u"neg", u"")), u"-0.000000");
  EXPECT_EQ(map.GetDouble(u"d", 0), 1.5);
  EXPECT_TRUE(map.GetBool(u"flag", false));
  // For the number and bool getters an empty value counts as no value, although Has reports the
  // key as present.
  EXPECT_EQ(map.GetInt(u"empty", 5), 5);
  EXPECT_EQ(map.GetDouble(u"empty", 2.5), 2.5);
  EXPECT_TRUE(map.GetBool(u"empty", true));
  EXPECT_TRUE(map.Has(u"empty"));
  EXPECT_FALSE(map.Has(u"novalue"));
  EXPECT_EQ(std::u16string(map.Get(u"novalue", u"dflt")), u"dflt");
  // Seven keys were set, "novalue" among them. The call with a null key added nothing.
  EXPECT_EQ(LStringMap::CountNodes(map.root), 7u);

  char16_t out[260];
  map.GetTextW(u"i", u"", out);
  EXPECT_EQ(std::u16string(out), u"-42");

  map.SetInt(u"i", 7);  // replaces; one node stays
  EXPECT_EQ(map.GetInt(u"i", 0), 7);
  EXPECT_EQ(LStringMap::CountNodes(map.root), 7u);
  EXPECT_TRUE(map.Remove(u"i"));
  EXPECT_FALSE(map.Remove(u"i"));
}

TEST(LStringMap, WriteTextReadsBackAndCopiesCompareEqual) {
  LStringMap map;
  map.SetString(u"a b", u"x&y");
  map.SetString(u"\u00e9", u"\U0001F600=");
  map.Set(u"none", nullptr);
  LStringA text;
  map.WriteText(&text);
  EXPECT_STREQ(text.c_str(), "a%20b=x%26y&none=&%C3%A9=%F0%9F%98%80%3D");

  LStringMap back;
  back.ParseUtf8ToWide(text.c_str());
  EXPECT_EQ(std::u16string(back.Get(u"\u00e9", u"")), u"\U0001F600=");
  EXPECT_TRUE(LStringMap::ValuesEqual(map, back));  // the missing value reads as empty

  LStringMap copy(map);
  EXPECT_EQ(Walk(copy), Walk(map));
  LStringMap assigned;
  assigned.SetString(u"old", u"gone");
  // Assignment replaces the whole contents, so the "old" entry must be gone afterwards.
  assigned = copy;
  EXPECT_EQ(Walk(assigned), Walk(map));

  LParamMap narrow;
  narrow.Parse("a=1&b=2");
  LParamMap renamed;
  renamed.Parse("x=1&y=2");
  // ValuesEqual compares the values in key order and ignores the key names, so a=1, b=2 equals
  // x=1, y=2.
  EXPECT_TRUE(LParamMap::ValuesEqual(narrow, renamed));
  // Parse does not clear the map, so this makes a third pair, and the differing count ends the
  // equality.
  renamed.Parse("z=3");
  EXPECT_FALSE(LParamMap::ValuesEqual(narrow, renamed));
  LStringA narrowText;
  narrow.WriteText(&narrowText);
  EXPECT_STREQ(narrowText.c_str(), "a=1&b=2");
}

TEST(LParamMapParse, AFailedNodeAllocationSkipsOnlyThatPair) {
  int failuresBefore = AllocationFailureCount();
  LParamMap map;
  map.Parse("warm=1");  // the thread's work strings now exist
  map.Clear();
  {
    // One allocation succeeds and the later ones fail, so "a" is stored while "b" and "c" are
    // skipped, each adding to the failure count. The block ends before the next Parse so that
    // allocation works again for "d".
    FailingAllocator allocator(1);  // the first node only
    map.Parse("a=1&b=2&c=3");
  }
  EXPECT_EQ(Walk(map), (Pairs{{"a", "1"}}));
  EXPECT_GE(AllocationFailureCount(), failuresBefore + 2);
  map.Parse("d=4");
  EXPECT_EQ(Walk(map).size(), 2u);
}

}  // namespace
