/*
 * Hosts a display and a ruler in a child dialog and ties both to one player. OnInitDialog builds
 * the two child windows, opens the player on the display's frame sink and runs the first layout.
 * ShowSource stores the wanted position in the ruler before handing over the source; the player's
 * duration report then seeks there and sets the ruler's range. After that, dragging the ruler
 * seeks directly.
 */
#include "ui/preview/PreviewPlayerPanel.h"

#include <vector>

#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowPaint.h"
#include "render/RenderSource.h"
#include "ui/control/LpcWindowClass.h"

namespace {

int64_t InvalidateDisplay(LWindowBase* window, LMessageArgs*, LMessageHandlerData*) {
  auto* panel = static_cast<LPreviewPlayerPanel*>(window);
  if (panel->display.hwnd) PlatformInvalidateRect(panel->display.hwnd, nullptr, false);
  return 1;
}

}  // namespace

LVideoFormat PanelPlayerFormat(const LVideoFormat& format) {
  LVideoFormat out = format;
  if (out.image.format != kPixelBgra32) {
    // Set is passed only the format and size, so the aspect is saved first and put back
    // afterwards, unless either term is zero or negative.
    const LRational aspect{out.image.aspectNum, out.image.aspectDen};
    out.image.Set(kPixelBgra32, format.image.width, format.image.height);
    if (aspect.numerator > 0 && aspect.denominator > 0) out.image.SetPixelAspect(aspect);
  }
  return out;
}

LPreviewPlayerPanel::LPreviewPlayerPanel() = default;

LPreviewPlayerPanel::~LPreviewPlayerPanel() {
  // The window goes while the members still exist, because OnDestroy uses the player and the
  // display.
  if (hwnd && PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
  player.SetListener(nullptr);
}

bool LPreviewPlayerPanel::Create(PlatformWindow parent, const LRect& rect) {
  // Must come before the dialog is made, since OnInitDialog creates both children from this class.
  RegisterLpcWindowClass();
  const LDialogTable table{0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 10, 10, u"", 0, nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  const PlatformWindow window = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), parent, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(this));
  if (!window) return false;
  PlatformSetWindowPos(window, 0, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER);
  return true;
}

void LPreviewPlayerPanel::OnInitDialog() {
  AddMessageHandler(kControlEventBase + kPanelRepaintEvent, &InvalidateDisplay, 0, 0, 0);
  // Both children start with no size; the Layout call at the end gives them their real places.
  PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd, kPanelDisplayId, nullptr);
  // Every event of the display stays with it.
  std::fill(std::begin(display.eventCodes), std::end(display.eventCodes), -1);
  display.Attach(this, kPanelDisplayId);
  display.StartAnimation();
  LVideoFormat unset;
  unset.image.format = -1;
  unset.frameRate = 30.0;
  sink = display.CreateFrameSink(unset);
  player.SetListener(this);
  player.Open(sink, false, false);
  PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd, kPanelRulerId, nullptr);
  ruler.Attach(this, kPanelRulerId);
  ruler.ownerCallback = this;
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  Layout(0, 0, client.Width(), client.Height());
}

void LPreviewPlayerPanel::OnDestroy() {
  // The player was opened on the display's sink, so it is closed before the display is released.
  player.Close();
  display.Release();
}

int32_t LPreviewPlayerPanel::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_SIZE) {
    Layout(0, 0, static_cast<int32_t>(lparam & 0xFFFF), static_cast<int32_t>((lparam >> 16) & 0xFFFF));
    return 1;
  }
  return LWindow::DialogProc(message, wparam, lparam);
}

void LPreviewPlayerPanel::Layout(int32_t x, int32_t y, int32_t width, int32_t height) {
  LRect unit{0, 0, 0, 14};
  if (hwnd) PlatformMapDialogRect(hwnd, &unit);
  // Capping the ruler at the full height keeps the display's share from going negative: with a
  // 28-pixel ruler, a height of 300 leaves 272 and a height of 20 leaves 0.
  const int32_t rulerHeight = std::min(height, unit.bottom);
  if (display.hwnd)
    PlatformSetWindowPos(display.hwnd, 0, x, y, width, height - rulerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  if (ruler.hwnd)
    PlatformSetWindowPos(ruler.hwnd, 0, x, y + height - rulerHeight, width, rulerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void LPreviewPlayerPanel::ShowSource(const LRenderSource& source, const LVideoFormat& format, int64_t position) {
  // SetCursor does not call the owner, so this sends no seek to the source still playing.
  ruler.SetCursor(position);
  // The player replaces a set-source command still waiting in its queue.
  player.SetSource(source, PanelPlayerFormat(format), 0);
}

void LPreviewPlayerPanel::OnRulerCursorMoved(int64_t position) { player.Seek(position, false, 0); }

void LPreviewPlayerPanel::OnDuration(int64_t ms) {
  player.Seek(ruler.Cursor(), false, 0);
  ruler.SetLength(ms);
  ruler.SetVisibleRange(0, ms);
}
