/*
 * Builds a layout of two panes that can fold into one and switches between them. OnInitDialog
 * creates the controls, then the folding pair with a holder and a box for each side, then fills
 * both boxes. pair->showSecond remembers which pane was asked for, and together with pair->folded
 * it decides the second column and the back button at each layout. Refilling a pane deletes its
 * rows and runs the same fill method again, so the content hooks are asked for a cell each time.
 * Before OnInitDialog the pointers are null, and the switching and refilling methods return
 * without effect.
 */
#include "ui/window/TwoPaneBrowser.h"

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/layout/LayoutFoldingCells.h"
#include "ui/window/DialogItems.h"
#include "ui/window/StandardControlCreation.h"

namespace {

// The box's rows are emptied and the box made ready for new ones.
void ResetPaneBox(LLayoutBox* box, LWindow* window) {
  box->DeleteRows();
  box->SetOwner(window);
}

}  // namespace

LTwoPaneBrowser::LTwoPaneBrowser() : LChildDialog(false, false, false) {}

void LTwoPaneBrowser::OnInitDialog() {
  CreateStaticControl(this, kBrowserTitleId, u"", LStaticStyle{WS_CHILD | WS_VISIBLE | SS_CENTER, 0});
  CreateStaticControl(this, kBrowserSecondTextId, u"", LStaticStyle{WS_CHILD | WS_VISIBLE | SS_CENTER, 0});
  CreateDialogControl(this, kBrowserBackId, kButtonClassName, backText.c_str(),
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER, 0);
  if (darkTheme) DarkThemeButton(this, kBrowserBackId);

  rootBox.SetOwner(this);
  pair = static_cast<LLayoutFoldingPair*>(rootBox.AddCell(CheckedNew<LLayoutFoldingPair>(this, threshold)));
  if (pair) {
    if (auto* holder = CheckedNew<LLayoutHolderCell>()) {
      holder->weightX = firstWeight;
      holder->weightY = 100;
      holder->alignX = holder->alignY = 1;
      // The cell's flag is the setting reversed, so the default false gives true here.
      holder->fixedWidth = !firstKeepsWidth;
      firstBox = holder->AddBox(this);
      pair->SetFirst(holder);
    }
    if (auto* holder = CheckedNew<LLayoutHolderCell>()) {
      holder->weightX = secondWeight;
      holder->weightY = 100;
      holder->alignX = holder->alignY = 1;
      holder->fixedWidth = !secondKeepsWidth;
      secondBox = holder->AddBox(this);
      pair->SetSecond(holder);
    }
  }
  FillFirstPane();
  FillSecondPane();
  rootBox.Finish(this);
}

void LTwoPaneBrowser::FillFirstPane() {
  if (!firstBox) return;
  if (showTitle) {
    firstBox->BeginRow();
    firstBox->AddControlCell(kBrowserTitleId, 0, LayoutDluY(this, 10), 100, 0, 0, 1);
    firstBox->EndRow();
  } else {
    // The control exists either way, so without a cell it has to be hidden or it would stay
    // visible outside the layout.
    PlatformShowWindow(PlatformGetDlgItem(hwnd, kBrowserTitleId), SW_HIDE);
  }
  if (LLayoutCell* content = MakeFirstContent()) {
    firstBox->BeginRow();
    firstBox->AddCell(content);
    firstBox->EndRow();
  } else {
    firstBox->AddStretch(0);
  }
  firstBox->Finish(this);
}

void LTwoPaneBrowser::FillSecondPane() {
  if (!secondBox) return;
  const int32_t inset = LayoutDluY(this, 7);
  // The header row is a box of its own, so its cells do not share columns
  // with the pane's content.
  LLayoutBox* header = secondBox->AddBoxRow();
  const PlatformWindow text = PlatformGetDlgItem(hwnd, kBrowserSecondTextId);
  if (header) {
    header->weightX = 100;
    header->BeginRow();
    header->AddEdgeSpacer(LayoutDluX(this, 4));
    if (LLayoutBox* back = header->AddInsetBox(0, inset, 0, inset)) {
      // The button is as wide as its text plus 8 units, so a longer backText widens it.
      back->AddControlCell(kBrowserBackId, LayoutDluX(this, DialogItemTextWidth(this, kBrowserBackId) + 8),
                           LayoutDluY(this, 14), 0, 0, 0, 1);
      back->Finish(this);
    }
    if (!secondText.empty()) {
      if (LLayoutBox* line = header->AddInsetBox(0, inset, 0, inset)) {
        line->AddControlCell(kBrowserSecondTextId, 0, LayoutDluY(this, 10), 100, 0, 0, 1);
        line->Finish(this);
      }
    } else {
      // A spacer with the text line's weight of 100 takes up the free width in its place.
      header->AddDefaultWeightedSpacer(100);
    }
    header->AddEdgeSpacer(LayoutDluX(this, 4));
    header->EndRow();
    header->Finish(this);
  }
  if (!secondText.empty()) {
    PlatformSetWindowText(text, secondText.c_str());
    PlatformShowWindow(text, SW_SHOWNA);
  } else {
    PlatformShowWindow(text, SW_HIDE);
  }
  if (LLayoutCell* content = MakeSecondContent()) {
    secondBox->BeginRow();
    secondBox->AddCell(content);
    secondBox->EndRow();
  } else {
    secondBox->AddStretch(0);
  }
  secondBox->Finish(this);
}

void LTwoPaneBrowser::OnCommand(uint16_t id, uint32_t code) {
  (void)code;
  if (id == kBrowserBackId) ShowFirstPane(backResets);
}

bool LTwoPaneBrowser::Folded() const { return pair && pair->folded; }
bool LTwoPaneBrowser::ShowsSecond() const { return pair && pair->showSecond; }

void LTwoPaneBrowser::ApplyBackButton() {
  const bool shown = Folded() && ShowsSecond();
  if (darkTheme) {
    ShowDialogItem(hwnd, kBrowserBackId, !shown);
  } else {
    PlatformShowWindow(PlatformGetDlgItem(hwnd, kBrowserBackId), shown ? SW_SHOWNA : SW_HIDE);
  }
}

void LTwoPaneBrowser::Layout(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (pair && rootBox.HasRows()) {
    // Measuring comes first, so that the fold state is read after this width's size class has been
    // applied. Folded with showSecond false hides column 1; the other three combinations show it.
    rootBox.Measure(rootBox.GetSizeClass(this, width));
    pair->inner.SetColumnShown(1, !pair->folded || pair->showSecond);
  }
  LChildDialog::Layout(x, y, width, height);
  // After the move: showing the second pane's column shows the button too.
  ApplyBackButton();
}

// Both panes must exist. The clearing comes before LayoutScrolled so that one layout covers the
// switched columns and the refilled rows, and the hook runs last, after that layout.
void LTwoPaneBrowser::ShowFirstPane(bool reset) {
  if (!pair || !pair->first || !pair->second) return;
  pair->showSecond = false;
  pair->inner.SetColumnShown(0, true);
  pair->inner.SetColumnShown(1, !pair->folded);
  if (reset) ClearSecondPane();
  LayoutScrolled();
  OnFirstPaneShown();
}

void LTwoPaneBrowser::ShowSecondPane() {
  if (!pair || !pair->first || !pair->second) return;
  pair->showSecond = true;
  // Folded, the first column gives way to the second. Unfolded, both stay, and showSecond matters
  // once the panel folds.
  pair->inner.SetColumnShown(0, !pair->folded);
  pair->inner.SetColumnShown(1, true);
  LayoutScrolled();
  OnSecondPaneShown();
}

void LTwoPaneBrowser::ClearSecondPane() {
  // The string goes first because FillSecondPane reads it to choose between text line and spacer
  // and to show or hide the control.
  secondText.clear();
  if (hwnd) PlatformSetDlgItemText(hwnd, kBrowserSecondTextId, u"");
  RefillSecondPane();
}

// Unlike the switching methods, this does not call LayoutScrolled itself.
void LTwoPaneBrowser::RefillFirstPane() {
  if (!firstBox) return;
  ResetPaneBox(firstBox, this);
  FillFirstPane();
}

void LTwoPaneBrowser::RefillSecondPane() {
  if (!secondBox) return;
  ResetPaneBox(secondBox, this);
  FillSecondPane();
}
