// The edit element over a fixed-width measure (7 pixels a unit): typing
// filters, selection keys, focus by keyboard and by click, Enter left to the
// dialog, the blink timer, word deletion, the highlight band, repaints,
// and pastes that obey the typing filters and the paste limit.
#include <gtest/gtest.h>

#include <string>

#include "ElementDoubles.h"
#include "ui/element/EditElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/NumericText.h"

namespace {

using namespace element_test;

// Replaces the two inputs a test cannot control, text measuring and the clipboard, and leaves all
// other behaviour to Base. At 7 pixels a unit, expected positions are simple products: three units
// are 21 pixels.
template <typename Base>
class LFixedEdit : public Base {
 public:
  using Base::Base;
  float MeasureRun(const char16_t*, size_t count) override {
    // Counts calls and not units, so the tests on width reuse can tell a kept width from one
    // measured again.
    ++measures;
    return 7.0f * static_cast<float>(count);
  }
  bool ReadClipboardText(std::u16string* out) override {
    *out = clipboard;
    // Success is reported even when the clipboard text is empty.
    return true;
  }
  std::u16string clipboard;
  int32_t measures = 0;
};
using LTestEdit = LFixedEdit<LEditElement>;

class EditElement : public ::testing::Test {
 protected:
  // The host gets its size before the child is added. The edit is 200 x 20 pixels, and the
  // expected positions in the tests below follow from this rectangle.
  void SetUp() override {
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    host.HandleEvent(resize);
    edit = AddChildElement<LTestEdit>(&host, 7, {10, 10, 210, 30});
    ASSERT_NE(edit, nullptr);
  }
  // The result is what the element answered; 0 means that it left the event to others.
  int32_t Char(char16_t c) {
    LElementEvent event{kEvChar, c, 0, 2};
    return edit->HandleEvent(event);
  }
  // The low 16 bits hold a virtual key and the bits above it the modifiers: 0x40024 is Shift
  // (0x40000) with VK_HOME (0x24), and 0x20041 is Ctrl (0x20000) with A.
  int32_t Key(uint32_t key) {
    LElementEvent event{kEvKeyDown, key, 0, 2};
    return edit->HandleEvent(event);
  }
  void Type(const std::u16string& text) {
    for (char16_t c : text) Char(c);
  }
  LTestHost host;
  // Created under the host, which the fixture keeps alive for the whole test; the fixture does not
  // delete it.
  LTestEdit* edit = nullptr;
};

TEST_F(EditElement, ADigitsOnlyEditRefusesLettersAndTakesDigits) {
  // This flag switches on the digits-only filter; the paste test sets it too.
  edit->RequestFlag(0x1A000BD4, true);
  Char(u'a');
  EXPECT_EQ(edit->text, u"");
  EXPECT_TRUE(host.notifications.empty());
  Char(u'5');
  EXPECT_EQ(edit->text, u"5");
  // The host double records a notification as child id and code, so this is code 0 from element 7.
  // The refused letter sent none.
  EXPECT_EQ(host.notifications, std::vector<std::string>{"7:0"});
}

TEST_F(EditElement, SelectAllThenShiftHomeLeavesTheCaretAtZeroWithNothingSelected) {
  Type(u"hello");
  Key(0x20041);
  EXPECT_EQ(edit->SelectionStart(), 0u);
  EXPECT_EQ(edit->SelectionEnd(), 5u);
  EXPECT_EQ(edit->caret, 5u);
  // Selecting all leaves the anchor at 0 and the caret at 5. Shift+Home moves just the caret, so
  // both meet at 0 and the selection is empty.
  Key(0x40024);
  EXPECT_EQ(edit->caret, 0u);
  EXPECT_FALSE(edit->HasSelection());
}

// The two arrows are not symmetric. With 2 to 5 selected, Left goes to the start, 2; with 2 to 4
// selected, Right goes one past the caret, to 5, instead of stopping at the selection's end.
TEST_F(EditElement, LeftCollapsesASelectionToItsStartAndRightStepsPastTheCaret) {
  Type(u"abcdefg");
  edit->SetCaret(2, false, false);
  edit->SetCaret(5, true, false);
  Key(0x25);
  EXPECT_EQ(edit->caret, 2u);
  EXPECT_FALSE(edit->HasSelection());
  edit->SetCaret(0, false, false);
  // Left at the very start must stay at 0, since an unsigned caret would wrap around.
  Key(0x25);
  EXPECT_EQ(edit->caret, 0u);
  edit->SetCaret(2, false, false);
  edit->SetCaret(4, true, false);
  Key(0x27);
  EXPECT_EQ(edit->caret, 5u);
  EXPECT_FALSE(edit->HasSelection());
}

TEST_F(EditElement, KeyboardFocusSelectsAllAndAClickOnlyPlacesTheCaret) {
  Type(u"abcdef");
  edit->SetCaret(3, false, false);
  edit->RequestAction(kReqFocusLost);
  edit->RequestAction(kReqFocusGained);
  // Gaining focus by request selects all six units, although the caret had been placed at 3
  // before.
  EXPECT_EQ(edit->SelectionEnd() - edit->SelectionStart(), 6u);
  edit->RequestAction(kReqFocusLost);
  EXPECT_FALSE(edit->HasSelection());
  // A click 3 units in (inset 12 pixels) focuses through the release.
  host.Point(kEvLeftDown, 10 + 12 + 21, 15);
  host.Point(kEvLeftUp, 10 + 12 + 21, 15);
  // The click gives focus too, but must not select all, or the caret it has just placed would be
  // lost.
  EXPECT_EQ(edit->caret, 3u);
  EXPECT_FALSE(edit->HasSelection());
  EXPECT_EQ(ResolveElement(host.focusedHandle), edit);
}

TEST_F(EditElement, EnterIsLeftToTheDefaultButton) {
  // Both the character and the key must go unhandled; if the edit took either one, the dialog
  // would not get to see it.
  EXPECT_EQ(Char(13), 0);
  EXPECT_EQ(Key(13), 0);
  EXPECT_FALSE(AskElementFlag(edit, kReqWantsEnter));
}

TEST_F(EditElement, TheCaretBlinks530MillisecondsEachWay) {
  edit->RequestAction(kReqFocusGained);
  EXPECT_TRUE(edit->caretShown);
  EXPECT_TRUE(edit->caretTimer.armed);
  EXPECT_EQ(edit->caretTimer.intervalMs, 530u);
  // The timer is fired by hand, so the test does not wait in real time. Each shot flips the caret
  // and leaves the interval at 530.
  edit->caretTimer.OnTimer(0);
  EXPECT_FALSE(edit->caretShown);
  EXPECT_EQ(edit->caretTimer.intervalMs, 530u);
  edit->caretTimer.OnTimer(0);
  EXPECT_TRUE(edit->caretShown);
  edit->RequestAction(kReqFocusLost);
  EXPECT_FALSE(edit->caretTimer.armed);
  edit->caretTimer.OnTimer(0);  // a shot already on its way changes nothing
  EXPECT_FALSE(edit->caretShown);
}

TEST_F(EditElement, WordDeletionKeepsTheRestOfTheText) {
  struct Case {
    const char16_t* text;
    uint32_t caret;
    uint32_t key;
    const char16_t* left;
    uint32_t caretAfter;
  } cases[] = {
      {u"abc def", 7, 0x20008, u"abc", 3},
      {u"ab  cd", 0, 0x2002E, u"cd", 0},
      {u"abcdef", 4, 0x20008, u"ef", 0},
  };
  for (const Case& c : cases) {
    edit->SetText(c.text);
    edit->SetCaret(c.caret, false, false);
    Key(c.key);
    EXPECT_EQ(edit->text, c.left) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(edit->caret, c.caretAfter);
  }
}

// The words start at 0, 4 and 9. Going left, the caret jumps over both spaces to a word start;
// going right from 4, it passes "two" and one space and stops at 8, still in front of the second
// space.
TEST_F(EditElement, WordMovesStopAtWordStartsAndAfterSpaces) {
  edit->SetText(u"one two  three");
  edit->SetCaret(14, false, false);
  Key(0x20025);
  EXPECT_EQ(edit->caret, 9u);
  Key(0x20025);
  EXPECT_EQ(edit->caret, 4u);
  Key(0x20027);
  EXPECT_EQ(edit->caret, 8u);
}

TEST_F(EditElement, TheHighlightOfA20PixelEditSpansTopPlus3ToBottomMinus3) {
  Type(u"abcdef");
  Key(0x20041);
  EXPECT_FLOAT_EQ(edit->selectionRect.top, 13.0f);
  EXPECT_FLOAT_EQ(edit->selectionRect.bottom, 27.0f);
  EXPECT_FLOAT_EQ(edit->selectionRect.left, 10.0f + 12.0f);
  // Six units of 7 pixels make the band 42 wide, starting at the 12 pixel inset.
  EXPECT_FLOAT_EQ(edit->selectionRect.right, 10.0f + 12.0f + 42.0f);
}

TEST_F(EditElement, TheSameTextAgainDoesNotRepaint) {
  edit->SetText(u"same");
  // The first SetText may repaint, so the counter is cleared before the call that matters.
  host.invalidations = 0;
  EXPECT_FALSE(edit->SetText(u"same"));
  EXPECT_EQ(host.invalidations, 0);
}

// The text is 7000 pixels wide in a 200 pixel edit, so the caret walk scrolls too. The first pass
// may measure; an identical second pass must not add a single call.
TEST_F(EditElement, CaretMovesReuseTheMeasuredWidths) {
  edit->SetText(std::u16string(1000, u'w'));
  for (uint32_t i = 0; i <= 1000; i += 10) edit->SetCaret(i, false, false);
  const int32_t first = edit->measures;
  for (uint32_t i = 0; i <= 1000; i += 10) edit->SetCaret(i, false, false);
  EXPECT_EQ(edit->measures, first);
  EXPECT_GT(edit->firstVisible, 0u);  // scrolled to keep the caret visible
}

TEST_F(EditElement, TypingKeepsTheWidthsBeforeTheCaret) {
  edit->SetText(std::u16string(1000, u'w'));
  for (uint32_t i = 0; i <= 1000; i += 10) edit->SetCaret(i, false, false);
  edit->SetCaret(500, false, false);
  const int32_t before = edit->measures;
  Char(u'x');
  edit->SetCaret(300, false, false);
  // The insertion at 500 leaves the widths of the first 500 units valid, so going back to 300 may
  // cost a few calls but not a new measurement of the text.
  EXPECT_LE(edit->measures - before, 4);
  EXPECT_FLOAT_EQ(edit->caretX, 10.0f + 12.0f + 7.0f * static_cast<float>(300 - edit->firstVisible));
  // The text now has 1001 units. Its end must lie at the right distance too, which shows that the
  // widths after the insertion were brought up to date.
  edit->SetCaret(1001, false, false);
  EXPECT_FLOAT_EQ(edit->XOfIndex(1001) - edit->XOfIndex(edit->firstVisible), 7.0f * (1001 - edit->firstVisible));
}

TEST_F(EditElement, APasteObeysTheTypingFiltersAndTheLimit) {
  edit->RequestFlag(0x1A000BD4, true);
  edit->clipboard = u"1a2\r\n3";
  Key(0x20056);
  // The letter and the line break are dropped one by one; the digits around them survive, so the
  // paste is filtered and not refused as a whole.
  EXPECT_EQ(edit->text, u"123");
  // The filter has to be off again, or the letters below would be refused before the limit is
  // reached.
  edit->RequestFlag(0x1A000BD4, false);
  edit->SetText(u"");
  edit->clipboard = std::u16string(40000, u'z');
  Key(0x20056);
  EXPECT_EQ(edit->text.size(), kPasteLimit);
  edit->RequestFlag(0x1A000BD3, true);
  edit->SetText(u"ro");
  edit->SetCaret(2, false, false);
  // The clipboard still holds the 40000 letters, so an unchanged text shows that this flag blocks
  // the paste.
  Key(0x20056);
  EXPECT_EQ(edit->text, u"ro");
}

// The pasted text is one unit over the limit and ends in a pair. A plain cut at kPasteLimit would
// keep the first half alone, so both halves must go and the length ends at kPasteLimit - 1.
TEST_F(EditElement, APasteNeverSplitsASurrogatePairAtTheLimit) {
  std::u16string pasted(kPasteLimit - 1, u'a');
  pasted += u"\U0001F600";
  edit->clipboard = pasted;
  Key(0x20056);
  EXPECT_EQ(edit->text.size(), kPasteLimit - 1);
}

using LTestNumber = LFixedEdit<LNumericTextElement>;

// Builds on the edit fixture to reuse its host, and puts the number element under the plain edit.
class NumericText : public EditElement {
 protected:
  void SetUp() override {
    EditElement::SetUp();
    number = AddChildElement<LTestNumber>(&host, 3, {10, 40, 110, 60});
    ASSERT_NE(number, nullptr);
  }
  int32_t NumberChar(char16_t c) {
    LElementEvent event{kEvChar, c, 0, 2};
    return number->HandleEvent(event);
  }
  // Returns the element's answer code and passes the number out through value: 1 when the text can
  // be read as an integer, 5 when it cannot. In the refused cases below, value is set to 0.
  int32_t GetInteger(int32_t* value) {
    LElementRequest get{0x0C000402, reinterpret_cast<uint64_t>(value), 4, 2};
    return number->HandleRequest(get);
  }
  LTestNumber* number = nullptr;
};

TEST_F(NumericText, TypingKeepsANumber) {
  // The second point is refused because "1.5." already has one.
  for (char16_t c : std::u16string(u"1.5.")) NumberChar(c);
  EXPECT_EQ(number->text, u"1.5");
  number->SetText(u"12");
  number->SetCaret(2, false, false);
  // A minus after the digits cannot start a number, so it is dropped.
  NumberChar(u'-');
  EXPECT_EQ(number->text, u"12");
  NumberChar(u'x');
  EXPECT_EQ(number->text, u"12");
}

TEST_F(NumericText, IntegersAreReadOnlyFromIntegerTexts) {
  double pi = 3.14159;
  LElementRequest set{0x2A000401, reinterpret_cast<uint64_t>(&pi), 8, 2};
  number->HandleRequest(set);
  EXPECT_EQ(number->text, u"3.14");
  // Starts at -1 so that the 0 checked below must have been written by the request.
  int32_t value = -1;
  EXPECT_EQ(GetInteger(&value), 5);
  EXPECT_EQ(value, 0);
  number->SetText(u"");
  NumberChar(u'-');
  // A lone minus counts as an integer text with the value 0, unlike the empty text below, which is
  // refused.
  EXPECT_EQ(GetInteger(&value), 1);
  EXPECT_EQ(value, 0);
  number->SetText(u"");
  EXPECT_EQ(GetInteger(&value), 5);
  number->SetText(u"-42");
  EXPECT_EQ(GetInteger(&value), 1);
  EXPECT_EQ(value, -42);
}

TEST_F(NumericText, LettersSetAsTextKeepTheNumberButMoveTheCaret) {
  number->SetText(u"77");
  number->SetCaret(0, false, false);
  LElementRequest set{kReqSetCaption, reinterpret_cast<uint64_t>(u"abc"), 0, 2};
  number->HandleRequest(set);
  EXPECT_EQ(number->text, u"77");
  // The refused text still sends the caret from 0 to the end of "77".
  EXPECT_EQ(number->caret, 2u);
}

TEST_F(NumericText, APasteThatLeavesNoNumberIsUndone) {
  number->SetText(u"1.5");
  number->SetCaret(3, false, false);
  number->clipboard = u".2";
  LElementEvent paste{kEvKeyDown, 0x20056, 0, 2};
  number->HandleEvent(paste);
  // The paste would give "1.5.2", so the whole insertion is taken back and not just the point.
  EXPECT_EQ(number->text, u"1.5");
  number->clipboard = u"25";
  number->HandleEvent(paste);
  EXPECT_EQ(number->text, u"1.525");
}

}  // namespace
