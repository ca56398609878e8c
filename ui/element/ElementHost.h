// LElementHost: the top of an element tree. A panel under the root panel
// that owns one "LPC" control of its owner dialog: it paints the tree into
// that window off-screen, turns the window's mouse, key, focus and size
// messages into element events, and answers every upward call of the tree
// (capture, focus, unit conversion, tips, commands, scrolling,
// invalidation) against the window. Without an owner it shows no tips,
// converts no units and sends no commands, so trees can be built and
// painted before the host is attached.
#pragma once

#include <cstdint>

#include "ui/control/Control.h"
#include "ui/element/AccessibleProxy.h"
#include "ui/element/Panel.h"
#include "ui/preview/TrackingToolTip.h"
#include "ui/window/BalloonTip.h"

class LElementHost;

// The window-side half of the host.
class LElementHostControl : public LBufferedControl {
 public:
  explicit LElementHostControl(LElementHost* owner) : host(owner) {}
  // Also takes the owner's IME messages and asks for every key, so Tab,
  // Enter and Escape reach the tree.
  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  void Draw(LDrawContext& context) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnMouseLeave() override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnLButtonDblClk(int32_t x, int32_t y) override;
  void OnRButtonDown(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;
  void OnMouseWheel(int32_t x, int32_t y, int32_t delta) override;
  void OnMouseHWheel(int32_t x, int32_t y, int32_t delta) override;
  bool OnKeyDown(uint32_t keyFlags) override;
  bool OnKeyPress(uint32_t keyFlags) override;
  bool OnKeyUp(uint32_t key) override;
  bool OnChar(char16_t character) override;
  bool OnKillFocus() override;
  void OnSize() override;

  LElementHost* host;
};

class LElementHost : public LPanel {
 public:
  // Under the root panel with id 0 and an empty rectangle, registered.
  LElementHost();
  ~LElementHost() override;

  // Binds to the owner dialog's "LPC" item: stores owner and id, attaches
  // the control and calls Init.
  void AttachToDialog(LWindow* ownerWindow, int32_t itemId);
  // Undoes accessibility, releases the children and the own slot and
  // forgets the owner. Owners call it before destroying the host.
  void Close();
  bool MakeAccessible();

  void Paint(LDrawContext& context) override;
  void NotifyParent() override;
  void NotifyParent(int32_t code) override;
  int32_t CharsToPixelsX(float chars) override;
  int32_t LinesToPixelsY(float lines) override;
  void GetScreenRect(LFloatRect* out) override;
  bool SetCapture(uint64_t handle) override;
  bool ReleaseCapture() override;
  int32_t SetFocus(uint64_t handle, bool take) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Teardown() override;
  void InvalidateSelf() override;
  void Invalidate(LFloatRect& rect) override;
  void InvalidateUnclipped(LFloatRect& rect) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void ScrollArea(bool horizontal, int32_t delta, LFloatRect& rect) override;
  int32_t GetScrollOffsetX() override { return 0; }
  int32_t GetScrollOffsetY() override { return 0; }
  void ShowTip(const char16_t* text, int32_t x, int32_t y) override;
  void HideTip() override;
  void ShowBubble(const char16_t* text, int32_t x, int32_t y) override;
  void HideBubble() override;
  void SetClipChildren(bool clip) override { clipChildren = clip; }

  // The window's pixels of the float rectangle, invalidated without erasing.
  void InvalidateArea(const LFloatRect& rect);

  LAccessibility accessibility;
  LWindow* owner = nullptr;
  LElementHostControl control{this};
  int32_t controlId = 0;
  LTrackingToolTip tooltip;
  LBalloonTip balloon;
};

// A host of an element dialog: Tab, Enter, Escape and the arrows move the
// focus and end the dialog as in dialogs, unless the focused element asks
// for the key itself.
class LElementDialogHost : public LElementHost {
 public:
  int32_t HandleKeyEvent(LElementEvent& event) override;
  // Whether Enter (OK) and Escape (Cancel) may end the dialog.
  virtual bool OnOK() { return true; }
  virtual bool OnCancel() { return true; }
  // Ends the owner dialog with the result.
  virtual void End(int32_t result);
};

// Adds the dialog's OK (id 1, accent look) and Cancel (id 2) buttons.
void AddOkCancelButtons(LElementHost* host);
