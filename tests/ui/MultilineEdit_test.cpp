// The multi-line edit: wrapping by words and characters, tab stops, the
// hint, undo grouping by time, and caret moves between lines.
#include <gtest/gtest.h>

#include "ElementDoubles.h"
#include "ui/KeyInput.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/MultilineEditElement.h"

namespace {

using namespace element_test;

// Every character 10 pixels wide ('i' 8) and 16 high.
class LFixedMeasure : public LTextRunMeasure {
 public:
  // Whole-number widths let the expected positions be worked out by hand. The narrower i is what
  // puts text off the 10 pixel grid in the tab test.
  void Measure(const char16_t* text, int64_t count, float* width, float* height) override {
    *width = 0;
    for (int64_t i = 0; i < count; ++i) *width += text[i] == u'i' ? 8 : 10;
    *height = 16;
  }
};

class LClockedEdit : public LMultilineEditElement {
 public:
  using LMultilineEditElement::LMultilineEditElement;
  // Undo grouping asks this method for the time, so a test sets the pause between two keys by
  // changing now.
  uint32_t NowMs() override { return now; }
  uint32_t now = 1000;
};

// At a width of 60 a line holds six characters. A word of 120 pixels cannot fit on any line and is
// split, while the closing 'bbbb ' takes 50 and leaves no room for the 20 of 'cc'.
TEST(MultilineLayout, WordsWrapWholeAndOverlongWordsSplitByCharacters) {
  LFixedMeasure measure;
  LMultilineLayout layout;
  layout.leftMargin = 0;
  const std::u16string text = u"aaa bbbbbbbbbbbb cc";
  layout.MeasureTokens(text, measure);
  layout.Layout(text, measure, 60, true);
  // "aaa " fits, the 12-letter word splits 2 + 6 + 4, " " follows and
  // "cc" moves whole to a line of its own.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const LWrappedLine& line : layout.lines) spans.push_back({line.start, line.length});
  EXPECT_EQ(spans, (std::vector<std::pair<int64_t, int64_t>>{{0, 6}, {6, 6}, {12, 5}, {17, 2}}));
  const std::u16string two = u"aaaa bbb";
  layout.MeasureTokens(two, measure);
  // Here 'aaaa ' takes 50 and 'bbb' needs 30, which makes 80. The word would fit on a line of its
  // own, so it moves there whole and starts at index 5.
  layout.Layout(two, measure, 60, true);
  ASSERT_EQ(layout.lines.size(), 2u) << "a shorter word that does not fit moves whole";
  EXPECT_EQ(layout.lines[1].start, 5);
}

// Stops lie 50 pixels apart and a space is 10 wide. Text ending at 40 may use the stop at 50, but
// text ending at 48 would move just 2 pixels and so goes on to 100.
TEST(MultilineLayout, ATabAlwaysMovesAtLeastOneSpace) {
  LFixedMeasure measure;
  LMultilineLayout layout;
  layout.leftMargin = 0;
  struct Case {
    std::u16string text;
    float tabRight;
  } cases[] = {
      {u"\t", 50},        // from the margin to the first stop
      {u"aaaa\t", 50},    // exactly one space before the stop
      {u"aaaai\t", 100},  // 0.2 spaces before it: the stop after
      {u"aaa\t", 50},
  };
  for (const Case& c : cases) {
    layout.MeasureTokens(c.text, measure);
    // The width of 1000 keeps wrapping out of the way, so the last piece of the first line is the
    // tab itself.
    layout.Layout(c.text, measure, 1000, true);
    EXPECT_FLOAT_EQ(layout.lines[0].pieces.back().box.right, c.tabRight) << c.text.size();
  }
}

// Hosts one edit in a resized test host. The fixed measure is set before any text goes in, so line
// widths and caret positions follow from it.
class MultilineEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    host.HandleEvent(resize);
    edit = AddChildElement<LClockedEdit>(&host, 12, {0, 0, 200, 200});
    ASSERT_NE(edit, nullptr);
    edit->SetMeasure(std::make_unique<LFixedMeasure>());
  }
  void Type(const char16_t* characters, uint32_t gapMs) {
    for (const char16_t* c = characters; *c; ++c) {
      LElementEvent event{kEvChar, *c, 0, 2};
      edit->HandleEvent(event);
      // The clock moves on after each character, so the gap also lies between the last character
      // and whatever follows.
      edit->now += gapMs;
    }
  }
  // True means the edit handled the key, which lets a test tell an ignored key from one that had
  // no effect.
  bool Key(uint32_t key) {
    LElementEvent event{kEvKeyDown, key, 0, 2};
    return edit->HandleEvent(event) == 1;
  }
  LTestHost host;
  LClockedEdit* edit = nullptr;
};

TEST_F(MultilineEditTest, TheHintShowsUntilOneCharacterIsTyped) {
  LElementRequest setHint{0x0A000404, reinterpret_cast<uint64_t>(u"Type here"), 0, 2};
  edit->HandleRequest(setHint);
  EXPECT_TRUE(edit->ShowsHint());
  Type(u"x", 10);
  EXPECT_FALSE(edit->ShowsHint());
  EXPECT_EQ(kHintTextColour, 0xCDCDCDu);
}

// Gaps of 100 ms join abc into one undo step. The letters d, e and f come at 2300, 2700 and 3100,
// and gaps of 400 ms keep them apart, so one undo removes f and Alt+Backspace, also an undo,
// removes e.
TEST_F(MultilineEditTest, QuickTypingUndoesTogetherAndSlowTypingSingly) {
  Type(u"abc", 100);
  EXPECT_EQ(edit->text, u"abc");
  Key('Z' | kKeyCtrl);
  EXPECT_EQ(edit->text, u"");
  Key('Y' | kKeyCtrl);
  EXPECT_EQ(edit->text, u"abc");
  edit->now += 1000;
  Type(u"def", 400);
  Key('Z' | kKeyCtrl);
  EXPECT_EQ(edit->text, u"abcde");
  Key(8 | kKeyAlt);
  EXPECT_EQ(edit->text, u"abcd");
}

// The second line starts at index 6, so caret 9 is three characters in and Up leads to 3. Down on
// the last line goes to the end of the text, 11.
TEST_F(MultilineEditTest, UpOnTheFirstLineGoesToTheStartAndShiftPageUpIsNotHandled) {
  edit->SetText(u"hello\nworld");
  edit->SetCaret(3, false);
  EXPECT_TRUE(Key(38));
  EXPECT_EQ(edit->caret, 0);
  edit->SetCaret(9, false);  // "wor|ld"
  Key(38);
  EXPECT_EQ(edit->caret, 3);
  Key(40);
  EXPECT_EQ(edit->caret, 9) << "the remembered x brings it back";
  Key(40);
  EXPECT_EQ(edit->caret, 11);
  EXPECT_FALSE(Key(33 | kKeyShift));
  EXPECT_TRUE(Key(33));
}

TEST_F(MultilineEditTest, CtrlBackspaceDeletesToTheTokenStartAndTypesNothing) {
  Type(u"one two", 1000);
  Key(8 | kKeyCtrl);
  // Ctrl+Backspace also produces the character 0x7F, which must be swallowed and not inserted
  // after the deletion.
  LElementEvent del{kEvChar, 0x7F, 0, 2};
  edit->HandleEvent(del);
  EXPECT_EQ(edit->text, u"one ");
  // The caret is already at the end, so Shift+End selects nothing and Shift+Home then selects the
  // four characters back to the start.
  Key(35 | kKeyShift);
  Key(36 | kKeyShift);
  EXPECT_EQ(edit->SelectionEnd() - edit->SelectionStart(), 4);
  Type(u"X", 1000);
  EXPECT_EQ(edit->text, u"X") << "typing replaces the selection";
}

// Caret 2 stands after b, before the line break, so its place comes from the right edge of
// character 1, rounded to a whole pixel. An empty line has no such character, yet its caret must
// still be 16 high.
TEST_F(MultilineEditTest, TheCaretAfterALinesLastCharacterIsAtItsRightEdge) {
  edit->SetText(u"ab\n\ncd");
  edit->SetCaret(2, false);
  const float right = edit->layout.CharRect(edit->text, *edit->measure, 1).right;
  EXPECT_FLOAT_EQ(edit->caretRect.left, std::round(right));
  EXPECT_FLOAT_EQ(edit->caretRect.right - edit->caretRect.left, 1);
  edit->SetCaret(3, false);  // the empty line
  EXPECT_FLOAT_EQ(edit->caretRect.bottom - edit->caretRect.top, 16);
}

TEST_F(MultilineEditTest, LosingFocusGreysTheSelectionAndStopsTheCaret) {
  edit->RequestAction(kReqFocusGained);
  EXPECT_TRUE(edit->caretTimer.armed);
  edit->RequestAction(kReqFocusLost);
  EXPECT_FALSE(edit->caretTimer.armed);
  EXPECT_FALSE(edit->caretVisible);
  // The selection colour's three channels are averaged: 30, 144 and 255 add up to 429, a third of
  // which is 143, and that value is used for red, green and blue.
  const uint32_t grey = (0x1E + 0x90 + 0xFF) / 3;
  EXPECT_EQ(edit->selectionColour, grey | grey << 8 | grey << 16);
}

}  // namespace
