/*
 * Runs a wizard whose pages are child elements with consecutive ids, one of them current. Texts,
 * button flags and the permission to leave are asked of the current page by request, and the page
 * reports back with notifications 100 to 103. Moving back or forward switches the page, then
 * refreshes texts, visibility and enabled state in that order, since enabling reads a result of
 * the visibility step. The layout is built for a given unit size and page count, and otherwise
 * only rearranged by hiding cells.
 */
#include "ui/element/ElementWizard.h"

#include <cstring>

#include "ui/element/ButtonElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/LabelElement.h"
#include "ui/layout/LayoutSwitchCells.h"
#include "base/containers/CheckedAlloc.h"
#include "platform/Window.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kBackId = 21;
constexpr int32_t kNextId = 20;
constexpr int32_t kTitleId = 22;
constexpr int32_t kDescriptionId = 23;

// Takes a creation result directly, so a null button is skipped.
void Accent(LButtonElement* button) {
  if (!button) return;
  button->backgroundNormal = 0xCB7043;
  button->backgroundHover = 0xEE8A56;
  button->backgroundPressed = 0xC26334;
  button->border = 0x202020;
  button->textColour = 0xFFFFFF;
}

}  // namespace

// Empty when there is no current page, when the page does not answer with 1, or when its text is
// empty. Callers treat all three alike, as a text the page does not supply.
std::u16string LElementWizard::PageText(uint32_t code) {
  LElement* page = FindChild(currentPage);
  if (!page) return {};
  char16_t buffer[260] = {};
  LElementRequest request{code, reinterpret_cast<uint64_t>(buffer), sizeof buffer, 2};
  if (page->HandleRequest(request) != 1) return {};
  // Ends the string even if the page filled all 260 characters.
  buffer[259] = 0;
  return buffer;
}

// A missing page or one that does not answer gives 0, which reads as no button shown or enabled.
int32_t LElementWizard::PageFlags(uint32_t code) {
  LElement* page = FindChild(currentPage);
  if (!page) return 0;
  int32_t flags = 0;
  LElementRequest request{code, reinterpret_cast<uint64_t>(&flags), sizeof flags, 2};
  return page->HandleRequest(request) == 1 ? flags : 0;
}

bool LElementWizard::PageAnswers(int32_t pageId, uint32_t code) {
  LElement* page = FindChild(pageId);
  return page && AskElementFlag(page, code);
}

bool LElementWizard::CanAccept() { return PageAnswers(currentPage, 0x18000AA5); }

void LElementWizard::EndWizard(int32_t value) { LElementDialog::End(value); }

// The last page is the fallback and is not asked whether it applies. From page 3 with last page 6,
// pages 4 and 5 are asked, and 6 is returned if both decline.
int32_t LElementWizard::NextAvailablePage() {
  for (int32_t pageId = currentPage + 1; pageId < LastPageId(); ++pageId)
    if (PageAnswers(pageId, 0x18000AA6)) return pageId;
  return LastPageId();
}

// Searches from the end; here the first page is the fallback that is not asked.
int32_t LElementWizard::LastAvailablePage() {
  for (int32_t pageId = LastPageId(); pageId > kWizardFirstPage; --pageId)
    if (PageAnswers(pageId, 0x18000AA6)) return pageId;
  return kWizardFirstPage;
}

// The old page is hidden and told it has left while currentPage still names it; the new page is
// told only after currentPage has moved on. Switching to the current page does nothing, so neither
// hook runs then.
void LElementWizard::SwitchPage(int32_t pageId) {
  if (pageId == currentPage) return;
  if (LElement* old = FindChild(currentPage)) {
    old->RequestFlag(kReqSetVisible, false);
    old->RequestAction(0x06000AA8);
  }
  currentPage = pageId;
  if (LElement* page = FindChild(currentPage)) {
    page->RequestFlag(kReqSetVisible, true);
    page->RequestAction(0x06000AA7);
  }
}

void LElementWizard::RefreshTexts() {
  const struct {
    uint32_t code;
    int32_t childId;
  } texts[] = {{0x08000AA5, kTitleId}, {0x08000AA6, kDescriptionId}, {0x08000AA7, kNextId},
               {0x08000AA8, 1},        {0x08000AA9, 2}};
  for (const auto& text : texts) {
    const std::u16string value = PageText(text.code);
    // An empty text leaves the caption as it was, so a page that names no button text keeps the
    // one shown before, at first the one given at creation.
    if (!value.empty()) RequestChild(text.childId, kReqSetCaption, reinterpret_cast<uint64_t>(value.c_str()), 0);
  }
}

void LElementWizard::RefreshVisibility() {
  const int32_t shown = PageFlags(0x10000AA6);
  // Finish replaces Next on the last page that applies, not on the highest id. With pages up to 4
  // where 4 does not apply, page 3 shows Finish. One test is the opposite of the other, so the two
  // buttons do not appear together.
  const int32_t last = LastAvailablePage();
  ShowChild(kTitleId, !PageText(0x08000AA5).empty());
  descriptionShown = !PageText(0x08000AA6).empty();
  ShowChild(kDescriptionId, descriptionShown);
  ShowChild(kBackId, (shown & kWizardBack) && currentPage > kWizardFirstPage);
  nextShown = (shown & kWizardNext) && currentPage != last;
  finishShown = (shown & kWizardFinish) && currentPage == last;
  cancelShown = (shown & kWizardCancel) != 0;
  helpShown = (shown & kWizardHelp) != 0;
  ShowChild(kNextId, nextShown);
  ShowChild(1, finishShown);
  ShowChild(2, cancelShown);
  ShowChild(9, helpShown);
}

void LElementWizard::RefreshEnabled() {
  const int32_t enabledFlags = PageFlags(0x10000AA5);
  EnableChild(kBackId, (enabledFlags & kWizardBack) != 0);
  EnableChild(kNextId, (enabledFlags & kWizardNext) != 0);
  // A shown Finish button stays enabled whatever the page's flag says. finishShown comes from the
  // latest RefreshVisibility, so a page switch must run that first.
  EnableChild(1, (enabledFlags & kWizardFinish) != 0 || finishShown);
  EnableChild(2, (enabledFlags & kWizardCancel) != 0);
}

// The buttons and labels start with empty rectangles, because the layout places them later.
void LElementWizard::BuildButtons() {
  if (LButtonElement* back = AddChildElement<LButtonElement>(this, kBackId)) {
    const uint32_t grey = 0x4B4B4B;
    LElementRequest colour{0x16000101, reinterpret_cast<uint64_t>(&grey), 4, 2};
    back->HandleRequest(colour);
    colour.code = 0x16000401;
    back->HandleRequest(colour);
    back->RequestInt(0x0E000401, 468);
    back->RequestInt(0x0E000402, 469);
  }
  for (int32_t labelId : {kTitleId, kDescriptionId}) {
    LLabelElement* label = CreateLabelElement(this, labelId, LFloatRect{});
    if (!label) continue;
    label->enabledColour = 0xFFFFFF;
    label->disabledColour = 0xA0A0A0;
    // BuildLayout reads this enlarged size back to work out the height of the title row.
    if (labelId == kTitleId) label->font.size *= 1.25f;
  }
  Accent(CreateButtonElement(this, kNextId, LFloatRect{}, u"Next"));
  Accent(CreateButtonElement(this, 1, LFloatRect{}, u"Finish"));
  CreateButtonElement(this, 2, LFloatRect{}, u"Cancel");
  CreateButtonElement(this, 9, LFloatRect{}, u"Help");
  // The pages must exist before the refreshes below, which ask the current page for its texts and
  // flags.
  BuildPages();
  // Done by hand because SwitchPage returns at once for the page that is already current.
  for (int32_t pageId = kWizardFirstPage; pageId <= LastPageId(); ++pageId)
    ShowChild(pageId, pageId == currentPage);
  RefreshTexts();
  RefreshVisibility();
  RefreshEnabled();
}

void LElementWizard::GoBack() {
  // Going back also needs the current page's consent, not just going forward.
  if (!CanAccept() || currentPage == kWizardFirstPage) return;
  int32_t target = kWizardFirstPage;
  // Pages that do not apply are passed over. From page 4 with page 3 not applying, page 2 is asked
  // next; if none agrees, the first page is taken without being asked.
  for (int32_t pageId = currentPage - 1; pageId > kWizardFirstPage; --pageId) {
    if (PageAnswers(pageId, 0x18000AA6)) {
      target = pageId;
      break;
    }
  }
  SwitchPage(target);
  RefreshTexts();
  RefreshVisibility();
  RefreshEnabled();
  OnPageChanged();
  InvalidateSelf();
}

void LElementWizard::GoNext() {
  // Tested here because the Next button, notification 103 and the Enter key all come through this
  // method.
  if (!CanAccept() || currentPage >= LastPageId()) return;
  SwitchPage(NextAvailablePage());
  RefreshTexts();
  RefreshVisibility();
  RefreshEnabled();
  // Called after the three refreshes, so an override finds captions and buttons already set for
  // the new page.
  OnPageChanged();
  InvalidateSelf();
}

// The kept cell pointers refer to the rows deleted here, so they are all cleared before anything
// new is built. A part left out of this build stays null, and ArrangePages skips it.
void LElementWizard::BuildLayout() {
  pageLayout.DeleteRows();
  pageLayout.InitForElement(this);
  pageArea = nullptr;
  subtitleRow = nullptr;
  buttonRowBox = nextBox = finishBox = cancelBox = helpBox = nullptr;
  // Records what this layout was built for; ArrangePages compares both values and rebuilds when
  // either differs.
  layoutUnit = CharsToPixelsX(1.0f);
  layoutPages = pageCount;
  const int32_t gap = LinesToPixelsY(1.2f);
  const int32_t indent = CharsToPixelsX(5.75f);
  const int32_t line = LinesToPixelsY(1.0f);
  auto fontSize = [&](int32_t labelId) {
    auto* label = dynamic_cast<LLabelElement*>(FindChild(labelId));
    // Rounds to the nearest whole number, so 13.75 gives 14. A missing label adds nothing to the
    // line height.
    return label ? static_cast<int32_t>(label->font.size + 0.5f) : 0;
  };
  pageLayout.AddGap(gap);
  // Every row is a box of its own: the rows share no columns.
  auto rowBox = [&] {
    LLayoutRow* row = pageLayout.AddRow();
    auto* box = static_cast<LElementLayoutBox*>(AppendLayoutCell(row, CheckedNew<LElementLayoutBox>(this)));
    // The text rows take no share of spare height, which leaves it to the page cells with their
    // weight of 100.
    if (box) box->weightY = 0;
    return box;
  };
  // The first page decides whether there is a title row at all; a later
  // page without a title only hides the label.
  if (!PageText(0x08000AA5).empty()) {
    const int32_t height = line + fontSize(22);
    if (LElementLayoutBox* box = rowBox()) {
      LLayoutRow* row = box->AddRow();
      AppendFixedElementCell(row, indent, height);
      AppendElementCell(row, 22, height);
    }
  }
  if (!PageText(0x08000AA6).empty()) {
    if (LElementLayoutBox* box = rowBox()) {
      // Kept so that ArrangePages can hide the indent and the label together on a page without a
      // description.
      subtitleRow = box->AddRow();
      AppendLayoutCell(subtitleRow, CheckedNew<LLayoutSpacer>(indent, 0, 0, 0, 0, 0));
      AppendElementCell(subtitleRow, 23, line + fontSize(23));
    }
  }
  LLayoutRow* areaRow = pageLayout.AddRow();
  auto* area = static_cast<LElementLayoutBox*>(AppendLayoutCell(areaRow, CheckedNew<LElementLayoutBox>(this)));
  if (area) {
    pageArea = CheckedNew<LLayoutStackCell>();
    // The pages lie on top of each other in one stack cell. If the box did not take the stack, the
    // pointer is cleared and the loop below adds no pages.
    if (pageArea && area->AddCell(pageArea) != pageArea) pageArea = nullptr;
    const int32_t least = CharsToPixelsX(3.0f);
    for (int32_t pageId = kWizardFirstPage; pageArea && pageId <= LastPageId(); ++pageId) {
      auto* cell = CheckedNew<LElementLayoutCell>(pageId, false);
      if (!cell) continue;
      cell->minWidth = cell->minHeight = least;
      cell->weightX = cell->weightY = 100;
      pageArea->Add(cell);
    }
  }
  pageLayout.AddGap(gap);
  LLayoutRow* buttonsRow = pageLayout.AddRow();
  auto* buttons = static_cast<LElementLayoutBox*>(AppendLayoutCell(buttonsRow, CheckedNew<LElementLayoutBox>()));
  if (buttons) {
    buttonRowBox = buttons;
    buttons->InitButtonRow(this);
    buttons->weightY = 0;
    const int32_t spaceX = CharsToPixelsX(1.8f), spaceY = LinesToPixelsY(0.6f);
    // The leading cell stretches, so the buttons sit at the right.
    buttons->AddSizedCell(spaceX, spaceY);
    // Pairs each button id with the member that keeps its box. A button shares its box with the
    // spacer after it, so hiding the box also removes the gap.
    struct {
      int32_t id;
      LElementLayoutBox** box;
    } const order[] = {{kNextId, &nextBox}, {1, &finishBox}, {2, &cancelBox}, {9, &helpBox}};
    for (const auto& button : order) {
      LElementLayoutBox* box = buttons->AddNestedBoxCell();
      if (box) {
        box->InitButtonRow(this);
        box->weightX = box->weightY = 0;
        box->AddElementCell(button.id, CharsToPixelsX(20.0f), LinesToPixelsY(2.0f));
        box->AddFixedSpacer(spaceX, spaceY);
        *button.box = box;
      }
      // Extra buttons go between Finish and Cancel.
      if (button.id == 1) AddExtraButtons(buttons);
    }
  }
  pageLayout.AddGap(gap);
}

void LElementWizard::ArrangePages(float width, float height) {
  if (window && window->hwnd) {
    char16_t shown[260] = {};
    PlatformGetWindowText(window->hwnd, shown, 260);
    // Written only when it differs from the text the window already has, so repeated arranging
    // does not set the same title again.
    if (title != shown) PlatformSetWindowText(window->hwnd, title.c_str());
  }
  const int32_t unit = CharsToPixelsX(1.0f);
  if (unit <= 0) return;  // no units before the host has a window
  // Built again when the pages arrive or the units change.
  if (unit != layoutUnit || pageCount != layoutPages) BuildLayout();
  if (pageArea) {
    // The cell's visibility decides which page gets room in the layout; ShowChild below does the
    // same for the element itself. Both must follow currentPage.
    for (LLayoutCell* cell : pageArea->children) cell->visible = cell->GetControlId() == currentPage;
  }
  for (int32_t pageId = kWizardFirstPage; pageId <= LastPageId(); ++pageId) ShowChild(pageId, pageId == currentPage);
  if (subtitleRow) {
    for (LLayoutCell* cell = subtitleRow->first; cell; cell = cell->next) cell->visible = descriptionShown;
  }
  // Without buttons the page reaches down to the last gap.
  if (buttonRowBox) buttonRowBox->visible = BandShown();
  // These four flags date from the latest RefreshVisibility, so that has to run before arranging.
  if (nextBox) nextBox->visible = nextShown;
  if (finishBox) finishBox->visible = finishShown;
  if (cancelBox) cancelBox->visible = cancelShown;
  if (helpBox) helpBox->visible = helpShown;
  pageLayout.ArrangeInRect(this, {0, 0, width, height});
  InvalidateSelf();
}

// Repeats the visibility rules of RefreshVisibility from the page's present answers, so the two
// must be changed together. Back counts as well, although its button has no box in the button row.
bool LElementWizard::BandShown() {
  const int32_t shown = PageFlags(0x10000AA6);
  const int32_t last = LastAvailablePage();
  return ((shown & kWizardBack) && currentPage > kWizardFirstPage) || ((shown & kWizardNext) && currentPage != last) ||
         ((shown & kWizardFinish) && currentPage == last) || (shown & kWizardCancel) || (shown & kWizardHelp);
}

void LElementWizard::Paint(LDrawContext& context) {
  background = 0x4B4B4B;
  const LRect& clip = context.paintRect;
  context.FillRectangle(background, static_cast<float>(clip.left), static_cast<float>(clip.top),
                        static_cast<float>(clip.right - clip.left), static_cast<float>(clip.bottom - clip.top));
  if (BandShown()) {
    // The band starts at the bottom edge of the current page. Without a page, y stays at the full
    // height and the band has no height.
    float y = Height();
    if (LElement* page = FindChild(currentPage)) y = page->rect.bottom;
    context.FillRectangle(0x5C5C5C, rect.left, rect.top + y, Width(), Height() - y);
    context.DrawLineColour(0x808080, rect.left, rect.top + y, rect.right, rect.top + y, 1.5f);
  }
  // The children over the band; the host's own fill would cover it.
  LPanel::Paint(context);
}

int32_t LElementWizard::HandleRequest(LElementRequest& request) {
  // Changes only the label. The page's own title is untouched, so a page title that is not empty
  // replaces this text at the next RefreshTexts.
  if (request.code == 0x0A000AA5) {
    char16_t text[260];
    CopyShortText(text, reinterpret_cast<const char16_t*>(request.value));
    RequestChild(kTitleId, kReqSetCaption, reinterpret_cast<uint64_t>(text), 0);
    return 1;
  }
  return LElementDialog::HandleRequest(request);
}

int32_t LElementWizard::HandleEvent(LElementEvent& event) {
  if (event.code == kEvKeyDown && event.value == 13) {
    // The dialog gets Enter first. Only if it leaves the key unhandled, and the page may be left,
    // does the wizard move on; the key counts as handled either way.
    if (LElementDialog::HandleEvent(event) != 1 && CanAccept()) GoNext();
    return 1;
  }
  return LElementDialog::HandleEvent(event);
}

void LElementWizard::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  // Only the current page can steer the wizard with these codes, and its other codes stop here.
  // Ids other than the page, Next and Back go on to the dialog.
  if (childId == currentPage) {
    switch (code) {
      case 100:
        RefreshTexts();
        OnPageChanged();
        return;
      case 101:
        RefreshTexts();
        RefreshEnabled();
        OnPageChanged();
        return;
      case 102:
        EndWizard(1);
        // The page itself asks for the end, so CanAccept is not consulted.
        return;
      case 103:
        GoNext();
        return;
      default:
        return;
    }
  }
  if (childId == kNextId) {
    GoNext();
    return;
  }
  if (childId == kBackId) {
    GoBack();
    return;
  }
  LElementDialog::OnNotify(childId, code, sender);
}

void LElementWizardPage::SetEnabledFlags(int32_t flags) {
  // Notification 101 leads to OnPageChanged, so without this test a page setting the same flags
  // from there would start the round again.
  if (flags == enabledFlags) return;
  enabledFlags = flags;
  NotifyParent(101);
}

// Answers the wizard's questions from the page's fields and lets others change them. For the codes
// that read a value, a null pointer still gives 1, with nothing written.
int32_t LElementWizardPage::HandleRequest(LElementRequest& request) {
  auto text = [&](const char16_t* value) {
    if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), value);
    return 1;
  };
  auto block = [&](int32_t value) {
    // A size other than 4 writes nothing and shows only in the status, since the return value
    // stays 1.
    if (request.size != 4) {
      request.status = kRequestStatusWrongSize;
      return 1;
    }
    if (request.value) *reinterpret_cast<int32_t*>(request.value) = value;
    return 1;
  };
  auto flag = [&](bool value) {
    // Writes a single byte, unlike the four bytes of block.
    if (request.value) *reinterpret_cast<uint8_t*>(request.value) = value ? 1 : 0;
    return 1;
  };
  // The set codes below carry their flag in the low byte of value itself, so 0x100 counts as off.
  // In the get codes value is a pointer, and this result is not used.
  const bool on = (request.value & 0xFF) != 0;
  switch (request.code) {
    case 0x06000AA5:
      // This case and the next replace the whole mask, here with no button and there with Finish
      // alone, and notify even if nothing changed.
      enabledFlags = 0;
      NotifyParent(101);
      return 1;
    case 0x06000AA6:
      enabledFlags = kWizardFinish;
      NotifyParent(101);
      return 1;
    case 0x06000AA7:
      OnBecameCurrent();
      return 1;
    case 0x06000AA8:
      OnLeftCurrent();
      return 1;
    case 0x08000AA5: return text(pageTitle);
    case 0x08000AA6: return text(pageDescription);
    case 0x08000AA7: return text(nextText);
    case 0x08000AA8: return text(finishText);
    case 0x08000AA9: return text(cancelText);
    case 0x0A000AA6:
      CopyShortText(nextText, reinterpret_cast<const char16_t*>(request.value));
      return 1;
    case 0x0A000AA7:
      CopyShortText(finishText, reinterpret_cast<const char16_t*>(request.value));
      return 1;
    case 0x0A000AA8:
      CopyShortText(cancelText, reinterpret_cast<const char16_t*>(request.value));
      return 1;
    case 0x10000AA5: return block(enabledFlags);
    case 0x10000AA6: return block(shownFlags);
    case 0x18000AA5: return flag(MayLeave());
    case 0x18000AA6: return flag(Applies());
    case 0x1A000AA5:
      SetEnabledFlags(on ? enabledFlags | kWizardBack : enabledFlags & ~kWizardBack);
      return 1;
    case 0x1A000AA6: {
      const int32_t next = on ? shownFlags | kWizardNext : shownFlags & ~kWizardNext;
      if (next != shownFlags) {
        shownFlags = next;
        NotifyParent(101);
      }
      return 1;
    }
    case 0x1A000AA7:
      // Both bits are set together because the page's position decides which of the two buttons is
      // shown.
      if (on) SetEnabledFlags(enabledFlags | kWizardNext | kWizardFinish);
      return 1;
    case 0x1A000AA8:
      // Cancel is enabled and shown as one, and both masks are written before the single
      // notification, so the wizard does not see one without the other.
      enabledFlags = on ? enabledFlags | kWizardCancel : enabledFlags & ~kWizardCancel;
      shownFlags = on ? shownFlags | kWizardCancel : shownFlags & ~kWizardCancel;
      NotifyParent(101);
      return 1;
    default:
      return LScrollView::HandleRequest(request);
  }
}
