#include "ui/control/TabStrip.h"

#include <algorithm>
#include <cmath>

#include "base/text/NumberText.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

int32_t Round(double x) { return static_cast<int32_t>(RoundDouble(x)); }

// The timer id: the strip's own address, as one strip has one timer.
uint64_t TimerId(const LTabStrip* strip) { return reinterpret_cast<uint64_t>(strip); }

}  // namespace

LTabStripItem::LTabStripItem(const char16_t* text, int64_t value) : label(text ? text : u""), userValue(value) {
  if (label.size() > 259) label.resize(259);
}

LTabStrip::LTabStrip() = default;

LTabStrip::~LTabStrip() {
  if (hwnd && updatePending) PlatformKillWindowTimer(hwnd, TimerId(this));
}

void LTabStrip::Attach(LWindow* owner_, int32_t id) {
  LBufferedControl::Attach(owner_, id);
  ownerWindow = owner_;
  itemId = id;
}

void LTabStrip::AddTab(const char16_t* label, int64_t value) {
  tabs.emplace_back(label, value);
  ScheduleDeferredUpdate();
}

int32_t LTabStrip::EdgeMargin() const { return Round(std::max(1.0, height * 0.05)); }
int32_t LTabStrip::InnerMargin() const { return Round(std::max(1.0, height * 0.1)); }
int32_t LTabStrip::ContentHeight() const { return Round(std::max(1.0, height * 0.78)) - 2 * InnerMargin(); }
int32_t LTabStrip::CloseButtonSize() const { return Round(std::max(1.0, ContentHeight() * 0.7)); }
int32_t LTabStrip::CloseButtonGap() const { return Round(std::max(1.0, ContentHeight() * 0.2)); }

bool LTabStrip::Dark() const { return ownerWindow && ownerWindow->darkTheme; }
bool LTabStrip::Enabled() const { return !hwnd || PlatformIsWindowEnabled(hwnd); }

uint32_t LTabStrip::GetScrollButtonColor() const {
  if (Dark()) return Enabled() ? 0x4B4B4B : 0x5C5C5C;
  return PlatformGetSysColor(Enabled() ? COLOR_BTNFACE : COLOR_GRAYTEXT);
}

uint32_t LTabStrip::GetArrowColor() const {
  if (Dark()) return Enabled() ? 0xCDCDCD : 0x5C5C5C;
  return Enabled() ? 0xBEBEBE : PlatformGetSysColor(COLOR_GRAYTEXT);
}

uint32_t LTabStrip::GetTabColor() const {
  if (Dark()) return Enabled() ? 0x303030 : 0x4B4B4B;
  return PlatformGetSysColor(Enabled() ? COLOR_BTNFACE : COLOR_GRAYTEXT);
}

uint32_t LTabStrip::GetCurrentTabColor() const {
  if (Dark()) {
    const bool changed = markChangedTab && current >= 0 && current < static_cast<int32_t>(tabs.size()) &&
                         tabs[static_cast<size_t>(current)].userValue != compareValue;
    return changed ? 0x965A3C : 0x4B4B4B;
  }
  return Enabled() ? PlatformGetSysColor(COLOR_BTNFACE) : 0xFBEEE3;
}

int32_t LTabStrip::TabWidth(const LTabStripItem& tab, int32_t labelWidth, int32_t thirdWidth) const {
  const int32_t four = ownerWindow ? CharsToPixelsX(1) : 6;
  int32_t w = four + labelWidth;
  if (!tab.third.empty()) w += InnerMargin() + thirdWidth;
  if (showCloseButtons && tab.closeButton) w += CloseButtonSize() + CloseButtonGap();
  return w + four;
}

void LTabStrip::ScheduleDeferredUpdate() {
  if (!hwnd) {
    DeferredUpdate();
    return;
  }
  PlatformKillWindowTimer(hwnd, TimerId(this));
  updatePending = PlatformSetWindowTimer(hwnd, TimerId(this), 10);
}

void LTabStrip::DeferredUpdate() {
  ++deferredUpdates;
  if (hwnd) Redraw();
}

int64_t LTabStrip::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_TIMER && wparam == TimerId(this)) {
    PlatformKillWindowTimer(window, wparam);  // once per burst
    updatePending = false;
    DeferredUpdate();
    return 0;
  }
  return LBufferedControl::WindowProc(window, message, wparam, lparam);
}

void LTabStrip::Draw(LDrawContext& context) {
  context.FillRectGdi(Dark() ? 0x303030 : PlatformGetSysColor(COLOR_BTNFACE), 0, 0, width, height);
  int32_t x = EdgeMargin();
  const int32_t top = EdgeMargin();
  const int32_t h = std::max(1, height - 2 * EdgeMargin());
  for (size_t i = 0; i < tabs.size(); ++i) {
    const LTabStripItem& tab = tabs[i];
    const int32_t labelWidth = context.MeasureTextWidthGdi(tab.label.c_str());
    const int32_t w = TabWidth(tab, labelWidth, 0);
    uint32_t fill = GetTabColor();
    if (static_cast<int32_t>(i) == pressed) fill = Dark() ? 0x4B4B4B : 0xFBEEE3;
    else if (static_cast<int32_t>(i) == current) fill = GetCurrentTabColor();
    else if (static_cast<int32_t>(i) == hovered) fill = Dark() ? 0x404040 : 0xF9EAD8;
    context.FillRectGdi(fill, x, top, w, h);
    PlatformSetTextColor(context.hdc, Dark() ? 0xFFFFFF : 0x000000);
    PlatformSetBkMode(context.hdc, TRANSPARENT);
    context.DrawTextCenteredGdi(tab.label.c_str(), x, top, w, h);
    x += w + EdgeMargin();
  }
}
