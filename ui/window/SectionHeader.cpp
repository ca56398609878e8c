/*
 * Paints a section's title strip and turns mouse input on it into messages to the parent window.
 * Attach sets the icon and gap sizes in pixels, and the painting, hovering and clicking code
 * derive the button places from those two and the width. Mouse movement keeps the hot zone, cursor
 * and tip current, and a change of zone triggers a redraw. A click is a press followed by a
 * release inside the strip; the section is then asked to refresh. What can be clicked is asked of
 * the section each time, not stored.
 */
#include "ui/window/SectionHeader.h"

#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kHandCursor = 32649;
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr uint32_t kHeaderColour = 0x4B4B4B;
constexpr uint32_t kIconColour = 0xD0D0D0;
constexpr uint32_t kHotColour = 0xFFFFFF;
constexpr uint32_t kDisabledColour = 0x7A7A7A;
constexpr uint32_t kFillColour = 0xC8C8C8;

}  // namespace

// The section is borrowed and used later without a null check, so it must stay alive for as long
// as the header paints or gets mouse input.
LSectionHeader::LSectionHeader(LSectionInfo* section) : section_(section) {}

LSectionHeader::~LSectionHeader() {
  if (font_) PlatformDeleteObject(font_);
}

void LSectionHeader::Attach(LWindow* ownerWindow, int32_t itemId) {
  LControl::Attach(ownerWindow, itemId);
  if (ownerWindow && ownerWindow->hwnd) {
    LRect r{0, 0, 7, 4};
    // Dialog units follow the dialog's font, so the icons grow with the text. Without an owner
    // window the default sizes stay.
    PlatformMapDialogRect(ownerWindow->hwnd, &r);
    icon_ = r.right;
    gap_ = r.bottom;
    // 4 horizontal units, not vertical: the gap runs along the strip.
    LRect g{0, 0, 4, 0};
    PlatformMapDialogRect(ownerWindow->hwnd, &g);
    gap_ = g.right;
  }
  LLogFont log;
  // Created once and kept: a second Attach reuses the font, and the destructor deletes it.
  if (!font_ && PlatformGetLogFont(PlatformGetStockObject(DEFAULT_GUI_FONT), &log)) {
    log.quality = 5;  // ClearType
    font_ = PlatformCreateFontIndirect(log);
  }
  cursor = 32512;
}

LSectionHeader::Zone LSectionHeader::ZoneAt(int32_t x) const {
  // Places are counted from the right edge. With s = 10, g = 6 and w = 200, close covers x 184 to
  // 193, the first move button 162 to 171, the second 146 to 155, and expand 6 to 145. Paint and
  // OnLButtonUp repeat these sums, so a change here has to be made there too.
  const int32_t s = icon_, g = gap_, w = width;
  if (section_->CanClose() && x >= w - (s + g) && x < w - g) return kCloseZone;
  if (section_->CanMove()) {
    const int32_t first = w - 2 * s - 3 * g, second = w - 3 * s - 4 * g;
    if (x >= first && x < first + s) return kFirstMoveZone;
    if (x >= second && x < second + s) return kSecondMoveZone;
  }
  if (section_->CanExpand() && x >= g && x < w - 3 * s - 4 * g) return kExpandZone;
  return kNoZone;
}

void LSectionHeader::Paint(LDrawContext& context) {
  context.FillRectGdi(kHeaderColour, 0, 0, width, height);
  const int32_t s = icon_, g = gap_, w = width;
  // The integer division comes before the conversion, so the icons start on a whole pixel: height
  // 21 and s = 10 give 5.
  const float top = static_cast<float>((height - s) / 2);
  auto colourOf = [&](Zone zone, bool enabled) {
    // Disabled wins over hot, so a move button that cannot be used does not light up under the
    // mouse.
    return !enabled ? kDisabledColour : hot == zone ? kHotColour : kIconColour;
  };
  int32_t textX = g;
  if (section_->CanExpand()) {
    LSolidBrush arrow(colourOf(kExpandZone, true));
    const float x = static_cast<float>(g);
    // The arrow points down when expanded and right when collapsed.
    if (section_->IsExpanded()) {
      context.FillTriangle(arrow, x, top + s * 0.25f, x + s, top + s * 0.25f, x + s * 0.5f, top + s * 0.8f);
    } else {
      context.FillTriangle(arrow, x + s * 0.25f, top, x + s * 0.25f, top + s, x + s * 0.8f, top + s * 0.5f);
    }
    textX = s + 2 * g;
  }
  if (section_->CanClose()) {
    const float x = static_cast<float>(w - (s + g));
    const uint32_t c = colourOf(kCloseZone, true);
    context.DrawLineColour(c, x + 1, top + 1, x + s - 1, top + s - 1, 1.5f);
    context.DrawLineColour(c, x + s - 1, top + 1, x + 1, top + s - 1, 1.5f);
  }
  int32_t textRight = w - g;
  if (section_->CanMove()) {
    // The first button moves the section down, the second up.
    const float first = static_cast<float>(w - 2 * s - 3 * g), second = static_cast<float>(w - 3 * s - 4 * g);
    LSolidBrush down(colourOf(kFirstMoveZone, section_->IsMoveEnabled(0)));
    context.FillTriangle(down, first, top + s * 0.25f, first + s, top + s * 0.25f, first + s * 0.5f, top + s * 0.8f);
    LSolidBrush up(colourOf(kSecondMoveZone, section_->IsMoveEnabled(1)));
    context.FillTriangle(up, second, top + s * 0.8f, second + s, top + s * 0.8f, second + s * 0.5f, top + s * 0.2f);
    // The title stops one gap before the leftmost button: at 140 for w = 200, s = 10 and g = 6, or
    // at 178 with only a close button.
    textRight = static_cast<int32_t>(second) - g;
  } else if (section_->CanClose()) {
    textRight = w - (s + g) - g;
  }
  if (const char16_t* title = section_->Title()) {
    // Through GDI+, like the shapes, so the text keeps its colour on the
    // control's surface.
    if (font_) context.SetFont(font_);
    context.textColour = {kTextColour, 255};
    LTextFormat format;
    format.vertical = 1;
    format.trimming = 3;
    context.DrawStringInTextColor(
        title, {static_cast<float>(textX), 0.0f, static_cast<float>(textRight), static_cast<float>(height)}, format);
  }
}

// Remembered because OnMouseMove replaces the cursor over a zone and has to put it back between
// zones.
void LSectionHeader::OnMouseEnter() { savedCursor_ = cursor; }

void LSectionHeader::OnMouseLeave() {
  if (!section_->CanExpand() && !section_->CanClose()) return;
  cursor = savedCursor_ ? savedCursor_ : 32512;
  hot = kNoZone;
  tip = nullptr;
  Redraw();
}

void LSectionHeader::OnMouseMove(int32_t x, int32_t) {
  const Zone zone = ZoneAt(x);
  cursor = zone == kNoZone ? (savedCursor_ ? savedCursor_ : 32512) : kHandCursor;
  tip = zone == kNoZone ? nullptr : section_->Tip(zone);
  // Redraws only on a change of zone, not for each mouse movement.
  if (zone != hot) {
    hot = zone;
    Redraw();
  }
}

void LSectionHeader::OnLButtonDown(int32_t, int32_t) {
  // With the capture, a release outside the strip still arrives at OnLButtonUp, which ends the
  // press without sending anything.
  if (hwnd) PlatformSetCapture(hwnd);
  captured_ = true;
}

void LSectionHeader::OnLButtonUp(int32_t x, int32_t y) {
  // Ignores a release whose press did not start on this control.
  if (!captured_) return;
  captured_ = false;
  PlatformReleaseCapture();
  if (x < 0 || y < 0 || x >= width || y >= height || !hwnd) return;
  const PlatformWindow parent = PlatformGetAncestor(hwnd, GA_PARENT);
  const int32_t s = icon_, g = gap_, w = width;
  // The control id travels as the last message argument, so the parent can tell its headers apart.
  const auto id = static_cast<int64_t>(PlatformGetDlgCtrlID(hwnd));
  if (x > w - (s + g) && section_->CanClose()) {
    // The send returns after the parent has handled the message, and section_ is read next, so the
    // handler must not destroy this header or its section.
    PlatformSendMessage(parent, kSectionCloseMessage, 0, id);
    section_->Refresh();
    return;
  }
  const int32_t first = w - 2 * s - 3 * g, second = w - 3 * s - 4 * g;
  if (section_->CanExpand() && x >= g && x < second) {
    PlatformSendMessage(parent, kSectionToggleMessage, 0, id);
  } else if (section_->CanMove() && section_->IsMoveEnabled(0) && x >= first && x < first + s) {
    PlatformSendMessage(parent, kSectionMoveMessage, 1, id);
  } else if (section_->CanMove() && section_->IsMoveEnabled(1) && x >= second && x < second + s) {
    PlatformSendMessage(parent, kSectionMoveMessage, 0, id);
  }
  // Also reached when the release hit no button.
  section_->Refresh();
}

void LSectionFill::Paint(LDrawContext& context) { context.FillRectGdi(kFillColour, 0, 0, width, height); }
