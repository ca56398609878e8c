/*
 * Relays a worker's progress reports to a window on another thread. Each display call goes to the
 * inner sink and is then posted as a code, with a copy of its data where it has some. On the
 * receiving side ReplayProgressReport checks the shape of that data and makes the matching call on
 * the sink it is given.
 */
#include "base/threads/NotifyProxySink.h"

#include <cstring>

#include "base/threads/QueuedNotify.h"

void LNotifyProxySink::ShowError(const char16_t* text) {
  inner->ShowError(text);
  if (!text) return;
  uint64_t length = 0;
  // Past this the copy is refused anyway: no need to measure further.
  while (text[length] && length <= kQueuedNotifyMaxBytes / sizeof(char16_t)) ++length;
  // The extra character carries the NUL that the replay insists on. 24999 characters give exactly
  // 50000 bytes and are posted; 25000 would give 50002 and are refused.
  PostNotifyBlock(window, kReportShowError, text, (length + 1) * sizeof(char16_t));
}

void LNotifyProxySink::SetText(const char16_t* text, int32_t line) {
  inner->SetText(text, line);
  if (!window) return;
  // Zeroing terminates the text wherever the copy below stops, also for null text, which is posted
  // as an empty line.
  LReportTextBlock block = {};
  size_t n = 0;
  for (; text && text[n] && n < 259; ++n) block.text[n] = text[n];
  block.line = line;
  PostNotifyBlock(window, kReportSetText, &block, sizeof block);
}

void LNotifyProxySink::SetProgress(double fraction) {
  inner->SetProgress(fraction);
  PostNotifyBlock(window, kReportSetProgress, &fraction, sizeof fraction);
}

void LNotifyProxySink::SetIndeterminate() {
  inner->SetIndeterminate();
  PostNotifyCode(window, kReportSetIndeterminate, 0);
}

void LNotifyProxySink::SetDeterminate() {
  inner->SetDeterminate();
  PostNotifyCode(window, kReportSetDeterminate, 0);
}

bool ReplayProgressReport(LProgressSink* sink, uint32_t code, const void* data, uint64_t size) {
  switch (code) {
    case kReportShowError: {
      // A whole number of characters ending in a NUL.
      const auto* text = static_cast<const char16_t*>(data);
      // The text "ab" arrives as 6 bytes, so index 6 / 2 - 1 = 2 must hold the NUL. Size is tested
      // first, so that index never goes below 0.
      if (!text || size < 2 || size % 2 || text[size / 2 - 1] != 0) return false;
      sink->ShowError(text);
      return true;
    }
    case kReportSetText: {
      if (!data || size != sizeof(LReportTextBlock)) return false;
      LReportTextBlock block;
      std::memcpy(&block, data, sizeof block);
      // Terminates the local copy whatever the sender put there, so the sink cannot read past the
      // array.
      block.text[259] = 0;
      sink->SetText(block.text, block.line);
      return true;
    }
    case kReportSetProgress: {
      if (!data || size != sizeof(double)) return false;
      double fraction;
      std::memcpy(&fraction, data, sizeof fraction);
      sink->SetProgress(fraction);
      return true;
    }
    case kReportSetIndeterminate:
      sink->SetIndeterminate();
      return true;
    case kReportSetDeterminate:
      sink->SetDeterminate();
      return true;
    default:
      return false;
  }
}
