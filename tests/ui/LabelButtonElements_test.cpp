// Labels, links, buttons and the creation routine: the 259-character cut,
// labels never take the focus, a link hovers only over its text, a press
// dragged out and back is cancelled, a caption-less button shows its
// tooltip on entering, and creations keep their order and handles.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ElementDoubles.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/LabelElement.h"

namespace {

using namespace element_test;

class LabelButtonElements : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host gets its size of 400 x 300 before any element is made in it.
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    host.HandleEvent(resize);
  }
  LTestHost host;
};

TEST_F(LabelButtonElements, ALabelKeepsTheFirst259CharactersAndNeverTakesTheFocus) {
  LLabelElement* label = CreateLabelElement(&host, 5, {0, 0, 100, 20});
  ASSERT_NE(label, nullptr);
  // Longer than the limit of 259, so that the cut shows. The request carries only the address of
  // the text, which must stay alive during the call.
  const std::u16string longText(300, u'x');
  LElementRequest set{kReqSetCaption, reinterpret_cast<uint64_t>(longText.c_str()), 0, 2};
  EXPECT_EQ(label->HandleRequest(set), 1);
  EXPECT_EQ(std::u16string(label->text).size(), 259u);
  EXPECT_FALSE(AskElementFlag(label, kReqIsTabStop));
  // HandleEvent takes a reference it may write to, which a temporary cannot bind to. The event on
  // the heap gives it one and lives until the end of the statement.
  EXPECT_EQ(label->HandleEvent(*std::make_unique<LElementEvent>(MakePointEvent(kEvLeftDown, 1, 1))), 0);
}

TEST_F(LabelButtonElements, AnEmptyLabelIsZeroWide) {
  LLabelElement* label = CreateLabelElement(&host, 5, {0, 0, 100, 20});
  // Starts at -1 so that a 0 can only have been written by the request.
  int32_t width = -1;
  LElementRequest get{0x0C000404, reinterpret_cast<uint64_t>(&width), 4, 2};
  label->HandleRequest(get);
  EXPECT_EQ(width, 0);
}

TEST_F(LabelButtonElements, TheEmptyPartOfAWideLinkDoesNotHover) {
  auto* link = AddChildElement<LLinkElement>(&host, 8, {0, 0, 300, 20});
  ASSERT_NE(link, nullptr);
  LElementRequest set{kReqSetCaption, reinterpret_cast<uint64_t>(u"Go"), 0, 2};
  link->HandleRequest(set);
  // Set by hand because nothing is painted in this test.
  link->hitBox = {0, 0, 20, 20};  // what the paint measured for "Go"
  LElementEvent overText = MakePointEvent(kEvPointerMove, 10, 10);
  link->HandleEvent(overText);
  EXPECT_TRUE(link->linkHovered);
  // Inside the link's 300 pixels, but past the 20 that the text takes up.
  LElementEvent overEmpty = MakePointEvent(kEvPointerMove, 200, 10);
  link->HandleEvent(overEmpty);
  EXPECT_FALSE(link->linkHovered);
}

TEST_F(LabelButtonElements, APressDraggedOutAndBackIsCancelledAndAShortDragIsNot) {
  // One character is 6 pixels; the button is 60 x 20 at the origin.
  struct Case {
    int32_t outX;
    // Leaving by 12 pixels, two characters, cancels the press; 3 pixels, half a character, is
    // still near enough for the release to count.
    bool notifies;
  } cases[] = {{60 + 12, false}, {60 + 3, true}};
  for (const Case& c : cases) {
    // A host for each case, so that no press or notification is carried over from the case before.
    LTestHost local;
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    local.HandleEvent(resize);
    CreateButtonElement(&local, 4, {0, 0, 60, 20}, u"Go");
    local.Point(kEvPointerMove, 10, 10);
    local.Point(kEvLeftDown, 10, 10);
    local.Point(kEvPointerMove, c.outX, 10);
    // The pointer returns before the button is released, so the release itself is over the button
    // and only the earlier drag can have cancelled it.
    if (!c.notifies) local.Point(kEvPointerMove, 10, 10);
    local.Point(kEvLeftUp, c.notifies ? c.outX : 10, 10);
    EXPECT_EQ(local.notifications.empty(), !c.notifies) << c.outX;
  }
}

TEST_F(LabelButtonElements, AButtonWithoutACaptionShowsItsTooltipOnEntering) {
  LButtonElement* button = CreateButtonElement(&host, 4, {0, 0, 60, 20}, u"");
  LElementRequest tip{kReqSetTooltip, reinterpret_cast<uint64_t>(u"Undo"), 0, 2};
  button->HandleRequest(tip);
  // The first move inside the button counts as entering it, and the host records the text it is
  // asked to show.
  host.Point(kEvPointerMove, 10, 10);
  ASSERT_FALSE(host.tips.empty());
  EXPECT_EQ(host.tips.back(), u"Undo");
}

TEST_F(LabelButtonElements, CreationsKeepTheirOrderAndDistinctHandles) {
  // Empty rectangles will do, since neither the order nor the handles depend on the position.
  LElement* a = CreateLabelElement(&host, 1, {});
  LElement* b = CreateButtonElement(&host, 2, {}, u"B");
  LElement* c = AddChildElement<LLinkElement>(&host, 3);
  ASSERT_TRUE(a && b && c);
  // Children form a list from firstChild through nextSibling, with each new one added at the end.
  EXPECT_EQ(host.firstChild, a);
  EXPECT_EQ(a->nextSibling, b);
  EXPECT_EQ(b->nextSibling, c);
  EXPECT_NE(a->handle, b->handle);
  EXPECT_NE(b->handle, c->handle);
  EXPECT_EQ(ResolveElement(c->handle), c);
}

}  // namespace
