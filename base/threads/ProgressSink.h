// The progress sink every long operation receives: it asks whether to stop,
// waits for handles without missing a cancel, and reports an error, status
// lines and the fraction done. Also the wait result, the handle set and the
// forwarding sinks that map a stage's reports into a larger task.
#pragma once

#include <cstdint>

#include "platform/Waitable.h"

struct LFormatArg;

// A wait without limit.
inline constexpr uint32_t kWaitInfinite = 0xFFFFFFFF;

// Result of a wait, and the common result code of long operations:
// 0 signalled / full time waited / done, 1 cancelled, 2 timed out / failed.
enum class [[nodiscard]] LWaitResult : int32_t {
  kSignalled = 0,
  kCancelled = 1,
  kTimedOut = 2,
  // The same code where a long operation, not a wait, ends without success.
  kFailed = 2,
};

// The plain code of a wait result, for callers that pass it on as a number.
constexpr int32_t WaitResultCode(LWaitResult r) { return static_cast<int32_t>(r); }

// The one-handle argument of WaitForHandle, passed by value.
struct LWaitHandle {
  PlatformHandle handle = nullptr;
  constexpr LWaitHandle() = default;
  constexpr LWaitHandle(PlatformHandle h) : handle(h) {}  // NOLINT: wraps a handle implicitly
};

// Up to 63 caller handles in slots 0..count-1; slot [count] belongs to the
// sink, which may put its own cancel event there for the duration of a wait.
struct LHandleSet {
  static constexpr uint32_t kSlots = 64;
  static constexpr uint32_t kMaxCallerHandles = 63;
  PlatformHandle handles[kSlots] = {};
  uint32_t count = 0;

  // Appends a handle; false (set unchanged) when 63 are already there.
  bool Add(PlatformHandle handle);
};

// The interface. Implementations keep these rules: IsCancelled is cheap and,
// once true, stays true; every wait returns 1 as soon as the sink is
// cancelled; display operations are fire-and-forget and copy what they keep;
// one thread calls a sink at a time. Texts are borrowed for the call only.
class LProgressSink {
 public:
  virtual bool IsCancelled() = 0;
  // Waits ms milliseconds (kWaitInfinite: no limit): 1 cancelled, else 0.
  virtual LWaitResult WaitMs(uint32_t ms) = 0;
  // 0 the handle was signalled, 1 cancelled, 2 time-out.
  virtual LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) = 0;
  // 0 one of the caller's handles was signalled, 1 cancelled, 2 time-out.
  virtual LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) = 0;
  // Returns only once the sink is cancelled.
  virtual void WaitUntilCancelled();
  virtual LWaitResult WaitForHandleNoTimeout(LWaitHandle handle);
  virtual LWaitResult WaitForHandlesNoTimeout(LHandleSet* set);
  virtual void ShowError(const char16_t* text);
  // line counts from 0.
  virtual void SetText(const char16_t* text, int32_t line);
  // fraction done, 0 to 1.
  virtual void SetProgress(double fraction);
  virtual void SetIndeterminate();
  virtual void SetDeterminate();

  // Format into 8191 characters, then ShowError / SetText on line 0.
  void ShowErrorFormat(const char16_t* format, const LFormatArg* args);
  void SetTextFormat(const char16_t* format, const LFormatArg* args);

 protected:
  LProgressSink() = default;
  LProgressSink(const LProgressSink&) = default;
  LProgressSink& operator=(const LProgressSink&) = default;
  // Sinks are never deleted through this interface.
  ~LProgressSink() = default;
};

// Forwards every operation unchanged to an inner sink that outlives it;
// derived forwarders override single operations to map or drop reports.
class LForwardingProgressSink : public LProgressSink {
 public:
  explicit LForwardingProgressSink(LProgressSink* inner) : inner(inner) {}
  ~LForwardingProgressSink() = default;

  bool IsCancelled() override;
  LWaitResult WaitMs(uint32_t ms) override;
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;
  void WaitUntilCancelled() override;
  LWaitResult WaitForHandleNoTimeout(LWaitHandle handle) override;
  LWaitResult WaitForHandlesNoTimeout(LHandleSet* set) override;
  void ShowError(const char16_t* text) override;
  void SetText(const char16_t* text, int32_t line) override;
  void SetProgress(double fraction) override;
  void SetIndeterminate() override;
  void SetDeterminate() override;

  LProgressSink* Inner() const { return inner; }

 protected:
  LProgressSink* inner;
};

// A stage of a larger task: progress x becomes offset + x * scale on the
// inner sink, text goes one line lower, and the bar mode stays the owner's.
class LSubProgressSink final : public LForwardingProgressSink {
 public:
  LSubProgressSink(LProgressSink* inner, double offset, double scale)
      : LForwardingProgressSink(inner), offset(offset), scale(scale) {}
  ~LSubProgressSink() = default;

  void SetText(const char16_t* text, int32_t line) override;
  void SetProgress(double fraction) override;
  void SetIndeterminate() override;
  void SetDeterminate() override;

  double offset;
  double scale;
};
