// Panels that live inside another framework window (effect parameter
// panels, option pages, list sections): child dialogs made from an
// in-memory template, laid out by their own root box and scrollable in
// either direction when their content is larger than the room the parent
// gives them. Their bars are "ScrollBar" covers in the parent laid over the
// child's right and bottom edges (dark with the parent's dark theme).
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/WindowBase.h"

class LChildDialog : public LWindow {
 public:
  LChildDialog(bool hScroll, bool vScroll, bool border);
  ~LChildDialog() override;

  // Makes the window inside the parent (the parent gets WS_CLIPCHILDREN
  // when it is a modal-frame popup without it) and the covers of its bars.
  bool Create(LWindow* parent);
  // From a dialog resource: the template's size becomes the virtual size.
  bool CreateFromResource(LWindow* parent, int32_t dialogId);

  // Every child dialog builds its controls.
  void OnInitDialog() override = 0;
  // The parent's help applies.
  void OnHelp() override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  // Arranges the root box, then grows the virtual size to what it needs.
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // After each layout; nothing by default.
  virtual void OnLaidOut() {}
  virtual void EnableAllChildren(bool enable);
  virtual void OnHScroll(uint32_t code);
  virtual void OnVScroll(uint32_t code);
  virtual void OnMouseWheel(int32_t delta);

  // Stores the virtual size, sets the bars' ranges and pages, scrolls to
  // the current offset again (clamped) and, when a bar appeared or went,
  // lays the page out again.
  void UpdateScrollInfo(int32_t width, int32_t height);
  // The page the content is shown in, with the bars the virtual size needs.
  void GetPageSize(int32_t* width, int32_t* height);
  // Clamps and scrolls the content and the children.
  void ScrollTo(int32_t x, int32_t y);
  void LayoutScrolled();
  // The width margins and spacing take beside a child dialog's content.
  int32_t GetHorizontalInset();

  uint8_t hScroll, vScroll;
  uint8_t hAlwaysShown = 0, vAlwaysShown = 0;
  uint8_t border;
  int32_t virtualWidth = 0, virtualHeight = 0;
  int32_t scrollX = 0, scrollY = 0;
  int32_t lineStep = 10;
  int32_t wheelRest = 0;
  PlatformWindow vBarCover = 0, hBarCover = 0;
  // Whether each bar shows now.
  bool hShown = false, vShown = false;

 private:
  // Which bars the virtual size needs in the client area.
  void NeededBars(bool* needH, bool* needV, int32_t* pageWidth, int32_t* pageHeight);
  void OnSizeChanged();
  void PlaceCovers();
  void SetBar(PlatformWindow cover, int32_t size, int32_t page, bool always, int32_t pos);
  LWindow* parent_ = nullptr;
  bool sizing_ = false;
};

// For controls inside a scrolled child dialog: the wheel scrolls the
// dialog, not the control. The control's previous procedure is kept in
// the window property "PrevScrollWndProc".
void SubclassForScrolledParent(PlatformWindow control);
