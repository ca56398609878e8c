// Audio decoder programs driven over pipes: "amrdec2" (AMR narrow-band),
// "aacdec3" (AAC) and "a52dec3" (AC-3) run as child processes; each packet
// written to the child's input comes back as 16-bit interleaved PCM.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/system/ProcessPipes.h"

// The child, its pipes, and the state another thread uses to stop a read.
struct LPipedProcess {
  LProcessPipes pipes;
  std::atomic<int32_t> reading{0};  // 1 while a read waits on the child
  PlatformHandle cancelEvent = nullptr;  // set by Cancel, ends a waiting read
};

// True when there is no child, or it has ended and left nothing unread.
bool IsPipedProcessFinished(const LPipedProcess& process);

class LDecoderProcess {
 public:
  LDecoderProcess(int32_t rate, uint8_t channels);
  // Closes the child's input, then its output, waits up to 5 s for it to
  // end and otherwise ends its process group.
  virtual ~LDecoderProcess();
  LDecoderProcess(const LDecoderProcess&) = delete;
  LDecoderProcess& operator=(const LDecoderProcess&) = delete;

  // Starts the component's program from the install folder; false when it
  // is missing or does not start.
  virtual bool Start() = 0;
  // Sends one compressed packet; false when the child is gone, cancelled, or
  // takes nothing for the time-out (it is then stopped).
  virtual bool Write(const uint8_t* data, int64_t n) = 0;
  // The PCM for what was written, into capacity bytes; 0 when the child
  // ended, stalled past the time-out, was cancelled or announced more than
  // capacity (the child is then stopped).
  virtual int64_t Read(uint8_t* buffer, int64_t capacity) = 0;
  virtual int32_t OutputRate() const = 0;

  int32_t Channels() const { return channels_; }
  // From any thread: a waiting read ends at once and ends the child's
  // process group; later reads fail until the next Start.
  void Cancel();

  // The longest wait for the child's output, or for room in its input, in
  // ms (tests shorten it).
  static void SetReadTimeoutForTesting(uint32_t ms);

 protected:
  // Starts the component's program with the arguments after the program.
  bool StartComponent(const char16_t* component, const char16_t* const* arguments, uint32_t inputSize,
                      uint32_t outputSize);
  // Exactly n bytes from the child, within the time-out and honouring Cancel.
  bool ReadExactly(uint8_t* buffer, int64_t n);
  bool WriteAll(const void* data, int64_t n);
  // The AAC and AC-3 framing: an 8-byte little-endian length and the packet
  // in; a 4-byte little-endian length and the PCM out.
  bool WriteLengthFramed(const uint8_t* data, int64_t n);
  int64_t ReadLengthFramed(uint8_t* buffer, int64_t capacity);
  void CloseProcess();
  void KillProcess();

  LPipedProcess process_;
  int32_t rate_;
  uint8_t channels_;
};

class LAmrDecoderProcess final : public LDecoderProcess {
 public:
  explicit LAmrDecoderProcess(int32_t rate = 8000) : LDecoderProcess(rate, 1) {}
  bool Start() override;
  bool Write(const uint8_t* data, int64_t n) override;
  int64_t Read(uint8_t* buffer, int64_t capacity) override;
  int32_t OutputRate() const override { return rate_; }
  // The bytes Read delivers for the last write: 320 per frame.
  int64_t PendingBytes() const { return static_cast<int64_t>(frames_) * kPcmBytesPerFrame; }

  static constexpr int64_t kPcmBytesPerFrame = 320;
  // Frames of AMR storage format in the data, or -1 when the last frame runs
  // past its end.
  static int64_t CountFrames(const uint8_t* data, int64_t n);

 private:
  bool headerWritten_ = false;
  uint32_t frames_ = 0;
};

class LAacDecoderProcess final : public LDecoderProcess {
 public:
  // objectType 255 when unknown.
  LAacDecoderProcess(int32_t rate, uint8_t objectType) : LDecoderProcess(rate, 2), objectType_(objectType) {}
  bool Start() override;
  bool Write(const uint8_t* data, int64_t n) override;
  int64_t Read(uint8_t* buffer, int64_t capacity) override;
  int32_t OutputRate() const override { return rate_ <= 24000 ? rate_ * 2 : rate_; }

 private:
  uint8_t objectType_;
};

class LAc3DecoderProcess final : public LDecoderProcess {
 public:
  explicit LAc3DecoderProcess(int32_t rate) : LDecoderProcess(rate, 2) {}
  bool Start() override;
  bool Write(const uint8_t* data, int64_t n) override;
  int64_t Read(uint8_t* buffer, int64_t capacity) override;
  int32_t OutputRate() const override { return rate_; }
};
