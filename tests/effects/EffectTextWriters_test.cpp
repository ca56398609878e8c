// The shared small parameter texts: two integers into a format, the Pan &
// Zoom line, and the copy of a mask's number-parameter list.
#include <climits>
#include <string>

#include "EffectTestSupport.h"
#include "effects/EffectTextWriters.h"
#include "effects/ParamListCopy.h"

namespace {

// Built from the stored length, so a stray NUL inside the text would show up as a mismatch.
std::string Str(const LStringA& text) { return std::string(text.c_str(), text.length); }

TEST(EffectTextWriters, TwoIntegersReplaceTheText) {
  struct Case {
    const char* format;
    int32_t first, second;
    const char* expected;
  };
  // The two limits of int32_t check the longest numbers: INT32_MIN alone takes eleven characters.
  for (const Case& c : {Case{"aspectrationum=%i&aspectratioden=%i", 16, 9, "aspectrationum=16&aspectratioden=9"},
                        Case{"aspectrationum=%i&aspectratioden=%i", 0, 0, "aspectrationum=0&aspectratioden=0"},
                        Case{"w=%i&h=%i", -5, INT32_MAX, "w=-5&h=2147483647"},
                        Case{"%i %i", INT32_MIN, 1, "-2147483648 1"}}) {
    LStringA text;
    // The writer must replace this text; if it appended, the old words would lead the result.
    text.AppendText("left over from before");
    WriteTwoIntText(&text, c.format, c.first, c.second);
    EXPECT_EQ(Str(text), c.expected) << c.format;
    EXPECT_EQ(std::string(text.c_str()).size(), text.length) << "ends in its NUL";
  }
}

TEST(EffectTextWriters, PanZoomLineKeepsTheCallersNumbersInOrder) {
  // The numbers arrive as finished text and must be copied as they stand. Just the two integers of
  // the ratio are formatted by the call.
  const char* const numbers[8] = {"0.000000", "0.100000", "1.000000", "0.900000",
                                  "0.250000", "-0.250000", "0.750000", "1.250000"};
  LStringA text;
  text.AppendText("x");
  WritePanZoomText(&text, numbers, 16, 9);
  EXPECT_EQ(Str(text), "0.000000 0.100000 1.000000 0.900000 0.250000 -0.250000 0.750000 1.250000 16 9");
}

TEST(ParamListCopy, CopiesOnlyNumberParametersInOrderAndFreesTheOld) {
  LEffect* source = nullptr;
  // link points at the pointer to fill next, so the head and later nodes are appended in the same
  // way. The list becomes 1, 2, switch, 3.
  LEffect** link = &source;
  for (double v : {1.0, 2.0, 3.0}) {
    auto* p = new LEffectParam(0, 0, v, -10, 10);
    *link = p;
    link = &p->next;
    if (v == 2.0) {  // a switch between the numbers is not carried over
      auto* s = new LEffectSwitchParam(0);
      *link = s;
      link = &s->next;
    }
  }
  LEffect* destination = new LEffectParam(0, 0, 9, 0, 10);  // freed by the copy (the leak check sees it)
  CopyNumericParamList(destination, source);
  std::vector<double> values;
  for (LEffect* e = destination; e; e = e->next) {
    auto* p = dynamic_cast<LEffectParam*>(e);
    ASSERT_NE(p, nullptr);
    // The replaced list had a minimum of 0, so -10 shows that the range came across along with the
    // value.
    EXPECT_EQ(p->minimum, -10);
    values.push_back(p->value);
  }
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
  EXPECT_NE(destination, source);

  // An empty source empties the destination too and sets the caller's pointer to null, which
  // leaves just the source list to free.
  CopyNumericParamList(destination, nullptr);
  EXPECT_EQ(destination, nullptr);
  FreeEffectList(source);
}

}  // namespace
