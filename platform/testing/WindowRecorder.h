// A window class for tests: every message its windows get is recorded (on
// the thread that made them), WM_PAINT fills the painted part with the
// window's colour (its user data, 0x00RRGGBB, when not 0), and everything
// else goes to the default handling.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowPaint.h"

struct LRecordedMessage {
  PlatformWindow window = 0;
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  LRect paint;  // WM_PAINT: the bounds BeginPaint gave
};

class LWindowRecorder {
 public:
  // The class name is unique per recorder type and suffix, registered once.
  explicit LWindowRecorder(const std::u16string& suffix = u"") : name_(u"TestRecorder" + suffix) {
    Current() = this;
    LWindowClass c;
    c.name = name_.c_str();
    c.proc = &Proc;
    c.style = 0x0008;  // double clicks
    c.windowExtra = 48;
    c.background = 0x00FFFFFF;
    PlatformRegisterClass(c);  // fails harmlessly when registered before
  }
  ~LWindowRecorder() { Current() = nullptr; }
  LWindowRecorder(const LWindowRecorder&) = delete;
  LWindowRecorder& operator=(const LWindowRecorder&) = delete;

  const char16_t* ClassName() const { return name_.c_str(); }
  PlatformWindow Create(uint32_t style, int32_t x, int32_t y, int32_t w, int32_t h, PlatformWindow parent = 0,
                        uint64_t id = 0, uint32_t exStyle = 0) {
    return PlatformCreateWindow(exStyle, name_.c_str(), u"", style, x, y, w, h, parent, id, nullptr);
  }

  std::vector<LRecordedMessage> messages;
  // Only these messages are recorded when not empty.
  std::vector<uint32_t> only;

  std::vector<uint32_t> MessagesOf(PlatformWindow w) const {
    std::vector<uint32_t> out;
    for (const LRecordedMessage& m : messages) {
      if (m.window == w) out.push_back(m.message);
    }
    return out;
  }
  int Count(PlatformWindow w, uint32_t message) const {
    int n = 0;
    for (const LRecordedMessage& m : messages) n += m.window == w && m.message == message;
    return n;
  }

  // Runs the thread's loop until nothing is queued (painting included).
  static void Pump() {
    LWindowMessage m;
    while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
      if (m.message == WM_QUIT) break;
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
  }

 private:
  static LWindowRecorder*& Current() {
    static thread_local LWindowRecorder* current = nullptr;
    return current;
  }

  static int64_t Proc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
    LWindowRecorder* self = Current();
    LRecordedMessage record{w, message, wparam, lparam, {}};
    if (message == WM_PAINT) {
      LPaintStruct ps;
      if (PlatformBeginPaint(w, &ps)) {
        auto colour = static_cast<uint32_t>(PlatformGetWindowLong(w, GWLP_USERDATA));
        if (colour) {
          cairo_set_source_rgb(ps.cairo, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                               (colour & 0xFF) / 255.0);
          cairo_paint(ps.cairo);
        }
      }
      record.paint = ps.paint;
      PlatformEndPaint(w, &ps);
      if (self && (self->only.empty() || Has(self->only, message))) self->messages.push_back(record);
      return 0;
    }
    if (self && (self->only.empty() || Has(self->only, message))) self->messages.push_back(record);
    return PlatformDefWindowProc(w, message, wparam, lparam);
  }

  static bool Has(const std::vector<uint32_t>& list, uint32_t m) {
    for (uint32_t x : list) {
      if (x == m) return true;
    }
    return false;
  }

  std::u16string name_;
};
