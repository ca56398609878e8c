/*
 * Paints the record button in layers: a vertical gradient, a one-pixel frame, then a centred
 * circle. RecordFaceColours picks the gradient from the red, hot and pressed states, and two
 * cached switches decide whether recording turns the face red and whether a press shows during
 * recording. The circle comes from a picture unless the face is red, and is otherwise drawn with
 * GDI.
 */
#include "ui/control/RecordButtonFace.h"

#include <atomic>

#include "app/SplitTests.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/InterfaceBitmap.h"

namespace {

constexpr uint32_t kRed = 0x0000CF;  // RGB(207, 0, 0)
constexpr uint32_t kGrey = 0x646464;
constexpr uint32_t kFrame = 0x202020;
constexpr uint32_t kCircle = 0xCDCDCD;

// A switch asked once per process: -1 unknown, else 0 or 1.
bool CachedSwitch(std::atomic<int>& cache, const char16_t* code) {
  // Threads arriving together may each ask for the switch; each then stores its own answer.
  int value = cache.load(std::memory_order_acquire);
  if (value < 0) {
    value = IsSplitTestOn(code) ? 1 : 0;
    cache.store(value, std::memory_order_release);
  }
  return value == 1;
}

std::atomic<int> gPressWhileRecording{-1};
std::atomic<int> gRedFace{-1};

}  // namespace

LRecordFaceColours RecordFaceColours(bool red, bool hot, bool down) {
  const uint32_t base = red ? kRed : kGrey;
  // Equal ends make a flat face. The pressed state counts only while hot, since the mouse button
  // may be held down elsewhere.
  if (!hot) return {base, base};
  // Tested before red, so a pressed face is the same grey whether red or not.
  if (down) return {0x404040, 0x4B4B4B};
  if (red) return {0x0000B9, 0x000080};  // RGB(185, 0, 0), RGB(128, 0, 0)
  return {0x6E6E6E, 0x5C5C5C};
}

void DrawRecordButtonFace(LDrawContext& context, bool recording, bool hot, int32_t diameter) {
  // The top bit of the key state means the button is down now, which makes the signed value
  // negative.
  bool down = PlatformGetAsyncKeyState(VK_LBUTTON) < 0;
  // The switch is asked only when the button is down during recording; without it a press then
  // looks like plain hover.
  if (recording) down = down && CachedSwitch(gPressWhileRecording, u"BWzf");
  const bool redVariant = CachedSwitch(gRedFace, u"Fqeg");
  const bool red = recording && redVariant;
  const LRect& r = context.paintRect;
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  const LRecordFaceColours colours = RecordFaceColours(red, hot, down);
  context.GradientFillV(colours.top, colours.bottom, r.left, r.top, width, height);
  context.FillRectGdi(kFrame, r.left, r.top, width, 1);
  context.FillRectGdi(kFrame, r.left, r.bottom - 1, width, 1);
  context.FillRectGdi(kFrame, r.left, r.top, 1, height);
  context.FillRectGdi(kFrame, r.right - 1, r.top, 1, height);
  if (diameter <= 0) return;
  // Centres the circle: width 40 and diameter 15 leave 25, so it starts 12 pixels in.
  const int32_t x = r.left + (width - diameter) / 2, y = r.top + (height - diameter) / 2;
  if (!red) {
    LAlphaBitmap picture;
    if (picture.LoadResourceImage(redVariant ? kRecordCircleRedPicture : kRecordCirclePicture, diameter, diameter)) {
      picture.AlphaBlendTo(context.hdc, x, y);
      return;
    }
    // Without its picture the circle is drawn like the recording one.
  }
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, kCircle);
  PlatformGdiObject brush = PlatformCreateSolidBrush(kCircle);
  PlatformGdiObject oldPen = PlatformSelectObject(context.hdc, pen);
  PlatformGdiObject oldBrush = PlatformSelectObject(context.hdc, brush);
  PlatformEllipse(context.hdc, x, y, x + diameter, y + diameter);
  // The old objects go back first, because GDI objects must not be deleted while selected into a
  // device context.
  PlatformSelectObject(context.hdc, oldPen);
  PlatformSelectObject(context.hdc, oldBrush);
  PlatformDeleteObject(pen);
  PlatformDeleteObject(brush);
}
