// LEncoderPipe: one encoder program run as a child process with pipes on
// its standard input and output. Reads wait with the job's cancel flag and
// a time-out, so a helper that stalls or dies fails the call instead of
// hanging the export; a cancel ends the helper's whole process group.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/system/ProcessPipes.h"

inline constexpr uint32_t kEncoderReadTimeoutMs = 120000;
inline constexpr uint32_t kEncoderExitWaitMs = 5000;

// Test seam: the time-out every new pipe starts with (0 restores the default).
void SetEncoderReadTimeoutForTesting(uint32_t ms);

class LEncoderPipe {
 public:
  LEncoderPipe();
  ~LEncoderPipe() { Close(); }
  LEncoderPipe(const LEncoderPipe&) = delete;
  LEncoderPipe& operator=(const LEncoderPipe&) = delete;

  // Starts the named encoder program from the install folder (the component
  // store, media/components/ComponentStore.h) with the arguments after it,
  // never through a shell. False when it is missing or cannot start.
  bool Start(const char16_t* program, const char16_t* const* arguments, uint32_t argumentCount,
             uint32_t inputPipeSize, uint32_t outputPipeSize);
  bool IsOpen() const { return pipes_.process != nullptr; }

  // The job's cancel flag (may be null) and the longest wait of one read.
  void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  void SetTimeout(uint32_t ms) { timeoutMs_ = ms; }

  // All n bytes; false when the program is gone, stops reading for longer
  // than the time-out, or on a cancel.
  bool Write(const void* data, uint64_t n);
  // Exactly n bytes; false on the end of the output, a time-out or a cancel
  // (which ends the helper).
  bool ReadExact(void* buffer, uint64_t n);
  // The bytes waiting unread, without waiting; false once the output ended
  // with nothing waiting or the pipe is gone.
  bool Available(uint32_t* count);
  // Closes our end of the child's input: the end of its data.
  void CloseInput();
  // Closes both pipes, waits up to 5 s for the child (then ends its group)
  // and closes the process handle.
  void Close();
  // Ends the child's process group at once and closes everything.
  void Kill();

 private:
  bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

  LProcessPipes pipes_;
  PlatformHandle readable_ = nullptr;
  const std::atomic<bool>* cancel_ = nullptr;
  uint32_t timeoutMs_;
};
