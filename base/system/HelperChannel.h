// LHelperChannel: the helper process's side of the pipes to its parent. It
// is the helper's progress sink (its reports travel to the parent's sink as
// protocol messages; any byte from the parent means cancel) and carries the
// input block in and the final result out.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "platform/File.h"

class LHelperChannel : public LProgressSink {
 public:
  // Over the two descriptors (standard output to the parent, standard
  // input from it); they stay open when the channel goes.
  LHelperChannel(LFileHandle toParent, LFileHandle fromParent);
  ~LHelperChannel();
  LHelperChannel(const LHelperChannel&) = delete;
  LHelperChannel& operator=(const LHelperChannel&) = delete;

  // Sends a keep-alive when 1000 ms passed since the last; then true when
  // any byte waits on the input (or the parent is gone). Unread input counts
  // as a cancel, so a helper reads its whole input block first.
  bool IsCancelled() override;
  // The waits look at the input at least every 300 ms (sending keep-alives
  // as IsCancelled does): 1 as soon as input waits, else as the base sink.
  LWaitResult WaitMs(uint32_t ms) override;
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;
  void ShowError(const char16_t* text) override;
  // Lines 0 to 2; higher lines are dropped. Texts pass at most 65535 units.
  void SetText(const char16_t* text, int32_t line) override;
  // Sent when the fraction is 1 or more, or 250 ms after the last progress.
  void SetProgress(double fraction) override;
  void SetIndeterminate() override;
  void SetDeterminate() override;

  // True when exactly size bytes arrived from the parent.
  bool ReadInput(void* buffer, uint32_t size);
  // The final message: kind 0 sends "succeeded" and the block, 1 sends
  // "cancelled" alone, anything else "failed" and the block. So a helper
  // passes its work result (0 done, 1 cancelled, 2 failed) as the kind.
  bool WriteResult(int32_t kind, const void* buffer, uint32_t size);

 private:
  bool InputWaiting();
  void KeepAlive();
  bool Send(const void* message, uint64_t size);
  void SendText(uint8_t code, const char16_t* text);
  // Waits for the set plus the input for up to min(ms, 300) per look.
  LWaitResult WaitLooking(const PlatformHandle* handles, uint32_t count, uint32_t ms);

  LFileHandle output;
  LFileHandle input;
  PlatformHandle inputReadable = nullptr;
  uint64_t lastKeepAlive = 0;
  uint64_t lastProgress = 0;
  bool sentProgress = false;
};
