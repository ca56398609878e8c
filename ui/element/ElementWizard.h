// Element wizards: a host showing one page at a time (children with ids 30
// and up) under a title (22) and a description (23), above a band with a
// back arrow (21), Next (20), Finish (1), Cancel (2) and Help (9). The pages
// say through requests what their texts are, which buttons are shown and
// enabled, whether they may be left and whether they apply at all; pages
// that do not apply are skipped both ways. LElementWizardPage is the base
// of such pages.
#pragma once

#include <cstdint>
#include <string>

#include "ui/element/ElementDialog.h"
#include "ui/element/ElementLayoutBox.h"
#include "ui/element/ScrollView.h"

class LLayoutStackCell;

inline constexpr int32_t kWizardFirstPage = 30;

enum : int32_t {
  kWizardBack = 1,
  kWizardNext = 2,
  kWizardFinish = 4,
  kWizardCancel = 8,
  kWizardHelp = 16,
};

class LElementWizard : public LElementDialog {
 public:
  LElementWizard() { buttonLines = 1.5f; }

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  bool OnOK() override { return CanAccept(); }
  bool OnCancel() override { return CanCancel(); }
  void BuildContent() override { BuildButtons(); }
  void Layout() override { ArrangePages(Width(), Height()); }
  void End(int32_t value) override { EndWizard(value); }

  virtual void ArrangePages(float width, float height);
  virtual bool CanAccept();
  virtual bool CanCancel() { return true; }
  virtual void EndWizard(int32_t value);
  virtual void BuildButtons();
  virtual void BuildPages() {}
  virtual void GoBack();
  virtual void GoNext();
  virtual void OnPageChanged() { Layout(); }
  // Receives the button row after the Finish box: further button boxes go
  // there.
  virtual void AddExtraButtons(LElementLayoutBox* buttonRow) { (void)buttonRow; }
  // Builds the rows of the page layout: title, subtitle, the page area and
  // the button row (pixels from the host's units).
  void BuildLayout();

  int32_t LastPageId() const { return kWizardFirstPage - 1 + pageCount; }
  int32_t NextAvailablePage();
  int32_t LastAvailablePage();
  void SwitchPage(int32_t pageId);
  void RefreshTexts();
  void RefreshVisibility();
  void RefreshEnabled();
  // What the current (or the given) page answers; empty, 0 or false when
  // there is no such page.
  std::u16string PageText(uint32_t code);
  int32_t PageFlags(uint32_t code);
  bool PageAnswers(int32_t pageId, uint32_t code);
  // Whether the button band has anything to show on the current page.
  bool BandShown();

  std::u16string title = u"Roduvido Video Editor";
  int32_t currentPage = kWizardFirstPage;
  int32_t pageCount = 0;
  bool descriptionShown = false;
  bool nextShown = false, finishShown = false, cancelShown = false, helpShown = false;

  LElementLayoutBox pageLayout;
  // Pieces of the page layout shown or hidden per page; owned by it.
  LLayoutStackCell* pageArea = nullptr;
  LLayoutRow* subtitleRow = nullptr;
  LElementLayoutBox* buttonRowBox = nullptr;
  LElementLayoutBox* nextBox = nullptr;
  LElementLayoutBox* finishBox = nullptr;
  LElementLayoutBox* cancelBox = nullptr;
  LElementLayoutBox* helpBox = nullptr;
  // The character width and page count the layout was built for.
  int32_t layoutUnit = 0;
  int32_t layoutPages = -1;
};

class LElementWizardPage : public LScrollView {
 public:
  using LScrollView::LScrollView;
  int32_t HandleRequest(LElementRequest& request) override;
  // The two questions of the page protocol.
  virtual bool MayLeave() { return true; }
  virtual bool Applies() { return true; }
  virtual void OnBecameCurrent() {}
  virtual void OnLeftCurrent() {}
  void SetEnabledFlags(int32_t flags);

  char16_t pageTitle[260] = {};
  char16_t pageDescription[260] = {};
  char16_t finishText[260] = u"Finish";
  char16_t cancelText[260] = u"Cancel";
  char16_t nextText[260] = u"Next";
  int32_t enabledFlags = 15;
  int32_t shownFlags = 15;
};
