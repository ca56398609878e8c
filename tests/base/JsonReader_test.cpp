/*
 * Feeds JSON text to the reader and compares the tree it builds, the result code and the last
 * recorded error with fixed expectations. Most cases go through two fixtures whose constructors
 * run the whole parse, so a test only inspects the root, the result and the sink afterwards.
 * Result 0 is a finished parse, 1 a cancelled one and 2 a refused one. The expected error columns
 * equal the number of code units consumed on that line when the error is raised. Later tests drive
 * the value type directly, covering its accessors and the way its element array grows, shrinks and
 * changes hands.
 */
#include "base/formats/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"
#include "RecordingSink.h"
#include "Utf.h"

namespace {

// The stored length decides how much is copied, so a zero inside the data would show up in a
// comparison. Null data also becomes an empty string, which is why tests that care about the
// difference look at the data pointer itself.
std::string Text(const LStringA& s) { return s.data ? std::string(s.data, s.length) : ""; }
std::u16string Text(const LStringW& s) { return s.data ? std::u16string(s.data, s.length) : u""; }

// One parse of UTF-8 text into the narrow tree, and of the same text as
// UTF-16 into the wide tree, each with its own recording sink.
struct Narrow {
  LJsonValueA root;
  LJsonReaderA reader;
  RecordingSink sink;
  int result;
  // The parse runs in the constructor body, after root, reader and sink are constructed, because
  // it uses all three. WaitResultCode turns the parse's answer into the plain number the tests
  // compare.
  explicit Narrow(const std::string& text) { result = WaitResultCode(reader.ParseUtf8(&sink, &root, text.c_str())); }
  std::u16string Error() const { return sink.errors.empty() ? u"<none>" : sink.errors.back(); }
};

struct Wide {
  LJsonValue root;
  LJsonReader reader;
  RecordingSink sink;
  int result;
  // The cancelled flag has to be in the sink before the parse starts, since nothing changes it
  // afterwards. The UTF-16 copy is a named local so that its buffer outlives the call that reads
  // it.
  explicit Wide(const std::string& text, bool cancellable = false, bool cancelled = false) {
    sink.cancelled = cancelled;
    std::u16string wide = U16(text);
    result = cancellable ? WaitResultCode(reader.ParseCancellable(&sink, &root, wide.c_str()))
                         : WaitResultCode(reader.Parse(&sink, &root, wide.c_str()));
  }
  std::u16string Error() const { return sink.errors.empty() ? u"<none>" : sink.errors.back(); }
};

// A missing key gives null. Most tests dereference the answer at once, so a lost member crashes
// the test instead of failing an expectation.
const LJsonValueA* Member(const LJsonValueA& v, const char* name) {
  const LJsonMemberA* m = v.FindMember(name);
  return m ? &m->value : nullptr;
}

TEST(JsonReader, BuildsTheTreeOfAnAnswer) {
  Narrow p(R"({"name": "clip", "size": 1024, "ratio": 0.5, "ok": true, "none": null,
               "tags": ["a", 2, {"deep": false}], "empty": {}})");
  ASSERT_EQ(p.result, 0) << U8(p.Error());
  EXPECT_EQ(p.root.type, kJsonObject);
  EXPECT_EQ(Text(Member(p.root, "name")->string), "clip");
  EXPECT_EQ(Member(p.root, "size")->numberKind, kJsonInteger);
  EXPECT_EQ(Member(p.root, "size")->Integer(), 1024);
  EXPECT_EQ(Member(p.root, "ratio")->numberKind, kJsonDouble);
  EXPECT_EQ(Member(p.root, "ratio")->Double(), 0.5);
  EXPECT_EQ(Member(p.root, "ok")->type, kJsonBool);
  EXPECT_TRUE(Member(p.root, "ok")->Boolean());
  EXPECT_EQ(Member(p.root, "none")->type, kJsonNull);
  const LJsonValueA* tags = Member(p.root, "tags");
  ASSERT_EQ(tags->type, kJsonArray);
  ASSERT_EQ(tags->elementCount, 3u);
  EXPECT_EQ(Text(tags->elements[0].string), "a");
  EXPECT_EQ(tags->elements[1].Integer(), 2);
  EXPECT_EQ(tags->elements[2].type, kJsonObject);
  EXPECT_FALSE(Member(tags->elements[2], "deep")->Boolean());
  EXPECT_EQ(Member(p.root, "empty")->type, kJsonObject);
  EXPECT_EQ(Member(p.root, "empty")->ChildCount(), 0u);
  // Members keep the order of the text.
  std::string order;
  // Walks the sibling links rather than looking names up, because only the chain shows the order
  // in which the members were stored.
  for (const LJsonMemberA* m = p.root.members; m; m = m->next) order += std::string(m->name) + ",";
  EXPECT_EQ(order, "name,size,ratio,ok,none,tags,empty,");
}

TEST(JsonReader, ScalarsAtTheEdges) {
  // The first two numbers lie just outside the signed 64-bit range: 9223372036854775808 is
  // INT64_MAX + 1. Both saturate, and the negative one stops at -INT64_MAX, which is one above
  // INT64_MIN. The other entries show how much malformed text a scalar tolerates: "trueish" still
  // reads as true and "12abc" as 12.
  Narrow saturated("[9223372036854775808, -9223372036854775809, -5, 1e3, trueish, -, 12abc, \"\"]");
  ASSERT_EQ(saturated.result, 0) << U8(saturated.Error());
  const LJsonValueA* e = saturated.root.elements;
  EXPECT_EQ(e[0].numberKind, kJsonInteger);
  EXPECT_EQ(e[0].Integer(), INT64_MAX);
  EXPECT_EQ(e[1].Integer(), -INT64_MAX);
  EXPECT_EQ(e[2].numberKind, kJsonInteger);
  EXPECT_EQ(e[2].Integer(), -5);
  EXPECT_EQ(e[3].numberKind, kJsonDouble);
  EXPECT_EQ(e[3].Double(), 1000.0);
  EXPECT_EQ(e[4].type, kJsonBool);
  EXPECT_TRUE(e[4].Boolean());
  EXPECT_EQ(e[5].Integer(), 0);  // a lone minus
  EXPECT_EQ(e[6].Double(), 12.0);
  EXPECT_EQ(e[7].type, kJsonString);
  // An empty string is a string value with no buffer, so callers must go by the type and not by
  // the data pointer.
  EXPECT_EQ(e[7].string.data, nullptr);

  Narrow bad("[1, nope]");
  EXPECT_EQ(bad.result, 2);
  // Column 8 is the end of the bad token, not its start: "[1, nope" is eight units long.
  EXPECT_EQ(bad.Error(), u"Error near(1:8): Failed to parse value.");
}

TEST(JsonReader, EscapesInBothTrees) {
  struct {
    const char* json;
    std::string narrow;  // the bytes of the narrow tree
    std::u16string wide;
  } cases[] = {
      {R"(["\u00e9"])", "\xC3\xA9", u"\u00e9"},
      {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {R"(["a\u0000b"])", "ab", u"ab"},
      {R"(["\"\/\\\b\f\n\r\t"])", "\"/\\\b\f\n\r\t", u"\"/\\\b\f\n\r\t"},
      {R"(["x\qy"])", "xy", u"xy"},  // an unknown escape drops both characters
      // A high surrogate whose partner is no low surrogate: the narrow tree
      // writes U+FFFD and then the partner, the wide tree both units.
      {R"(["\ud83d\u0041"])", "\xEF\xBF\xBD" "A", u"\xD83D" u"A"},
      {R"(["\ud83d!"])", "\xEF\xBF\xBD!", u"\xD83D!"},
  };
  for (const auto& c : cases) {
    // Each text runs through both trees because their expected results differ for broken surrogate
    // pairs.
    Narrow n(c.json);
    ASSERT_EQ(n.result, 0) << c.json << U8(n.Error());
    EXPECT_EQ(Text(n.root.elements[0].string), c.narrow) << c.json;
    Wide w(c.json);
    ASSERT_EQ(w.result, 0) << c.json;
    EXPECT_EQ(Text(w.root.elements[0].string), c.wide) << c.json;
  }
  Narrow badHex(R"(["\u12G4"])");
  EXPECT_EQ(badHex.result, 2);
  // The wrong digit is the seventh unit, yet the column is 9, the length of the text through the
  // closing quote. The error is placed at the end of the string token.
  EXPECT_EQ(badHex.Error(), u"Error near(1:9): Character isn't in range [0; F]");
  Narrow unterminated(R"({"a": "open)");
  EXPECT_EQ(unterminated.result, 2);
  // Here the column is 6, the number of units before the opening quote, so an unclosed string is
  // reported where it begins.
  EXPECT_EQ(unterminated.Error(), u"Error near(1:6): String isn't delimited by double quote.");
  Narrow cutEscape("[\"\\u12");
  // The text stops inside the four hex digits and has no closing quote either. Only the refusal is
  // checked, not its message.
  EXPECT_EQ(cutEscape.result, 2);
}

TEST(JsonReader, RootRules) {
  // An empty text and one of spaces both fail, but with different messages, and the one for spaces
  // has nothing after the position. A bare number is a valid root while a bare string is not.
  struct {
    const char* text;
    int result;
    const char16_t* error;  // null: no report
  } cases[] = {
      {"", 2, u"Error near(1:0): Must be exactly one root value."},
      {"   ", 2, u"Error near(1:3): "},
      {"42", 0, nullptr},
      {"\"s\"", 2, u"Error near(1:3): Must be exactly one root value."},  // read as a key
      {"1 2", 2, u"Error near(1:3): Must be exactly one root value."},
      {"{} {}", 2, u"Error near(1:5): Must be exactly one root value."},
      {"\"a\": 1", 2, nullptr},  // a lone member is refused without a message
  };
  for (const auto& c : cases) {
    Narrow n(c.text);
    EXPECT_EQ(n.result, c.result) << c.text;
    // The unbraced branches are fine because the gtest macros guard against a dangling else.
    if (c.error)
      EXPECT_EQ(n.Error(), c.error) << c.text;
    else
      EXPECT_TRUE(n.sink.errors.empty()) << c.text;
  }
  Narrow number("42");
  EXPECT_EQ(number.root.type, kJsonNumber);
  EXPECT_EQ(number.root.Integer(), 42);

  // The plain keyed routine refuses a bare value outside an array.
  LJsonReaderA reader;
  LJsonValueA root;
  // Setting the cursor by hand skips the public entry points, so the routine can be tested with
  // its flag in both states. With false the bare 42 is refused, and with true the same text is
  // accepted.
  reader.cursor = "42";
  EXPECT_EQ(WaitResultCode(reader.ParseKeyedContainerPlain(&root, false)), 2);
  EXPECT_STREQ(reader.errorText, "Unexpected symbol.");
  // The cursor is set again so that the second call starts from the beginning of the text,
  // wherever the refused one left it.
  reader.cursor = "42";
  EXPECT_EQ(WaitResultCode(reader.ParseKeyedContainerPlain(&root, true)), 0);
}

TEST(JsonReader, LenientInput) {
  // Missing or mismatched closing brackets, trailing commas and a member in
  // an array are accepted.
  Narrow open(R"({"a": 1, "b": [1, 2)");
  // The text ends right after the 2 with two containers open, and both are kept with what they
  // hold. Compare the last case of this test, where one trailing space turns such an ending into a
  // failure.
  ASSERT_EQ(open.result, 0) << U8(open.Error());
  EXPECT_EQ(Member(open.root, "b")->elementCount, 2u);
  Narrow mismatched(R"({"a": 1])");
  ASSERT_EQ(mismatched.result, 0);
  EXPECT_EQ(Member(mismatched.root, "a")->Integer(), 1);
  Narrow trailing(R"({"a": [1, 2,], "b": 3,})");
  ASSERT_EQ(trailing.result, 0);
  // A trailing comma adds no empty element, so the count stays at 2.
  EXPECT_EQ(Member(trailing.root, "a")->elementCount, 2u);
  Narrow memberInArray(R"(["k": 1, 2])");
  ASSERT_EQ(memberInArray.result, 0);
  EXPECT_EQ(Member(memberInArray.root, "k")->Integer(), 1);
  // The keyed value goes to the member list and only the 2 to the elements. A value can therefore
  // hold members and elements at once, and elementCount says nothing about the members.
  EXPECT_EQ(memberInArray.root.elementCount, 1u);
  // An open container followed by spaces ends in an empty token, which fails.
  Narrow openWithSpace("{\"a\": 1 ");
  EXPECT_EQ(openWithSpace.result, 2);
}

TEST(JsonReader, RepeatedKeysReachTheFirstMember) {
  // A repeated key reuses the existing member. A new scalar replaces the old value, including its
  // number kind, while a repeated object adds to the old one, so "o" ends up with both x and y.
  // The member keeps its first place in the order.
  Narrow p(R"({"a": 1, "o": {"x": 1}, "b": 2, "a": "later", "o": {"y": 2}})");
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.root.ChildCount(), 3u);
  EXPECT_EQ(Text(Member(p.root, "a")->string), "later");
  EXPECT_EQ(Member(p.root, "a")->numberKind, kJsonNotNumber);
  const LJsonValueA* o = Member(p.root, "o");
  EXPECT_EQ(Member(*o, "x")->Integer(), 1);
  EXPECT_EQ(Member(*o, "y")->Integer(), 2);
  EXPECT_STREQ(p.root.members->name, "a");
  EXPECT_STREQ(p.root.members->next->name, "o");
}

TEST(JsonReader, ManyKeysSwitchToTheIndexAndKeepTextOrder) {
  std::string json = "{";
  // Multiplying by 7 modulo 40 visits each of the 40 names once, since 7 and 40 share no factor,
  // but out of order: k0, k7, k14 and so on. Sorted or hashed output would therefore not pass for
  // text order.
  for (int i = 0; i < 40; ++i) json += "\"k" + std::to_string((i * 7) % 40) + "\": " + std::to_string(i) + ",";
  // Repeats after the index took over still reach the first members.
  json += "\"k0\": 100, \"k39\": 139, \"new\": 1}";
  Narrow p(json);
  ASSERT_EQ(p.result, 0);
  // The 40 distinct keys plus "new" make 41, because the two repeats add no member.
  EXPECT_EQ(p.root.ChildCount(), 41u);
  int i = 0;
  // Stops after the 40 generated names, as "new" does not follow their pattern.
  for (const LJsonMemberA* m = p.root.members; m && i < 40; m = m->next, ++i)
    EXPECT_EQ(std::string(m->name), "k" + std::to_string((i * 7) % 40));
  EXPECT_EQ(Member(p.root, "k0")->Integer(), 100);
  // k39 first received 17, because 17 * 7 = 119 and 119 % 40 = 39. Reading 139 shows that the
  // repeat overwrote that member.
  EXPECT_EQ(Member(p.root, "k39")->Integer(), 139);
  EXPECT_EQ(Member(p.root, "k7")->Integer(), 1);
  Wide w(json);
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.root.GetMemberInt64(u"k39", -1), 139);
  EXPECT_EQ(w.root.ChildCount(), 41u);
}

TEST(JsonReader, NestingLimit) {
  for (int levels : {128, 129}) {
    // Closed or left open at the end of the text: the same limit.
    for (bool closed : {true, false}) {
      // With closed false no closing bracket is added, so the end of the text has to unwind every
      // level.
      std::string text = std::string(levels, '[') + std::string(closed ? levels : 0, ']');
      Narrow n(text);
      Wide w(text);
      EXPECT_EQ(n.result, levels == 128 ? 0 : 2) << levels;
      EXPECT_EQ(w.result, levels == 128 ? 0 : 2) << levels;
      if (levels == 129) {
        // Column 129 is the bracket that goes one level too far, so the reader stops there and
        // does not scan on to the end.
        EXPECT_EQ(n.Error(), u"Error near(1:129): JSON is nested too deeply");
        EXPECT_EQ(w.Error(), u"Error near(1:129): JSON is nested too deeply");
      }
    }
  }
  // A megabyte of open brackets fails at the limit without deep recursion.
  Narrow flood(std::string(1 << 20, '['));
  EXPECT_EQ(flood.result, 2);
  // The depth counter is back at zero even after a failure deep inside.
  EXPECT_EQ(flood.reader.depth, 0u);
  Narrow objects(std::string(1 << 20, '{'));
  // Objects nested without keys fail as well, although that is no valid JSON to begin with.
  EXPECT_EQ(objects.result, 2);
}

TEST(JsonReader, ErrorPositionCountsLinesAndColumns) {
  Narrow crlf("{\"a\": 1,\r\n  \"b\": bad}");
  EXPECT_EQ(crlf.Error(), u"Error near(2:10): Failed to parse value.");
  Narrow mixed("[\r1,\n2,\r\n3,\n\r x]");
  EXPECT_EQ(mixed.Error(), u"Error near(6:2): Failed to parse value.");
  Wide wide("[\"\u00e9\u00e9\", nope]");
  // Each accented letter is one unit here, giving 7 + 4 = 11. Counted in UTF-8 bytes the column
  // would be 13.
  EXPECT_EQ(wide.Error(), u"Error near(1:11): Failed to parse value.");  // UTF-16 units
}

TEST(JsonReader, LongKeysAreCutIn259Units) {
  std::string key(300, 'k');
  // The second key is one unit longer and differs only past the cut, so after cutting it counts as
  // a repeat and its value 2 replaces the 1. Keys that agree in their first 259 units cannot be
  // told apart.
  Narrow n("{\"" + key + "\": 1, \"" + key + "x\": 2}");
  ASSERT_EQ(n.result, 0);
  EXPECT_EQ(std::string(n.root.members->name), key.substr(0, 259));
  EXPECT_EQ(n.root.ChildCount(), 1u);  // both cut to the same name
  EXPECT_EQ(n.root.members->value.Integer(), 2);
  Wide w("{\"" + key + "\": 1}");
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(std::u16string(w.root.members->name), U16(key.substr(0, 259)));
}

TEST(JsonReader, CancelledOnlyThroughTheCancellableEntry) {
  Wide cancelled("[1, 2]", /*cancellable=*/true, /*cancelled=*/true);
  // Cancelling has its own result code and leaves no error in the sink, so callers can tell it
  // from bad input.
  EXPECT_EQ(cancelled.result, 1);
  EXPECT_TRUE(cancelled.sink.errors.empty());
  // The plain entry's root routine does not poll, but a container met
  // without a key is parsed by the polling routine.
  Wide scalar("42", /*cancellable=*/false, /*cancelled=*/true);
  EXPECT_EQ(scalar.result, 0);
  Wide container("{\"a\": [1]}", /*cancellable=*/false, /*cancelled=*/true);
  EXPECT_EQ(container.result, 1);
}

TEST(JsonReader, AllocationFailuresFailTheParseCleanly) {
  const std::string json = R"({"list": [1, "two", {"three": 3}], "name": "x", "more": [[1], [2]]})";
  // Each round gives the allocator a different allowance, moving the point of failure through the
  // parse. Rounds may finish with 0 or fail with 2, and the exact turning point is left open
  // because it depends on how many allocations the reader makes.
  for (int successes = 0; successes < 40; ++successes) {
    LJsonValueA root;
    LJsonReaderA reader;
    int result;
    {
      // The inner block limits the failing allocator to the parse. The expectation, its message
      // and the destructors of root and reader run after it is gone.
      FailingAllocator failing(successes);
      // No sink is passed, so a failure must also work with nowhere to report to.
      result = WaitResultCode(reader.ParseUtf8(nullptr, &root, json.c_str()));
    }
    EXPECT_TRUE(result == 0 || result == 2) << successes;
  }
}

TEST(JsonValue, AccessorsOfTheClients) {
  Wide w(R"({"n": 7, "s": " -12x", "d": -2.9, "big": 1e300, "t": true, "o": {}})");
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.root.GetMemberInt64(u"n", -1), 7);
  // Text is converted leniently: the leading space is skipped and the number ends at the x.
  EXPECT_EQ(w.root.GetMemberInt64(u"s", -1), -12);
  // Doubles are cut toward zero, so -2.9 gives -2 and not -3. Values beyond the range saturate, as
  // the next check shows.
  EXPECT_EQ(w.root.GetMemberInt64(u"d", -1), -2);
  EXPECT_EQ(w.root.GetMemberInt64(u"big", -1), INT64_MAX);
  // The default is for missing members only. One that exists but has no number in it, such as this
  // object, gives 0.
  EXPECT_EQ(w.root.GetMemberInt64(u"o", -1), 0);
  EXPECT_EQ(w.root.GetMemberInt64(u"missing", -1), -1);
  EXPECT_TRUE(w.root.GetMemberBool(u"t"));
  EXPECT_FALSE(w.root.GetMemberBool(u"missing"));

  Narrow n(R"({"translated": "Hallo"})");
  LStringA out("stale");
  n.root.GetTranslatedText(&out);
  EXPECT_EQ(Text(out), "Hallo");
  Narrow notText(R"({"translated": 5})");
  // The output still holds "Hallo" from the call before, so this shows that a value that is not
  // text empties it instead of leaving the old translation in place.
  notText.root.GetTranslatedText(&out);
  EXPECT_EQ(Text(out), "");

  LJsonValue root;
  RecordingSink sink;
  // The text is UTF-8 but the tree is wide, so the two bytes C3 A9 must arrive as the single unit
  // U+00E9 for the lookup to succeed.
  ASSERT_EQ(WaitResultCode(root.ParseUtf8Text(&sink, "{\"caf\xC3\xA9\": 1}")), 0);
  EXPECT_NE(root.FindMember(u"caf\u00e9"), nullptr);
  ASSERT_EQ(WaitResultCode(root.ParseUtf8Text(&sink, "[1]")), 0);  // cleared first
  EXPECT_EQ(root.FindMember(u"caf\u00e9"), nullptr);
}

TEST(JsonValue, ElementOperations) {
  LJsonValueA v(kJsonArray);
  for (int i = 0; i < 10; ++i) v.AppendNewElement()->SetInteger(i);
  EXPECT_EQ(v.elementCount, 10u);
  // Only a lower bound, since spare capacity from growing is allowed.
  EXPECT_GE(v.elementCapacity, 10u);

  // The taken value leaves the array and belongs to the caller, hence the delete. The later
  // elements move down to close the gap, and the capacity drops to the new count, so element
  // pointers obtained earlier should not be used again.
  LJsonValueA* taken = v.TakeElement(3);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Integer(), 3);
  delete taken;
  // Nine elements remain, so 9 is one past the last valid index and yields null without changing
  // the array.
  EXPECT_EQ(v.TakeElement(9), nullptr);
  ASSERT_EQ(v.elementCount, 9u);
  EXPECT_EQ(v.elementCapacity, 9u);
  std::string order;
  for (uint64_t i = 0; i < v.elementCount; ++i) order += std::to_string(v.elements[i].Integer());
  EXPECT_EQ(order, "012456789");

  LJsonValueA source;
  source.SetString("moved", 5);
  // The contents move into the new slot and the source is left empty, so the string is not shared
  // between the two.
  LJsonValueA* appended = v.AppendElement(&source);
  EXPECT_EQ(Text(appended->string), "moved");
  EXPECT_EQ(source.type, kJsonNone);
  EXPECT_EQ(source.string.data, nullptr);

  LJsonValueA other;
  // Read after the append, so it is the capacity that the transfer hands over.
  uint64_t capacity = v.elementCapacity;
  other.TakeElementsFrom(&v);
  EXPECT_EQ(other.elementCount, 10u);
  EXPECT_EQ(v.elements, nullptr);

  // Gives the value a member beside its elements, so that Clear has both kinds of children to
  // drop.
  other.AppendMemberA("m")->value.SetInteger(1);
  other.Clear();
  EXPECT_EQ(other.type, kJsonNone);
  EXPECT_EQ(other.members, nullptr);
  EXPECT_EQ(other.elementCount, 0u);
  EXPECT_EQ(other.elementCapacity, capacity);  // the slots stay
  LJsonValueA* reused = other.AppendNewElement();
  // Clear leaves the value itself as kJsonNone, but a slot handed out again starts as an empty
  // object, without the string or number it held before.
  EXPECT_EQ(reused->type, kJsonObject);
  EXPECT_EQ(reused->string.data, nullptr);

  other.ResetElementsChecked(3);
  EXPECT_EQ(other.elementCount, 0u);
  EXPECT_EQ(other.elementCapacity, 3u);
  // The slots exist up to the capacity even while the count is 0, and each reset slot can already
  // be read.
  EXPECT_EQ(other.elements[2].type, kJsonObject);
}

}  // namespace
