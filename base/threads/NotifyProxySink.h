// LNotifyProxySink: the sink a worker thread reports through when its
// progress window belongs to another thread. Cancel and waits go to the
// inner sink (the worker thread itself); display reports are posted to a
// hand-back window, where ReplayProgressReport puts them on the real sink.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "platform/MessageQueue.h"

// The codes of the posted reports.
enum : uint32_t {
  kReportShowError = 0,        // the text with its NUL
  kReportSetText = 1,          // an LReportTextBlock
  kReportSetProgress = 2,      // the fraction as a double
  kReportSetIndeterminate = 3,  // bare code
  kReportSetDeterminate = 4,    // bare code
};

// A status line as posted: 260 characters (the text cut at 259 and
// terminated), then the line number.
struct LReportTextBlock {
  char16_t text[260];
  int32_t line;
};
static_assert(sizeof(LReportTextBlock) == 524, "the posted line block is 524 bytes");

class LNotifyProxySink final : public LForwardingProgressSink {
 public:
  // Nothing is posted while window is 0.
  LNotifyProxySink(LProgressSink* inner, PlatformTarget window) : LForwardingProgressSink(inner), window(window) {}
  ~LNotifyProxySink() = default;

  // Each goes to the inner sink first, then is posted. An error text whose
  // copy would pass 50000 bytes is not posted.
  void ShowError(const char16_t* text) override;
  void SetText(const char16_t* text, int32_t line) override;
  void SetProgress(double fraction) override;
  void SetIndeterminate() override;
  void SetDeterminate() override;

  PlatformTarget window;
};

// The name the worker-thread wrappers use for the relay.
using LPostingProgressSink = LNotifyProxySink;

// Puts one posted report on the sink; false for an unknown code or data that
// does not have the code's shape.
bool ReplayProgressReport(LProgressSink* sink, uint32_t code, const void* data, uint64_t size);
