// Element wizards and dialogs: pages that do not apply are skipped both
// ways, Back on the first page does nothing and its arrow is hidden, an
// empty Finish text keeps "Finish", Finish shows on the last available
// page, OK, Cancel and Help sit right-aligned in that order, and an OnOK
// that answers false keeps the dialog.
#include <gtest/gtest.h>

#include <set>

#include "ElementDoubles.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementWizard.h"

namespace {

class LTestPage : public LElementWizardPage {
 public:
  using LElementWizardPage::LElementWizardPage;
  bool Applies() override { return applies; }
  bool MayLeave() override { return mayLeave; }
  bool applies = true;
  bool mayLeave = true;
};

// A wizard with five pages and fixed text metrics, whose end is recorded instead of carried out,
// so a test can go on using it afterwards.
class LTestWizard : public LElementWizard {
 public:
  explicit LTestWizard(std::set<int32_t> skipped) : skip(std::move(skipped)) {}
  ~LTestWizard() override { Close(); }
  // Six pixels a character and 13 a line make the layout numbers exact whatever the font. The cast
  // drops fractions: 1.2 lines is 15.6 and becomes 15.
  int32_t CharsToPixelsX(float chars) override { return static_cast<int32_t>(chars * 6); }
  int32_t LinesToPixelsY(float lines) override { return static_cast<int32_t>(lines * 13); }
  // Applies is decided here from skip, so the set has to be filled by the constructor before Init
  // builds the pages.
  void BuildPages() override {
    for (int32_t pageId = 30; pageId <= 34; ++pageId) {
      auto* page = AddChildElement<LTestPage>(this, pageId);
      page->applies = skip.count(pageId) == 0;
      // An empty finish text on the last page must leave the button's own caption in place, which
      // the Finish test reads back.
      if (pageId == 34) page->finishText[0] = 0;
    }
    // Must agree with the loop above, which makes pages 30 to 34.
    pageCount = 5;
  }
  void EndWizard(int32_t value) override { ended.push_back(value); }
  LTestPage* Page(int32_t pageId) { return static_cast<LTestPage*>(FindChild(pageId)); }
  std::set<int32_t> skip;
  std::vector<int32_t> ended;
};

class ElementWizardDialog : public ::testing::Test {
 protected:
  // The area is set before Init because the layout test reads rectangles straight after this,
  // without calling Layout itself.
  void SetUp() override {
    LFloatRect area{0, 0, 600, 400};
    LElementRequest set{kReqSetRect, reinterpret_cast<uint64_t>(&area), 16, 2};
    wizard.HandleRequest(set);
    wizard.Init();
  }
  // Skipping 32 and 33 leaves 30, 31 and 34, so the gap lies between two available pages and is
  // crossed in both directions.
  LTestWizard wizard{{32, 33}};
};

TEST_F(ElementWizardDialog, PagesThatDoNotApplyAreSkippedBothWays) {
  wizard.GoNext();
  EXPECT_EQ(wizard.currentPage, 31);
  wizard.GoNext();
  EXPECT_EQ(wizard.currentPage, 34);
  wizard.GoBack();
  EXPECT_EQ(wizard.currentPage, 31);
  EXPECT_TRUE(wizard.Page(31)->visible);
  EXPECT_FALSE(wizard.Page(34)->visible);
}

TEST_F(ElementWizardDialog, BackOnTheFirstPageDoesNothingAndItsArrowIsHidden) {
  // Page 30 is the first, so there is nowhere to go and currentPage must stay as it is.
  wizard.GoBack();
  EXPECT_EQ(wizard.currentPage, 30);
  EXPECT_FALSE(wizard.IsChildVisible(21));
  wizard.GoNext();
  EXPECT_TRUE(wizard.IsChildVisible(21));
}

TEST_F(ElementWizardDialog, FinishShowsOnTheLastAvailablePageAndKeepsItsCaption) {
  // Next is child 20 and Finish is child 1; exactly one of them shows at a time. Two steps reach
  // page 34 because the skipped pages do not count.
  EXPECT_TRUE(wizard.IsChildVisible(20));
  EXPECT_FALSE(wizard.IsChildVisible(1));
  wizard.GoNext();
  wizard.GoNext();
  EXPECT_EQ(wizard.currentPage, 34);
  EXPECT_FALSE(wizard.IsChildVisible(20));
  EXPECT_TRUE(wizard.IsChildVisible(1));
  auto* finish = static_cast<LButtonElement*>(wizard.FindChild(1));
  EXPECT_EQ(std::u16string(finish->caption), u"Finish");
}

TEST_F(ElementWizardDialog, APageThatRefusesLeavingBlocksEveryWayOut) {
  wizard.GoNext();
  // The refusal is tried against Next, Back, a notification from the page itself and Finish, and
  // none may move or end the wizard.
  wizard.Page(31)->mayLeave = false;
  wizard.GoNext();
  wizard.GoBack();
  wizard.OnNotify(31, 103, nullptr);
  EXPECT_EQ(wizard.currentPage, 31);
  wizard.OnNotify(1, 0, nullptr);
  EXPECT_TRUE(wizard.ended.empty());
  // Cancel, child 2, does not ask the page, so it ends the wizard with 2 even while leaving is
  // refused. That 2 is the sole entry, which also proves Finish recorded nothing.
  wizard.OnNotify(2, 0, nullptr);
  EXPECT_EQ(wizard.ended, std::vector<int32_t>{2});
}

TEST_F(ElementWizardDialog, FalseForNextAndFinishKeepsTheEnabledButtons) {
  LTestPage* page = wizard.Page(30);
  // Starts from 1 and not from 7, so that a false which changed the flags would be seen. True then
  // raises them to 7.
  page->enabledFlags = 1;
  page->RequestFlag(0x1A000AA7, false);
  EXPECT_EQ(page->enabledFlags, 1);
  page->RequestFlag(0x1A000AA7, true);
  EXPECT_EQ(page->enabledFlags, 7);
}

TEST_F(ElementWizardDialog, TheLayoutBoxPlacesThePageAndRightAlignedButtons) {
  // Copies, not references: the later steps lay the wizard out again and these are the values to
  // compare with.
  const LFloatRect page = wizard.FindChild(30)->rect;
  EXPECT_EQ(page.left, 0.0f);
  EXPECT_EQ(page.right, 600.0f);
  EXPECT_EQ(page.top, 15.0f) << "one gap of 1.2 lines, no title row";
  const LFloatRect next = wizard.FindChild(20)->rect;
  const LFloatRect cancel = wizard.FindChild(2)->rect;
  // At 6 by 13 pixels, 120 by 26 is 20 characters by 2 lines.
  EXPECT_EQ(next.right - next.left, 120.0f);
  EXPECT_EQ(next.bottom - next.top, 26.0f);
  EXPECT_LT(next.right, cancel.left);
  EXPECT_GT(next.top, page.bottom);
  EXPECT_LE(cancel.right, 600.0f - 10.0f);
  EXPECT_GT(cancel.right, 500.0f) << "the buttons sit at the right";
  // On the last page Finish takes the place Next had.
  wizard.GoNext();
  wizard.GoNext();
  const LFloatRect finish = wizard.FindChild(1)->rect;
  EXPECT_EQ(finish.left, next.left);
  EXPECT_EQ(finish.top, next.top);
  EXPECT_EQ(wizard.FindChild(34)->rect.bottom, page.bottom);
  // With no buttons shown the band goes and the page reaches down further.
  wizard.Page(34)->shownFlags = 0;
  // Visibility is refreshed before Layout because the layout gives the band's space to the page
  // once no button is shown.
  wizard.RefreshVisibility();
  wizard.Layout();
  EXPECT_GT(wizard.FindChild(34)->rect.bottom, page.bottom);
}

// A dialog with OK, Cancel and Help whose answer to OK the test controls; End is replaced so that
// it merely stores the value.
class LButtonDialog : public LElementDialog {
 public:
  ~LButtonDialog() override { Close(); }
  int32_t CharsToPixelsX(float chars) override { return static_cast<int32_t>(chars * 6); }
  int32_t LinesToPixelsY(float lines) override { return static_cast<int32_t>(lines * 13); }
  // Created in the reverse of the order expected on screen, so the test proves that the placing
  // sets the order and not the creation.
  void BuildContent() override {
    AddHelpButton(this);
    CreateButtonElement(this, 2, LFloatRect{}, u"Cancel");
    AddAccentOKButton(this, u"Save");
  }
  void Layout() override { PlaceElementDialogButtons(this); }
  bool OnOK() override { return allowOk; }
  void End(int32_t value) override { result = value; }
  bool allowOk = false;
};

TEST(ElementDialogButtons, OkCancelHelpSitRightAlignedAndARefusedOkKeepsTheDialog) {
  LButtonDialog dialog;
  LFloatRect area{0, 0, 500, 300};
  LElementRequest set{kReqSetRect, reinterpret_cast<uint64_t>(&area), 16, 2};
  dialog.HandleRequest(set);
  dialog.Init();
  const LElement* ok = dialog.FindChild(1);
  const LElement* cancel = dialog.FindChild(2);
  const LElement* help = dialog.FindChild(9);
  EXPECT_LT(ok->rect.right, cancel->rect.left);
  EXPECT_LT(cancel->rect.right, help->rect.left);
  // The right margin is 12 pixels, two characters of 6, and the OK width of 81 below is 13.5
  // characters.
  EXPECT_FLOAT_EQ(help->rect.right, 500.0f - 12.0f);
  EXPECT_FLOAT_EQ(ok->Width(), 81.0f);
  dialog.OnNotify(1, 0, nullptr);
  // Still -1 because a false from OnOK stops the dialog before End; the same notification gives 1
  // once allowOk is true.
  EXPECT_EQ(dialog.result, -1);
  dialog.allowOk = true;
  dialog.OnNotify(1, 0, nullptr);
  EXPECT_EQ(dialog.result, 1);
}

}  // namespace
