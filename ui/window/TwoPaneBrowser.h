// The base of the stock library browsers: a folder pane beside a content
// pane, folded into one pane on narrow panels. Folded, the first pane shows
// until ShowSecondPane (opening a folder); then the second pane shows with
// " Back", which returns to the first. Widening shows both again.
#pragma once

#include <cstdint>
#include <string>

#include "ui/window/ChildDialog.h"

class LLayoutBox;
class LLayoutCell;
class LLayoutFoldingPair;

inline constexpr int32_t kBrowserTitleId = 1500;
inline constexpr int32_t kBrowserSecondTextId = 1501;
inline constexpr int32_t kBrowserBackId = 1502;

class LTwoPaneBrowser : public LChildDialog {
 public:
  LTwoPaneBrowser();

  // Creates the text lines and " Back" and builds the layout; derived
  // browsers make their own controls first, then call this.
  void OnInitDialog() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  // Arranges the panes for the width's size class; " Back" shows exactly
  // while folded on the second pane.
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;

  void ShowFirstPane(bool reset);
  void ShowSecondPane();
  // Empties the second pane's text line and fills the pane again.
  void ClearSecondPane();
  void RefillFirstPane();
  void RefillSecondPane();
  bool Folded() const;
  bool ShowsSecond() const;

  // Each pane's content (owned by the layout from then on); null leaves
  // an empty stretch.
  virtual LLayoutCell* MakeFirstContent() { return nullptr; }
  virtual LLayoutCell* MakeSecondContent() { return nullptr; }
  virtual void OnFirstPaneShown() {}
  virtual void OnSecondPaneShown() {}

  int32_t firstWeight = 50;
  int32_t secondWeight = 100;
  // False: the pane's content does not raise the panel's minimum width.
  bool firstKeepsWidth = false;
  bool secondKeepsWidth = false;
  double threshold = 0.6;
  // " Back" also clears the second pane's text line.
  bool backResets = true;
  // The first pane starts with the text line 1500.
  int16_t showTitle = 0;
  std::u16string backText = u" Back";
  LLayoutFoldingPair* pair = nullptr;
  LLayoutBox* firstBox = nullptr;
  LLayoutBox* secondBox = nullptr;
  std::u16string secondText;

 private:
  void FillFirstPane();
  void FillSecondPane();
  void ApplyBackButton();
};
