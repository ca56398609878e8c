/*
 * Pins down the string class, the pointer-based string routines and the string list, down to exact
 * capacities. Capacity counts the terminator, and an assignment that yields no text leaves data
 * null instead of an empty buffer. Appends either take effect whole or are dropped whole, so the
 * tests check the old text after a failure as well as the new text after a success.
 */
#include "base/text/Strings.h"

#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"

namespace {

// Reads by length and not up to a terminator, and turns null data into an empty text.
std::u16string Text(const LStringW& s) { return s.data ? std::u16string(s.data, s.length) : u""; }

TEST(LStringW, CopiesAndAssignmentsKeepNullForEmpty) {
  LStringW never;
  LStringW copy(never);
  EXPECT_EQ(copy.data, nullptr);

  LStringW fromEmpty(u"");
  ASSERT_NE(fromEmpty.data, nullptr);
  // The one slot is the terminator; in the same way a copy of the five letters below has a
  // capacity of 6.
  EXPECT_EQ(fromEmpty.capacity, 1u);

  LStringW target(u"old");
  target = fromEmpty;  // empty but allocated source gives null data
  EXPECT_EQ(target.data, nullptr);
  EXPECT_TRUE(target.IsEmpty());

  LStringW hello(u"hello");
  LStringW exact(hello);
  EXPECT_EQ(exact.capacity, 6u);
  EXPECT_EQ(Text(exact), u"hello");
}

TEST(LStringW, BuilderGrowthRules) {
  LStringW s;
  s.AppendChar(u'a');
  EXPECT_EQ(s.capacity, 260u);

  LStringW thousand;
  std::u16string chars(1000, u'x');
  thousand.AppendN(chars.data(), chars.size());
  // The figures fit a start at 260 that is multiplied by four until the text fits: 1001 slots need
  // 1040. Below, a capacity of 10 goes to 40.
  EXPECT_EQ(thousand.capacity, 1040u);
  EXPECT_EQ(thousand.length, 1000u);

  // length + n + 1 equal to the capacity still grows
  LStringW edge = LStringW::WithCapacity(10);
  edge.AppendN(u"123456789", 9);
  EXPECT_EQ(edge.capacity, 40u);
}

TEST(LStringW, BuilderStopsPastLimitButNotAtIt) {
  // Fake the capacity: the buffer is never touched because the append is dropped.
  LStringW s = LStringW::WithCapacity(4);
  s.capacity = kBuilderCapacityLimit + 1;
  s.length = kBuilderCapacityLimit;
  s.AppendChar(u'a');
  EXPECT_EQ(s.length, kBuilderCapacityLimit);
  // The true values go back in before the string is destroyed.
  s.length = 0;
  s.capacity = 4;
}

TEST(LStringW, TerminatingAppendGrowsByCapacityPlusNeeded) {
  LStringW s(u"ab");
  s.Append(u"cd");
  EXPECT_EQ(s.capacity, 260u);
  EXPECT_EQ(Text(s), u"abcd");
  EXPECT_EQ(s.data[s.length], 0);
}

TEST(LStringW, ReplaceAllDoesNotRescanReplacement) {
  // Each of the three letters becomes two, giving six. A search that resumed inside the
  // replacement would find a new match each time and not end.
  LStringW s(u"aaa");
  s.ReplaceAll(u"a", u"aa");
  EXPECT_EQ(Text(s), u"aaaaaa");
  LStringW t(u"one two one");
  t.ReplaceAll(u"one", u"1");
  EXPECT_EQ(Text(t), u"1 two 1");
}

TEST(LStringW, AssignMidAndTrim) {
  LStringW s(u"abcdef");
  // The source is the string's own buffer, so the wanted part must survive the assignment that
  // replaces it.
  s.AssignMid(s.data, s.length, 2, 3);
  EXPECT_EQ(Text(s), u"cde");
  // A start equal to the length leaves nothing to copy, which gives null data, as does a count of
  // 0.
  s.AssignMid(u"abc", 3, 3, 1);
  EXPECT_EQ(s.data, nullptr);
  s.AssignMid(u"abc", 3, 0, 0);
  EXPECT_EQ(s.data, nullptr);

  LStringW t(u"   x");
  t.TrimLeft();
  EXPECT_EQ(Text(t), u"x");
  // Only spaces are trimmed; a tab counts as text.
  LStringW tab(u"\tx");
  tab.TrimLeft();
  EXPECT_EQ(Text(tab), u"\tx");
  LStringW r(u"ab   ");
  r.TrimRight();
  EXPECT_EQ(Text(r), u"ab");
}

TEST(LStringW, FailedAllocationsDropWholeOperations) {
  LStringW s(u"keep");
  {
    // Allocations fail within this block only. The text is compared after it, to show that a
    // refused append left no part behind.
    FailingAllocator failing(0);
    EXPECT_FALSE(s.Reserve(1000));
    EXPECT_EQ(s.Append(u" more than the buffer holds"), nullptr);
    LStringW copy(s);
    EXPECT_EQ(copy.data, nullptr);
  }
  EXPECT_EQ(Text(s), u"keep");
}

TEST(LStringW, AppendsMayTakeTheirOwnText) {
  // Each append must grow, moving the buffer the source lies in.
  LStringW s(u"abc");
  s.Append(s.data);
  EXPECT_EQ(Text(s), u"abcabc");
  LStringW t(u"xy");
  t.AppendN(t.data, t.length);
  t.Terminate();
  EXPECT_EQ(Text(t), u"xyxy");
  LStringW r(u"a-b");
  // Both arguments point into the string being rewritten, so they must stay readable until the
  // replacement is done.
  r.ReplaceAll(r.data + 1, r.data + 2);  // find "-b"... and replace by "b"
  EXPECT_EQ(Text(r), u"ab");
  LStringW p(u"b");
  p.Prepend(u"a");
  EXPECT_EQ(Text(p), u"ab");
  EXPECT_EQ(p.capacity, 260u);
}

TEST(LStringW, PointerAndCountAppendReturnsDataEvenWhenDropped) {
  LStringW s(u"keep");
  FailingAllocator failing(0);
  // This overload returns the data pointer even when nothing was appended, so its result cannot
  // tell success from failure; the one without a count returns null.
  EXPECT_EQ(s.Append(u"more", 4), s.data);
  EXPECT_EQ(s.Append(u"more"), nullptr);
  EXPECT_EQ(Text(s), u"keep");
}

TEST(CStringRoutines, CursorAssignStopsAtTheEnd) {
  const char16_t* text = u"ab";
  const char16_t* cursor = text;
  LStringW out;
  AssignFromCursorW(&cursor, 5, &out);
  EXPECT_EQ(Text(out), u"ab");
  // Five characters were asked for but the text has two, so the cursor rests on the terminator and
  // not beyond it.
  EXPECT_EQ(cursor, text + 2);
}

TEST(LStrList, GrowsEightfoldAndReusesAfterClear) {
  LStrList list;
  EXPECT_EQ(list.capacity, 255u);
  for (int i = 0; i < 255; ++i) list.Add(u"x");
  EXPECT_EQ(list.capacity, 255u);
  list.Add(u"y");
  // 256 slots times eight are 2048. One slot is kept for the null after the last item, which
  // leaves 2047, just as 255 comes from 256.
  EXPECT_EQ(list.capacity, 2047u);
  EXPECT_EQ(list.items[list.count], nullptr);
  EXPECT_EQ(list.Find(u"y"), 255);
  EXPECT_EQ(list.Find(u"z"), -1);
  char16_t** slots = list.items;
  list.Clear();
  // Clear keeps the slot array, so filling the list again needs no new one.
  EXPECT_EQ(list.items, slots);
  EXPECT_EQ(list.count, 0u);
}

TEST(CStringRoutines, FileNameParts) {
  char16_t name[kMaxPath];
  GetFileNamePart(name, u"C:");
  EXPECT_EQ(std::u16string(name), u"");
  GetFileNamePart(name, u"C:\\dir\\a.b.txt");
  EXPECT_EQ(std::u16string(name), u"a.b.txt");
  GetFileTitlePart(name, u"C:\\dir\\a.b.txt");
  EXPECT_EQ(std::u16string(name), u"a.b");
  // A dot at the start of the name begins no extension, so the title is the whole name.
  GetFileTitlePart(name, u"/home/u/.profile");
  EXPECT_EQ(std::u16string(name), u".profile");
}

TEST(CStringRoutines, SearchAndCopy) {
  const char16_t* text = u"xabcx";
  EXPECT_EQ(StrStrNoCaseW(text, u"ABC"), text + 1);
  EXPECT_EQ(StrStrNoCaseW(u"ab", u"abc"), nullptr);
  EXPECT_EQ(FindCharW(text, u'c'), text + 3);
  // A character that is not found gives the address of the terminator, not null, so callers can
  // use the result as an end.
  EXPECT_EQ(FindCharW(text, u'q'), text + 5);
  const char* narrow = "hello";
  EXPECT_EQ(FindCharA(narrow, 'l'), narrow + 2);
  EXPECT_EQ(FindCharA(narrow, 0), narrow + 5);

  char16_t one[1];
  // With room for one character only the terminator fits, and the count of copied characters is 0.
  EXPECT_EQ(CopyStringTo(one, LStringW(u"abc"), 1), 0u);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(StrCompareW(u"a", u"b"), -1);
  EXPECT_EQ(StrCompareW(u"b", u"a"), 1);
  EXPECT_EQ(StrCompareW(u"ab", u"ab"), 0);

  LStringW token;
  EXPECT_EQ(ReadTokenW(u"key=value", u'=', &token), 3u);
  EXPECT_EQ(Text(token), u"key");
}

}  // namespace
