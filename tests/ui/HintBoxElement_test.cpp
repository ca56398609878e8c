// The hint box: created hidden, and its fitting size wraps a text wider
// than its parent into a taller box.
#include <gtest/gtest.h>

#include <string>

#include "ElementDoubles.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/HintBoxElement.h"

namespace {

using namespace element_test;

TEST(HintBoxElementTest, ATextWiderThanItsParentWrapsIntoATallerBox) {
  LTestHost host;
  LElementEvent resize{kEvHostResized, 800, 600, 2};
  host.HandleEvent(resize);
  auto* narrow = AddChildElement<LPanel>(&host, 3, {0, 0, 120, 400});
  LHintBoxElement* hint = CreateHintBoxElement(narrow);
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->visible);
  EXPECT_EQ(hint->id, -1);
  // Sets the caption first, then asks for the fitting rectangle. The box goes in with its corner
  // at (5, 5) and no size; the hint fills in the size and keeps the left edge.
  auto fit = [&](const char16_t* text) {
    LElementRequest set{kReqSetCaption, reinterpret_cast<uint64_t>(text), 0, 2};
    hint->HandleRequest(set);
    LFloatRect box{5, 5, 0, 0};
    // 16 is the size in bytes of the rectangle's four floats, and the element checks it.
    LElementRequest get{0x10000101, reinterpret_cast<uint64_t>(&box), 16, 2};
    EXPECT_EQ(hint->HandleRequest(get), 1);
    return box;
  };
  const LFloatRect one = fit(u"Short");
  const LFloatRect many = fit(u"A hint with many words that cannot fit on one line of a narrow parent");
  EXPECT_LE(many.right - many.left, 120.0f);
  // Asks for clearly more than one extra line: if the short text gave a box 20 high, this one
  // would have to be over 32.
  EXPECT_GT(many.bottom - many.top, 2 * (one.bottom - one.top) - 8);
  EXPECT_FLOAT_EQ(one.left, 5);
  LFloatRect box;
  // The size says 8 where 16 is needed. The refusal is reported in the request's status, not read
  // from the return value.
  LElementRequest wrong{0x10000101, reinterpret_cast<uint64_t>(&box), 8, 2};
  hint->HandleRequest(wrong);
  EXPECT_EQ(wrong.status, kRequestStatusWrongSize);
}

}  // namespace
