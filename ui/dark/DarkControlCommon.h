// What the dark controls share: their colours (written 0xRRGGBB and turned
// into the drawing layer's 0x00BBGGRR), the window object a control belongs
// to, subclassing with the replaced procedure kept in a property, brushes
// that live for the process and horizontal dialog units.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "platform/gdi/Gdi.h"

class LWindowBase;

// 0xRRGGBB as the drawing layer's colour value.
constexpr uint32_t DarkRgb(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

inline constexpr uint32_t kDarkDialog = 0x4B4B4B;
inline constexpr uint32_t kDarkField = 0x303030;
inline constexpr uint32_t kDarkDisabledFace = 0x404040;
inline constexpr uint32_t kDarkLine = 0x202020;
inline constexpr uint32_t kLightLine = 0x646464;
inline constexpr uint32_t kDarkHotBottom = 0x5C5C5C;
inline constexpr uint32_t kDarkHotTop = 0x6E6E6E;
inline constexpr uint32_t kDarkHeaderFrame = 0x7D7D7D;
inline constexpr uint32_t kDarkDisabledText = 0xA0A0A0;
inline constexpr uint32_t kDarkCaption = 0xCDCDCD;
inline constexpr uint32_t kDarkText = 0xFFFFFF;
inline constexpr uint32_t kDarkDefaultFace = 0x4370CB;
inline constexpr uint32_t kDarkDefaultHot = 0x568AEE;
inline constexpr uint32_t kDarkDefaultPressed = 0x3463C2;
inline constexpr uint32_t kDarkHotFrame = 0xF5B800;
inline constexpr uint32_t kDarkLinkText = 0x6E8CC8;

inline constexpr const char16_t* kOldWndProcProp = u"OldWndProc";

// The framework window a control belongs to (its parent's object), or null.
LWindowBase* OwningWindowOf(PlatformWindow control);
// The window's control when the window is dark and exists, else 0.
PlatformWindow DarkControlOf(LWindowBase* window, int32_t id);
// Installs the procedure, keeping the replaced one in the property.
void SubclassControl(PlatformWindow control, PlatformWindowProc proc, const char16_t* property = kOldWndProcProp);
// Puts the kept procedure back and removes the property.
void UnsubclassControl(PlatformWindow control, const char16_t* property = kOldWndProcProp);
// The kept procedure's answer, DefWindowProc's without one.
int64_t CallKeptProc(PlatformWindow control, uint32_t message, uint64_t wparam, int64_t lparam,
                     const char16_t* property = kOldWndProcProp);
// A solid brush of the 0xRRGGBB colour, made once and kept for the process.
PlatformGdiObject SharedDarkBrush(uint32_t rgb);
// Horizontal dialog units of the dialog in pixels.
int32_t DialogUnitsX(PlatformWindow dialog, int32_t units);
// At most 259 characters of the window's text; the length.
int32_t ShortWindowText(PlatformWindow window, char16_t (&text)[260]);

// BeginPaint .. EndPaint with a DC over the paint surface (0 when none).
class LDarkPaint {
 public:
  explicit LDarkPaint(PlatformWindow w);
  ~LDarkPaint();
  LDarkPaint(const LDarkPaint&) = delete;
  LDarkPaint& operator=(const LDarkPaint&) = delete;
  PlatformDc dc() const { return dc_; }
  const LRect& client() const { return client_; }

 private:
  PlatformWindow w_;
  void* cairo_ = nullptr;
  LRect paint_;
  PlatformDc dc_ = 0;
  LRect client_;
};
// A vertical gradient (0xRRGGBB) over the rectangle; one colour fills it.
void FillVerticalGradient(PlatformDc dc, const LRect& rect, uint32_t top, uint32_t bottom);
// The disabled veil: the dialog colour at alpha 150 over the rectangle.
void DrawDisabledVeil(PlatformDc dc, const LRect& rect);
