// The yellow information bar along the top of the main window: one line of
// text (wrapped when it does not fit), up to three text buttons after it and
// a close button at the right. A click on a button hides the bar and sends
// the button's command to the main window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "ui/control/Control.h"

class LWindowBase;

inline constexpr int32_t kInfoBarId = 9599;

struct LInfoBarButton {
  int32_t command = 0;
  bool enabled = true;
  std::u16string text;  // empty: no button
  LRect rect{};
};

class LInfoBar : public LControl {
 public:
  explicit LInfoBar(LWindowBase* mainWindow) : mainWindow_(mainWindow) {}
  ~LInfoBar() override;

  // Makes the bar's window (hidden) in the main window; false when it cannot.
  bool CreateIn(PlatformWindow parent);
  void SetText(const char16_t* value) { text = value ? value : u""; }
  // index 0 to 2; an empty text removes the button.
  void SetButton(int32_t index, int32_t command, const char16_t* value);
  void Show(int32_t top, int32_t width, int32_t barHeight);
  // Fills the bar (message, up to two buttons, the close mark's command:
  // -1 reports 0), shows it and has the main window lay itself out again
  // unless it is minimised.
  void Show(const char16_t* message, const char16_t* button1, int32_t command1, const char16_t* button2,
            int32_t command2, int32_t closeCommand);
  // Hides and disables the bar (moving the focus off it first) and has the
  // main window lay itself out again.
  void Hide();
  // The command of the region at the point: the buttons, then the close
  // button; -1 for none.
  int32_t HitTest(int32_t x, int32_t y) const;

  void Paint(LDrawContext& context) override { PaintBufferedGdi(context); }
  void Draw(LDrawContext& context) override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;

  // Dialog units of the main window in pixels.
  int32_t H(int32_t units) const;
  int32_t V(int32_t units) const;
  // A text button's width: its text and 8 units a side, at least 60 units.
  int32_t MeasureButton(const std::u16string& value) const;
  void DrawButton(LDrawContext& context, int32_t x, int32_t buttonWidth, LInfoBarButton& button);
  // The close mark at the right end; records its hit rectangle.
  void DrawCloseGlyph(LDrawContext& context);

  std::u16string text;
  bool shown = false;
  LInfoBarButton buttons[3];
  LInfoBarButton close;
  int32_t hovered = -1;
  int32_t pressed = -1;
  // Where the last paint put the text.
  LRect textRect{};
  bool textWrapped = false;
  int32_t lastSent = 0;
  // -1 follows the system; 1 draws the gradient, 0 the flat fill.
  int32_t lookOverride = -1;

 private:
  bool Classic() const;
  PlatformGdiObject Font();
  LWindowBase* mainWindow_;
  PlatformGdiObject font_ = 0;
};
