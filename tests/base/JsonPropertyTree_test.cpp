/*
 * Parses JSON text into a property tree and checks what path look-ups such as items[1]/id return.
 * A small wrapper does the parsing, and its helpers fetch a value into a fixed array or a growing
 * string. Broken, very deeply nested and memory-starved input goes through the same wrapper, where
 * the parse has to end with its depth back at zero. The reader for single unquoted tokens is
 * tested by itself at the end.
 */
#include "base/formats/JsonPropertyTree.h"

#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"
#include "Utf.h"
#include "base/formats/JsonPropertyParser.h"

namespace {

struct Tree {
  LJsonPropObject root;
  // Callers often pass a temporary string, which is gone before the first look-up, so the tree has
  // to hold its own copies of names and values.
  explicit Tree(const std::string& text) {
    LJsonPropContext context;
    context.cursor = text.c_str();
    ParseJsonPropObject(&context, &root);
    EXPECT_EQ(context.depth, 0u);
  }
  std::u16string Text(const char16_t* path) const {
    // Room for 259 characters and the end mark. The array is not initialised, so the empty text
    // expected for a missing path relies on GetPathTextW ending it in that case too.
    char16_t out[260];
    root.GetPathTextW(path, out);
    return out;
  }
  std::u16string String(const char16_t* path) const {
    LStringW out;
    root.GetPathStringW(path, &out);
    // An unset string has a null data pointer, from which a std::u16string must not be built.
    return out.data ? std::u16string(out.data, out.length) : u"";
  }
};

TEST(JsonPropertyTree, ReadsOAuthTokenAnswers) {
  Tree compact(R"({"access_token":"ya29.a0Af-x_y","expires_in":3599,"refresh_token":"1//0gLw",)"
               R"("scope":"https://www.googleapis.com/auth/drive.file","token_type":"Bearer"})");
  EXPECT_EQ(compact.Text(u"access_token"), u"ya29.a0Af-x_y");
  EXPECT_EQ(compact.Text(u"expires_in"), u"3599");
  EXPECT_EQ(compact.String(u"refresh_token"), u"1//0gLw");
  EXPECT_EQ(compact.Text(u"token_type"), u"Bearer");
  EXPECT_EQ(compact.Text(u"id_token"), u"");

  // Pretty-printed, with line ends after the last value and an array of
  // scalars before the token: the values come back without line ends and
  // the members after the array are still read.
  Tree pretty("{\r\n  \"scope\": [1, [2, 3], true],\r\n  \"access_token\": \"sl.B\",\r\n"
              "  \"expires_in\": 14400\r\n}");
  EXPECT_EQ(pretty.Text(u"access_token"), u"sl.B");
  EXPECT_EQ(pretty.Text(u"expires_in"), u"14400");
}

TEST(JsonPropertyTree, PathLookUps) {
  Tree t(R"({"user": "plain", "id": 1, "id": 2, "user": {"name": "Ann \"A\" \u00e9", "e": ""},
             "items": [{"id": "first"}, {"id": "second"}], "one": [{"id": "only"}],
             "grid": [[1, 2], [ 3 ]], "list": ["a", "b"]})");
  // Found tells an empty value, user/e, from a missing one, as both read as empty text. With two
  // members named user, user/ gives the first, while user/name goes on to the one that is an
  // object. Indexes count from 0, so one[1] and one[-1] miss, and blanks and a plus sign before
  // the number are accepted. An array comes back as text without its spaces.
  struct {
    const char16_t* path;
    bool found;
    const char16_t* text;
  } cases[] = {
      {u"id", true, u"1"},                            // the first in text order
      {u"user/name", true, u"Ann \\\"A\\\" \\u00e9"},  // raw: escapes kept
      {u"user/e", true, u""},
      {u"user/", true, u"plain"},  // a trailing slash ends the path
      {u"items[0]/id", true, u"first"},
      {u"items[1]/id", true, u"second"},
      {u"one[1]/id", false, u""},
      {u"one[-1]/id", false, u""},
      {u"one[ +0]/id", true, u"only"},
      {u"grid", true, u"[[1,2],[3]]"},
      {u"user/missing", false, u""},
      {u"id/x", false, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.Text(c.path), c.text) << U8(c.path);
    LStringA out;
    EXPECT_EQ(t.root.FindPathString(U8(c.path).c_str(), &out), c.found) << U8(c.path);
  }
}

TEST(JsonPropertyTree, TargetsOfTheLookUps) {
  std::string longValue(300, 'v');
  Tree t("{\"long\": \"" + longValue + "\", \"short\": \"abcdef\"}");
  // The 300 characters are cut to the 259 that fit the fixed array; the growing string below gets
  // them all.
  EXPECT_EQ(t.Text(u"long"), U16(longValue.substr(0, 259)));
  EXPECT_EQ(t.String(u"long"), U16(longValue));

  char array[8] = "xy";
  LFixedStringA target(array, sizeof array);
  // Look-ups append to what the target holds, so the length must say that "xy" is already there. A
  // capacity of 8 keeps one place for the end mark: 2 + 5 = 7 characters, and the f is lost.
  target.length = 2;
  EXPECT_TRUE(t.root.FindPathA("short", &target));
  EXPECT_EQ(std::string(array, target.length), "xyabcde");  // cut at the capacity
  EXPECT_TRUE(t.root.FindPathA("short", &target));  // full: found, nothing copied
  EXPECT_EQ(target.length, 7u);
  LStringA grown("pre");
  EXPECT_TRUE(t.root.FindPathString("short", &grown));
  EXPECT_STREQ(grown.c_str(), "preabcdef");
}

TEST(JsonPropertyTree, RecordsWithoutNameOrValue) {
  // Four members: one without a name, one without a value, a sound one, and a string that is never
  // closed. The sound one must still be found after the first two.
  Tree t(R"({"": 1, "empty": , "ok": 2, "cut": "open)");
  for (const LJsonProp* p = t.root.head; p; p = p->next) {
    if (!p->name[0]) {
      EXPECT_EQ(p->value.data, nullptr);
    }
  }
  EXPECT_EQ(t.Text(u"ok"), u"2");
  EXPECT_EQ(t.Text(u"empty"), u"");
  EXPECT_EQ(t.Text(u"cut"), u"");
}

TEST(JsonPropertyTree, DeepNestingEndsTheParse) {
  std::string objects;
  // Far more levels than a parser that calls itself for each one could take without a limit, so
  // the main check is that the constructor returns.
  for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
  Tree deep(objects);
  EXPECT_NE(deep.root.head, nullptr);
  // 1 << 20 is 1048576 open arrays; the next line tries 65536 objects inside an array, so both
  // ways of nesting are covered.
  Tree arrays("{\"a\":" + std::string(1 << 20, '['));
  Tree listed("{\"a\":[" + std::string(1 << 16, '{'));
}

TEST(JsonPropertyTree, AllocationFailuresLeaveAUsableTree) {
  const std::string json = R"({"a": {"b": [{"c": "d"}, "e"]}, "f": [[1]], "g": "h"})";
  // Moves the first failing allocation one step further each round, from the very first to the
  // thirtieth, so that it falls at different points of the parse and the look-up. The value found
  // is not compared, as it depends on where memory ran out.
  for (int successes = 0; successes < 30; ++successes) {
    FailingAllocator failing(successes);
    Tree t(json);
    LStringA out;
    t.root.FindPathString("a/b[0]/c", &out);
  }
}

TEST(ReadJsonPropToken, StopsAtTheValueEnd) {
  // The old text shows that the reader replaces its target, unlike the look-ups, which append.
  LStringA out("stale");
  EXPECT_EQ(ReadJsonPropToken("3600}", &out), 4u);
  EXPECT_STREQ(out.c_str(), "3600");
  EXPECT_EQ(ReadJsonPropToken("true\r\n", &out), 4u);
  // A token that ends before it begins has length 0 and still clears the target.
  EXPECT_EQ(ReadJsonPropToken(",x", &out), 0u);
  EXPECT_STREQ(out.c_str(), "");
}

}  // namespace
