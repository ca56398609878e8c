/*
 * Draws a row of stars and turns pointer positions into a rating. Moves change only hoverValue,
 * while a press and a release each store value and report it to the owner. Paint chooses between
 * the two, and while disabled the control ignores the pointer and paints just its background.
 */
#include "ui/control/RatingControl.h"

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

int32_t LRatingControl::RatingAt(int32_t x) const {
  if (cellWidth <= 0) return 0;
  // With 16-pixel cells, x = 15 gives 1, x = 16 gives 2, and x = 100 gives 7, which is then held
  // to count.
  int32_t n = x / cellWidth + 1;  // toward zero: just left of the first star still gives 1
  if (n < 0) n = 0;
  if (n > count) n = count;
  return n;
}

bool LRatingControl::Enabled() const { return !hwnd || PlatformIsWindowEnabled(hwnd); }

void LRatingControl::Report() {
  ++commands;
  if (owner) owner->OnCommand(static_cast<uint16_t>(controlId), 0);
}

void LRatingControl::Paint(LDrawContext& context) {
  context.FillClientRect(dark ? 0x4B4B4B : background);
  if (!Enabled()) return;
  // Capture keeps the preview going while the button is held, even after the pointer has left.
  const bool previewing = hot || (hwnd && PlatformGetCapture() == hwnd);
  const int32_t filled = previewing ? hoverValue : value;
  // Without a hover picture the preview uses the filled one.
  const LStateBitmap& full = previewing && hoverImage.bitmap() ? hoverImage : filledImage;
  for (int32_t i = 0; i < count; ++i) {
    const LStateBitmap& image = i < filled ? full : emptyImage;
    if (image.bitmap()) context.DrawBitmapScaled(image.bitmap(), static_cast<float>(i * cellWidth), 0,
                                                 static_cast<float>(cellWidth), static_cast<float>(cellHeight));
  }
}

void LRatingControl::OnMouseEnter() {
  if (!Enabled()) return;
  hot = true;
  Redraw();
}

void LRatingControl::OnMouseLeave() {
  if (!Enabled()) return;
  hot = false;
  Redraw();
}

void LRatingControl::OnMouseMove(int32_t x, int32_t) {
  if (!Enabled()) return;
  const uint8_t n = static_cast<uint8_t>(RatingAt(x));
  if (n == hoverValue) return;
  hoverValue = n;
  Redraw();
}

void LRatingControl::OnLButtonDown(int32_t x, int32_t) {
  if (!Enabled()) return;
  // Capture brings the release here even when it happens outside the control.
  if (hwnd) PlatformSetCapture(hwnd);
  value = static_cast<uint8_t>(RatingAt(x));
  Redraw();
  Report();
  // Drawn again because the owner's handler may have changed the control's state.
  Redraw();
}

void LRatingControl::OnLButtonUp(int32_t x, int32_t) {
  if (!Enabled()) return;
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
  // Read again at the release point, so a drag ends on the last star. A plain click therefore
  // sends the command twice, on press and on release.
  value = static_cast<uint8_t>(RatingAt(x));
  Redraw();
  Report();
  Redraw();
}

void CreateRatingControl(LRatingControl* control, LWindow* owner) {
  control->cellWidth = control->cellHeight = 16;
  control->owner = owner;
  if (owner) control->cellWidth = control->cellHeight = control->LinesToPixelsY(1.0f);
  control->controlId = kRatingControlId;
  control->count = 5;
  control->value = 0;
  control->hot = control->dark = false;
  control->hoverValue = control->value;
  control->Attach(owner, kRatingControlId);
}
