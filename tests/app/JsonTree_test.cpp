// The forgiving JSON tree reader: raw values, its odd edges kept on purpose,
// malformed and deep text, and allocation failures.
#include "app/JsonTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "base/containers/CheckedAlloc.h"

namespace {

// A member reduced to comparable parts. The two flags only tell whether an array or object hangs
// off the member; what is inside has to be checked by walking the tree.
struct Flat {
  std::string name;
  std::string value;
  bool array;
  bool object;
};

// Follows the next links, so the order compared is the order in the list. A null list gives an
// empty vector, which is what the "no brace" case expects.
std::vector<Flat> Members(const JsonTreeMember* m) {
  std::vector<Flat> out;
  for (; m; m = m->next) out.push_back({m->name, m->value.c_str(), m->array != nullptr, m->object != nullptr});
  return out;
}

// The caller owns the root because the nested checks go on walking the tree after this returns.
// What the parser returns is not looked at: damaged text is judged by the members that were kept.
std::vector<Flat> Parse(const std::string& text, JsonTreeObject* root) {
  LJsonTreeCursor cursor(text.c_str());
  ParseJsonTreeObject(&cursor, root);
  return Members(root->members);
}

bool operator==(const Flat& a, const Flat& b) {
  return a.name == b.name && a.value == b.value && a.array == b.array && a.object == b.object;
}

// GoogleTest finds this by its name and argument type and uses it to print a Flat when a
// comparison fails.
void PrintTo(const Flat& f, std::ostream* os) {
  *os << "{" << f.name << "=" << f.value << (f.array ? " array" : "") << (f.object ? " object" : "") << "}";
}

TEST(JsonTree, TokenAnswerKeepsRawValues) {
  JsonTreeObject root;
  auto members = Parse(
      "{\n  \"access_token\": \"ya29.a0Af\",\n  \"expires_in\": 3599,\n  \"refresh_token\": \"1//0g\",\n"
      "  \"scope\": \"https://www.googleapis.com/auth/drive.file\",\n  \"token_type\": \"Bearer\"}",
      &root);
  // Values stay text whatever their JSON type: the bare number 3599 is kept as the string "3599",
  // without its quotes a string looks just the same.
  EXPECT_EQ(members, (std::vector<Flat>{{"access_token", "ya29.a0Af", false, false},
                                        {"expires_in", "3599", false, false},
                                        {"refresh_token", "1//0g", false, false},
                                        {"scope", "https://www.googleapis.com/auth/drive.file", false, false},
                                        {"token_type", "Bearer", false, false}}));
}

TEST(JsonTree, EdgesOfTheFormat) {
  // Expected members are what is left when reading stops, not a verdict on the text. In "array of
  // arrays" the outer brackets and the blank after the first go, but the blank before the last
  // stays, and no array is attached. Where a value is missing, the member remains in the list
  // without its name.
  struct Case {
    const char* what;
    std::string text;
    std::vector<Flat> members;
  } cases[] = {
      {"escaped quote kept with its backslash", R"({"a": "x\"y\\", "n": 42})",
       {{"a", R"(x\"y\\)", false, false}, {"n", "42", false, false}}},
      {"only blank, tab, comma and brace end a bare value", "{\"n\": 42\r\n}", {{"n", "42\r\n", false, false}}},
      {"array of arrays kept as text", R"({"m": [ [1,2], [3,[4]] ], "z": 1})",
       {{"m", "[1,2], [3,[4]] ", false, false}, {"z", "1", false, false}}},
      {"a number stops the array and the object", R"({"a": [1, 2], "b": "x"})", {{"a", "", true, false}}},
      {"text before the brace is skipped", R"(HTTP/1.1 200 OK {"k": true})", {{"k", "true", false, false}}},
      {"empty name stores nothing and ends the object", R"({"": 1, "k": 2})", {{"", "", false, false}}},
      {"empty string", R"({"e": "", "k": null})", {{"e", "", false, false}, {"k", "null", false, false}}},
      {"quote at the end", R"({"a": ")", {{"", "", false, false}}},
      {"unterminated string", R"({"a": "abc)", {{"a", "abc", false, false}}},
      {"no brace", R"("a": 1)", {}},
      {"missing value", R"({"a": })", {{"", "", false, false}}},
  };
  for (const Case& c : cases) {
    JsonTreeObject root;
    EXPECT_EQ(Parse(c.text, &root), c.members) << c.what;
  }
}

TEST(JsonTree, LongNameIsCutAt259Bytes) {
  // The name is 41 bytes over the limit. The surplus is still read past, otherwise the value "v"
  // behind it would not be found.
  std::string name(300, 'n');
  JsonTreeObject root;
  auto members = Parse("{\"" + name + "\": \"v\"}", &root);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, name.substr(0, 259));
  EXPECT_EQ(members[0].value, "v");
}

TEST(JsonTree, NestedObjectsAndArrays) {
  JsonTreeObject root;
  Parse(R"({"items": [{"id": "1"}, {"id": "2", "x": {"k": false}}], "tags": ["a", "b"], "last": 5})", &root);
  auto top = Members(root.members);
  ASSERT_EQ(top.size(), 3u);
  // Reading "last" correctly shows that the cursor stood right behind the closing brackets of both
  // arrays before it.
  EXPECT_EQ(top[2], (Flat{"last", "5", false, false}));

  const JsonTreeArray* items = root.members->array;
  ASSERT_NE(items, nullptr);
  ASSERT_NE(items->objects, nullptr);
  EXPECT_EQ(Members(items->objects->members), (std::vector<Flat>{{"id", "1", false, false}}));
  const JsonTreeObject* second = items->objects->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->next, nullptr);
  // A member holding an object has an empty value text; its content is reached through the object
  // pointer, as the next check does.
  EXPECT_EQ(Members(second->members), (std::vector<Flat>{{"id", "2", false, false}, {"x", "", false, true}}));
  EXPECT_EQ(Members(second->members->next->object->members), (std::vector<Flat>{{"k", "false", false, false}}));

  // String elements land in the members' names.
  const JsonTreeArray* tags = root.members->next->array;
  ASSERT_NE(tags, nullptr);
  EXPECT_EQ(Members(tags->strings), (std::vector<Flat>{{"a", "", false, false}, {"b", "", false, false}}));
}

TEST(JsonTree, DepthIsLimitedWithoutRecursingFurther) {
  // 100000 nested objects: the reader stops at the limit instead of
  // exhausting the stack; the levels above keep what they read.
  std::string deep;
  // The braces are opened and never closed, so the text ends at its deepest point.
  for (int i = 0; i < 100000; ++i) deep += "{\"a\": ";
  JsonTreeObject root;
  LJsonTreeCursor cursor(deep.c_str());
  ParseJsonTreeObject(&cursor, &root);
  // The root counts as level 1, and each object reached through a first member adds one. The
  // object that meets the limit has been allocated by then, hence kJsonTreeMaxDepth + 1.
  uint32_t levels = 1;
  for (const JsonTreeObject* o = &root; o->members && o->members->object; o = o->members->object) ++levels;
  EXPECT_EQ(levels, kJsonTreeMaxDepth + 1);  // the last one allocated but not read
  // Each level gives its depth back on the way out, even when the reading was cut short.
  EXPECT_EQ(cursor.depth, 0u);

  // An array of arrays is counted, not recursed: a megabyte of brackets is fine.
  std::string brackets = "{\"m\": " + std::string(1 << 20, '[') + "1" + std::string(1 << 20, ']') + "}";
  JsonTreeObject flat;
  auto members = Parse(brackets, &flat);
  ASSERT_EQ(members.size(), 1u);
  // The text has 2 x 1048576 brackets and the digit, 2097153 bytes; without the outermost pair
  // 2097151 are left.
  EXPECT_EQ(members[0].value.size(), 2u * (1 << 20) - 1);
}

TEST(JsonTree, FailedAllocationEndsTheListBeingRead) {
  // The failure count runs on across tests, so only the difference from here means something.
  int32_t before = AllocationFailureCount();
  JsonTreeObject root;
  {
    // Member "a" and its value text, then member "b" fails.
    FailingAllocator allocator(2);
    Parse(R"({"a": "1", "b": "2", "c": "3"})", &root);
  }
  EXPECT_EQ(Members(root.members), (std::vector<Flat>{{"a", "1", false, false}}));
  // One failure, not two: after "b" fails the list ends and "c" is not tried.
  EXPECT_EQ(AllocationFailureCount(), before + 1);

  JsonTreeObject nested;
  {
    // The member holding an object cannot get it: it keeps no name.
    FailingAllocator allocator(1);
    Parse(R"({"o": {"k": 1}})", &nested);
  }
  // The failed member stays linked, but with no name, no value and no object.
  EXPECT_EQ(Members(nested.members), (std::vector<Flat>{{"", "", false, false}}));
}

}  // namespace

namespace {

TEST(JsonTreeCursorChar, DecodesTheCharacterAtTheCursor) {
  // The expected values follow from the UTF-8 bits: E2 82 AC gives 2, 02 and 2C, together 0x20AC.
  // The rejected ones would decode to something forbidden: C0 AF to 0x2F in two bytes, ED A0 80 to
  // 0xD800, F4 90 80 80 to 0x110000.
  struct Case {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"}", U'}'},
      {"", 0},
      {"\xC3\xA9x", 0xE9},
      {"\xE2\x82\xAC", 0x20AC},
      {"\xF0\x9F\x8E\xAC", 0x1F3AC},
      {"\xE2\x82", 0xFFFD},          // cut by the end of the text
      {"\x80", 0xFFFD},              // a continuation byte alone
      {"\xC0\xAF", 0xFFFD},          // overlong "/"
      {"\xED\xA0\x80", 0xFFFD},      // a surrogate
      {"\xF4\x90\x80\x80", 0xFFFD},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    LJsonTreeCursor cursor(c.text);
    EXPECT_EQ(GetCurrentTokenChar(cursor), c.expected) << c.text;
  }
}

TEST(JsonTreeCursorChar, FollowsTheCursorAsReadingMoves) {
  const std::string text = "  {\"a\": \"b\" }";
  LJsonTreeCursor cursor(text.c_str());
  cursor.SkipBlanks();
  EXPECT_EQ(GetCurrentTokenChar(cursor), U'{');
  // Moving next by hand is enough to change the answer, so the character is taken from the text at
  // each call and not remembered. This is the last byte, the closing brace.
  cursor.next = text.c_str() + text.size() - 1;
  EXPECT_EQ(GetCurrentTokenChar(cursor), U'}');
}

}  // namespace
