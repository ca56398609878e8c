// The status bar's parts, export progress and layout (the main window sets
// them up; the export notices drive the progress part).
#include <algorithm>
#include <cmath>
#include <string>

#include "app/AppMessages.h"
#include "platform/Dialog.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "ui/window/DarkStatusBar.h"
#include "ui/window/DialogUnits.h"

// Six edges are read, so the array must hold at least that many; an edge of -1 extends its part to
// the end of the bar.
void LStatusBar::SetParts(const int32_t* rightEdges) {
  if (window) PlatformSendMessage(window, SB_SETPARTS, 6, reinterpret_cast<int64_t>(rightEdges));
}

// The bar is placed over part 2, so the parts have to be set before this is called.
void LStatusBar::CreateProgressBar() {
  progressPart = 2;
  LRect r;
  if (!window) return;
  PlatformSendMessage(window, SB_GETRECT, static_cast<uint64_t>(progressPart), reinterpret_cast<int64_t>(&r));
  progress = PlatformCreateWindow(0, kProgressClassName, u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(),
                                  r.Height(), window, 0, nullptr);
}

void LStatusBar::SetExportQueueTip() {
  if (window)
    PlatformSendMessage(window, SB_SETTIPTEXTW, kExportQueuePart, reinterpret_cast<int64_t>(u"View the Export Queue"));
}

void LStatusBar::SetExportQueueIcon(uint64_t icon) {
  if (window) PlatformSendMessage(window, SB_SETICON, kExportQueuePart, static_cast<int64_t>(icon));
}

// True hides the bar and false shows it.
void LStatusBar::ShowProgress(bool hide) {
  if (progress) PlatformShowWindow(progress, hide ? SW_HIDE : SW_SHOW);
}

bool LStatusBar::SetPartText(const char16_t* text, int32_t part) {
  std::u16string shown(text ? text : u"");
  // At most 259 characters are kept, which with the terminator makes 260. A null text clears the
  // part.
  if (shown.size() > 259) shown.resize(259);
  return window && SetStatusPartText(window, part, shown.c_str());
}

void LStatusBar::SetProgress(double fraction) {
  if (!progress) return;
  const auto position = static_cast<int32_t>(fraction * 100);
  PlatformSendMessage(progress, PBM_SETPOS, static_cast<uint64_t>(position), 0);
  // With wparam 0 the answer is the upper end of the range. For a range up to 100, a fraction of
  // 0.42 shows the bar at 42, while 0.995 is cut to 99 and hides it.
  const auto upper = static_cast<int32_t>(PlatformSendMessage(progress, PBM_GETRANGE, 0, 0));
  ShowProgress(position >= upper - 1);
}

// With several parts this is the rightmost edge, not a text width; only a single part has its text
// measured.
int32_t LStatusBar::GetTextWidth() const {
  if (!window) return 0;
  int32_t edges[8] = {};
  const auto parts = static_cast<int32_t>(PlatformSendMessage(window, SB_GETPARTS, 8, reinterpret_cast<int64_t>(edges)));
  if (parts <= 0) return 0;
  if (parts == 1) {
    char16_t buffer[1024] = {};
    const int64_t answer = PlatformSendMessage(window, SB_GETTEXTLENGTHW, 0, 0);
    const char16_t* text = buffer;
    // The high word holds the drawing type, the low word the length. For an owner-drawn part the
    // control returns the value it was given, used here as a pointer to the text.
    if ((answer >> 16) & SBT_OWNERDRAW) {
      text = reinterpret_cast<const char16_t*>(PlatformSendMessage(window, SB_GETTEXTW, 0, 0));
    } else if ((answer & 0xFFFF) < 1024) {
      // The length must leave room for the terminator; a longer text leaves the buffer empty and
      // counts as width 0.
      PlatformSendMessage(window, SB_GETTEXTW, 0, reinterpret_cast<int64_t>(buffer));
    }
    return text ? MeasureTextWidth(window, text) : 0;
  }
  int32_t widest = 0;
  // The count can exceed the eight edges asked for, hence the limit. An edge of -1 never wins
  // against the starting 0.
  for (int32_t i = 0; i < std::min(parts, 8); ++i) widest = std::max(widest, edges[i]);
  return widest;
}

// A part height of 22 gives 2.3, rounded to 2; a height of 30 gives 4.7, rounded to 5.
int32_t VolumeControlTop(int32_t k) { return static_cast<int32_t>(std::lround(0.3 * k - 4.3)); }

// Takes the free area's lower edge in *bottom and moves it up by the bar's height: 600 with a bar
// of 22 becomes 578. A hidden bar leaves it unchanged.
void LStatusBar::Layout(int32_t width, int32_t* bottom) {
  if (!shown || !window) return;
  LRect own;
  PlatformGetWindowRect(window, &own);
  const int32_t h = own.Height() > 0 ? own.Height() : kStatusBarHeight;
  *bottom -= h;
  PlatformMoveWindow(window, 0, *bottom, width, h, true);
  if (progress) {
    if (textMode) {
      LRect gap{0, 0, 4, 0};
      // Turns 4 horizontal dialog units into pixels of the owner's font; without an owner the gap
      // stays 4 pixels.
      if (owner) PlatformMapDialogRect(owner, &gap);
      // A height of 22 gives a bar of 12; at 14 only 4 would remain, so the full height is used.
      const int32_t barHeight = h - 10 >= 5 ? h - 10 : h;
      // Width 800, gap 6 and text 300 leave 474.
      int32_t w = std::max(width - gap.right - GetTextWidth() - 20, 0);
      if (maxProgressWidth > 0) w = std::min(w, maxProgressWidth);
      PlatformMoveWindow(progress, 0, (h - barHeight) / 2, w, barHeight, true);
    } else {
      const int32_t barHeight = h * 3 / 4;
      LRect part;
      if (PlatformSendMessage(window, SB_GETRECT, static_cast<uint64_t>(progressPart), reinterpret_cast<int64_t>(&part))) {
        PlatformMoveWindow(progress, part.left, part.top + (part.Height() - barHeight) / 2, part.Width(), barHeight,
                           true);
      } else if (PlatformWindow parent = PlatformGetParent(window)) {
        // Posted, not sent, so the new layout starts after this one has returned.
        PlatformPostMessage(PlatformTargetOfWindow(parent), kMsgRefreshToolbar, 0, 0);  // lay out again later
      }
    }
  }
  if (volumeHost) {
    LRect part;
    PlatformSendMessage(window, SB_GETRECT, static_cast<uint64_t>(volumePart), reinterpret_cast<int64_t>(&part));
    const int32_t k = part.Height();
    // The slider leaves a square at the right for the sound button: a part from 500 to 700 with
    // height 20 gives a slider from 505 to 675 and a button at 680.
    PlatformMoveWindow(volumeHost, part.left + 5, VolumeControlTop(k), std::max(part.right - k - part.left - 10, 0), k,
                       true);
    if (soundButton) PlatformMoveWindow(soundButton, part.right - k, part.top, k, k, true);
  }
}
