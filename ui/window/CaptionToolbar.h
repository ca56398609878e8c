// The main window's own caption: the program icon, a row of small command
// buttons (new, open, save, undo, redo) with an overflow button for those
// that do not fit, and the title share the caption strip, while the frame
// keeps the minimise, maximise and close buttons. The toolbar attaches to
// one framework window through its handler list and the window property
// "CaptionToolbar".
//
// Frame modes follow what the theme binding finds: 1 composited (the
// window manager draws the frame; the band is painted into the client
// area), 2 themed, 3 themed legacy, 4 classic (our own frame; what runs
// here, where no theme library exists).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Menu.h"
#include "platform/Window.h"
#include "ui/ThemeApi.h"
#include "ui/window/KeyTable.h"

class LFeatureSearchBox;
class LWindowBase;
struct _cairo;


// Receives the window's non-client mouse: points relative to the window's
// outer rectangle, the hit-test code from the message.
class LNonClientMouse {
 public:
  virtual ~LNonClientMouse() = default;
  virtual void OnNcButtonDown(int64_t hit, LPoint point) = 0;
  virtual void OnNcButtonUp(int64_t hit, LPoint point) = 0;
  virtual void OnNcMouseMove(int64_t hit, LPoint point) = 0;
  virtual void OnNcMouseEnter() = 0;
  virtual void OnNcMouseLeave() = 0;
  uint8_t tracking = 0;
};

struct LCaptionButton {
  LCaptionButton* next = nullptr;
  PlatformWindow window = 0;
  int32_t command = 0;
  const char16_t* tooltip = nullptr;  // not copied
  uint8_t hot = 0;
  uint8_t pressed = 0;
  uint8_t enabled = 1;
  uint8_t visible = 1;  // recomputed at every paint
  int32_t image = 0;    // the image's id
  int32_t x = 0, y = 0;  // band coordinates, written at every paint
  int32_t width = 0, height = 0;
};

// The record of one caption button: square, 14 horizontal dialog units.
void InitCaptionButton(LCaptionButton* button, PlatformWindow window, int32_t image, int32_t command,
                       const char16_t* tooltip);

inline constexpr int32_t kOverflowCommand = 1;

class LCaptionToolbar : public LNonClientMouse {
 public:
  LCaptionToolbar() = default;
  ~LCaptionToolbar() override;
  LCaptionToolbar(const LCaptionToolbar&) = delete;
  LCaptionToolbar& operator=(const LCaptionToolbar&) = delete;

  void OnNcButtonDown(int64_t hit, LPoint point) override;
  void OnNcButtonUp(int64_t hit, LPoint point) override;
  void OnNcMouseMove(int64_t hit, LPoint point) override;
  void OnNcMouseEnter() override {}
  void OnNcMouseLeave() override;

  // Paints icon, buttons and title into the strip (window coordinates of
  // the target); the band's background is the caller's.
  void PaintBand(_cairo* cr, const LRect& strip);
  // The hit test's refinement of HTCAPTION: HTMENU over the icon and the
  // buttons, HTCAPTION elsewhere. x relative to the window's left edge.
  int64_t CaptionZone(int32_t x) const;
  // The popup menu of the hidden buttons (the caller destroys it).
  PlatformMenu BuildHiddenMenu() const;
  // The button's tooltip with its shortcut: "Undo (Ctrl+Z)".
  std::u16string TooltipText(const LCaptionButton& button) const;
  // The current tooltip text; empty while none shows.
  const std::u16string& ShownTooltip() const { return tooltip_; }
  // The "tooltips_class32" window of the hot button; 0 while none exists.
  uint64_t TooltipWindow() const { return tipWindow_; }

  // Set before InstallCaptionToolbar, which then makes the search box.
  bool withSearchBox = false;
  LFeatureSearchBox* searchBox = nullptr;  // owned
  const LKeyTableEntry* shortcuts = nullptr;
  int32_t shortcutCount = 0;
  bool overflowAdded = false;
  LWindowBase* window = nullptr;
  LCaptionButton* buttons = nullptr;
  LThemeApi theme;
  int32_t frameMode = 4;

 private:
  LCaptionButton* ButtonAt(LPoint point) const;
  // The search box when it exists and is shown.
  LFeatureSearchBox* ShownSearchBox() const;
  // A window x as an x of the painted band (mode 1 paints in the client).
  int32_t BandX(int32_t windowX) const;
  void Redraw() const;
  // Makes the tip window on first need and points its one tool at the
  // button; destroying it drops any tip showing or pending.
  void ShowButtonTip(const LCaptionButton& button);
  void DestroyTip();
  std::u16string tooltip_;
  uint64_t tipWindow_ = 0;  // a PlatformWindow
  const LCaptionButton* tipButton_ = nullptr;
  // Made at the first paint and kept: the title is drawn at every caption
  // repaint, and making its font and measuring the dialog units each time
  // cost more than the rest of the band.
  uint64_t titleFont_ = 0;  // a PlatformGdiObject
  int32_t titleLineHeight_ = 0;
};

// Attaches the toolbar to the window: its handlers, the non-client mouse
// and the window property; the frame mode from the theme binding.
void InstallCaptionToolbar(LCaptionToolbar* toolbar, LWindowBase* window);
// Appends a button (nothing while no window is recorded); false when it
// could not be made.
bool AddCaptionButton(LCaptionToolbar* toolbar, int32_t image, int32_t command, const char16_t* tooltip);
void SetCaptionButtonEnabled(LCaptionToolbar* toolbar, int32_t command, bool enabled);
// The top of the usable client area of a window with a composited
// caption; 0 without the property and in frame modes 2 to 4.
int32_t GetCaptionToolbarHeight(PlatformWindow window);
// Re-reads the theme binding and chooses the frame mode.
void RefreshCaptionFrame(LCaptionToolbar* toolbar);
// WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCMOUSEMOVE and WM_NCMOUSELEAVE of
// the window go to the receiver (and on to the default processing).
void AttachNonClientMouse(LNonClientMouse* receiver, LWindowBase* window);

// The program's icon (a film frame with a play mark) in a square of the size.
void PaintProgramIcon(_cairo* cr, double x, double y, double size);

// Measures of the caption band for the window's style, in pixels.
struct LCaptionMeasures {
  int32_t side = 0;          // side frame width
  int32_t top = 0;           // top frame height
  int32_t caption = 0;       // caption band height
  int32_t rightReserve = 0;  // room of the frame's own buttons
  int32_t menu = 0;          // menu bar height
};
LCaptionMeasures CaptionMeasuresOf(PlatformWindow window, int32_t frameMode);
