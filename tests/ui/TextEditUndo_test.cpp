/*
 * Exercises text insertion and removal with their undo records, the splitting of a string into
 * runs, and the gathering of runs into a line with its bounding box. The operations change the
 * caller's string through a pointer and report the new caret position to a target. The first test
 * carries a single string through its steps, so an expected text depends on the steps before it.
 * Positions and lengths count UTF-16 units.
 */
#include "ui/window/TextEditUndo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the reported positions in order, so back() is where the latest operation left the caret.
struct LCaretLog : LCaretTarget {
  std::vector<uint64_t> positions;
  void SetCaret(uint64_t position) override { positions.push_back(position); }
};

LStringW Text(const char16_t* s) {
  LStringW t;
  t.Assign(s);
  return t;
}

// An empty string is answered without calling c_str().
std::u16string Str(const LStringW& s) { return s.length ? std::u16string(s.c_str(), s.length) : u""; }

TEST(TextEditOps, InsertRemoveAndTheirUndoRecords) {
  LStringW text = Text(u"abcdefg");
  LCaretLog caret;
  LRemoveTextOp remove{&text, 5, 10, {}, &caret};
  RemoveTextRange(remove);
  EXPECT_EQ(Str(text), u"abcde") << "10 at 5 of 7 removes 2";
  EXPECT_EQ(Str(remove.removed), u"fg");

  // The caret target may be null; the text is changed all the same.
  LInsertTextOp past{&text, 99, Text(u"!"), nullptr};
  InsertTextAt(past);
  EXPECT_EQ(Str(text), u"abcde!") << "past the end appends";

  // Building the record changes nothing yet; Redo does the insertion. Two units put in at 1 leave
  // the caret at 3, and Undo returns it to 1.
  LInsertTextUndo insert(LInsertTextOp{&text, 1, Text(u"XY"), &caret});
  insert.Redo();
  EXPECT_EQ(Str(text), u"aXYbcde!");
  EXPECT_EQ(caret.positions.back(), 3u);
  insert.Undo();
  EXPECT_EQ(Str(text), u"abcde!");
  EXPECT_EQ(caret.positions.back(), 1u);
  insert.Redo();
  EXPECT_EQ(Str(text), u"aXYbcde!");
  EXPECT_EQ(caret.positions.back(), 3u);

  LRemoveTextOp clipped{&text, 6, 10, {}, &caret};
  // Moves the operation into the record. The text has 8 units, so 10 at 6 is cut to 2, and Undo
  // must put the caret at 6 + 2 = 8, not at 16.
  LRemoveTextUndo removal(static_cast<LRemoveTextOp&&>(clipped));
  removal.Redo();
  EXPECT_EQ(Str(text), u"aXYbcd");
  removal.Undo();
  EXPECT_EQ(Str(text), u"aXYbcde!");
  EXPECT_EQ(caret.positions.back(), 8u) << "after what came back, not past the end";

  char16_t label[260];
  // The result is the label's length without the terminating zero.
  EXPECT_EQ(insert.GetLabel(label), 11);
  EXPECT_EQ(std::u16string(label), u"Insert text");
  removal.GetLabel(label);
  EXPECT_EQ(std::u16string(label), u"Remove text");
}

struct LRunCase {
  const char16_t* text;
  std::vector<std::vector<uint64_t>> runs;  // start, length, break, tab
};

TEST(TextEditOps, SplitTextRunsTable) {
  // Letters and spaces form separate runs, a CR LF pair is one break of length 2, and a lone CR or
  // LF is a break of length 1.
  const LRunCase cases[] = {
      {u"", {}},
      {u"ab  cd\r\nef", {{0, 2, 0, 0}, {2, 2, 0, 0}, {4, 2, 0, 0}, {6, 2, 1, 0}, {8, 2, 0, 0}}},
      {u"ab\tcd", {{0, 2, 0, 0}, {2, 1, 0, 1}, {3, 2, 0, 0}}},
      {u"\U0001F600", {{0, 2, 0, 0}}},
      {u"a\r\rb\n", {{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 0, 0}, {4, 1, 1, 0}}},
      {u"ab\xD83D", {{0, 3, 0, 0}}},  // a trailing lone surrogate is one unit
  };
  for (const LRunCase& c : cases) {
    LTextRunList runs;
    SplitTextRuns(Text(c.text), &runs);
    std::vector<std::vector<uint64_t>> got;
    for (LTextRun* r = runs.head; r; r = r->next) got.push_back({r->start, r->length, r->isLineBreak, r->isTab});
    EXPECT_EQ(got, c.runs) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST(TextEditOps, LinesCollectRunsAndTheirBox) {
  LStringW text = Text(u"ab cd");
  LTextRunLine line;
  // The line starts as an empty box at the point (10, 20), so its bottom equals its top until runs
  // are added.
  BeginLine(&line, 10, 20, &text);
  EXPECT_EQ(line.left, 10);
  EXPECT_EQ(line.bottom, 20);
  auto* a = new LTextRun{nullptr, 0, 2};
  auto* b = new LTextRun{nullptr, 2, 3};
  AddRunToLine(&line, a, 10, 20, 30, 35);
  // The second run starts higher and ends higher than the first. The box takes the extremes of
  // both, top 18 and bottom 35, and the lengths add up to 2 + 3.
  AddRunToLine(&line, b, 30, 18, 50, 34);
  EXPECT_EQ(line.total, 5u);
  EXPECT_EQ(line.top, 18);
  EXPECT_EQ(line.right, 50);
  EXPECT_EQ(line.bottom, 35);
  EXPECT_EQ(line.head, a);
  EXPECT_EQ(a->next, b);
  // Releases the runs allocated above, which the line holds in its list.
  FreeLineRuns(&line);
}

}  // namespace
