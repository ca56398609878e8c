/*
 * Turns progress-sink calls into protocol messages on the output pipe and treats the input pipe as
 * the cancel signal once the input block has been read. All reports end in Send, and all waits end
 * in WaitLooking, which slices them into short looks so that keep-alives go out and a cancel is
 * noticed even in an endless wait. The time stamps for keep-alives and progress are plain fields
 * without a lock, so one thread should use a channel at a time.
 */
#include "base/system/HelperChannel.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/system/HelperProtocol.h"
#include "base/text/Strings.h"
#include "platform/Clock.h"
#include "platform/Pipe.h"
#include "platform/ReadableHandle.h"
#include "platform/Thread.h"

namespace {

constexpr uint64_t kKeepAliveMs = 1000;
constexpr uint64_t kProgressMs = 250;
constexpr uint32_t kLookMs = 300;

}  // namespace

LHelperChannel::LHelperChannel(LFileHandle toParent, LFileHandle fromParent)
    : output(toParent), input(fromParent), inputReadable(PlatformCreateReadableHandle(fromParent)) {}

LHelperChannel::~LHelperChannel() { PlatformCloseHandle(inputReadable); }

bool LHelperChannel::Send(const void* message, uint64_t size) {
  return PlatformWritePipe(output, message, size, nullptr);
}

void LHelperChannel::KeepAlive() {
  uint64_t now = PlatformTickCount64();
  if (now - lastKeepAlive < kKeepAliveMs) return;
  // Stamped before the send, so a failed write is not tried again until another second has passed.
  lastKeepAlive = now;
  uint8_t code = kHelperKeepAlive;
  Send(&code, 1);
}

bool LHelperChannel::InputWaiting() {
  uint32_t waiting = 0;
  // The end of the pipe counts as input, so a helper whose parent has gone cancels itself.
  return (PlatformPipeBytesAvailable(input, &waiting) && waiting > 0) || PlatformPipeAtEnd(input);
}

bool LHelperChannel::IsCancelled() {
  KeepAlive();
  return InputWaiting();
}

LWaitResult LHelperChannel::WaitLooking(const PlatformHandle* handles, uint32_t count, uint32_t ms) {
  PlatformHandle set[LHandleSet::kSlots];
  for (uint32_t i = 0; i < count; ++i) set[i] = handles[i];
  // The input takes the slot after the caller's handles, so a wait result below count is a
  // caller's handle and one equal to count is the input.
  set[count] = inputReadable;
  uint32_t remaining = ms;
  for (;;) {
    if (IsCancelled()) return LWaitResult::kCancelled;
    // The last look is shortened to what is left: a wait of 700 ms makes looks of 300, 300 and 100
    // ms.
    uint32_t look = remaining < kLookMs ? remaining : kLookMs;
    uint32_t total = count + (inputReadable ? 1 : 0);
    uint32_t r = kPlatformWaitTimeout;
    if (total) {
      r = PlatformWaitForHandles(set, total, look);
    } else {
      PlatformSleep(look);
    }
    if (r < count) return LWaitResult::kSignalled;
    // A failed wait on the caller's handles is reported as a time-out, since kSignalled would
    // claim that one of them was ready.
    if (r == kPlatformWaitFailed && count > 0) return LWaitResult::kTimedOut;
    if (r == count) continue;  // input arrived: IsCancelled says so
    if (ms == kWaitInfinite) continue;
    // With no caller handles, the time running out is the expected end and counts as kSignalled;
    // with handles it is a time-out.
    if (remaining <= look) return count ? LWaitResult::kTimedOut : LWaitResult::kSignalled;
    remaining -= look;
  }
}

LWaitResult LHelperChannel::WaitMs(uint32_t ms) { return WaitLooking(nullptr, 0, ms); }

LWaitResult LHelperChannel::WaitForHandle(LWaitHandle handle, uint32_t ms) {
  return WaitLooking(&handle.handle, 1, ms);
}

LWaitResult LHelperChannel::WaitForHandles(LHandleSet* set, uint32_t ms) {
  uint32_t count = set ? set->count : 0;
  if (count > LHandleSet::kMaxCallerHandles) count = LHandleSet::kMaxCallerHandles;
  if (count == 0) {
    LWaitResult waited = WaitLooking(nullptr, 0, ms);
    // An empty set has nothing that could be signalled, so the plain sleep's kSignalled is turned
    // into a time-out here.
    return waited == LWaitResult::kSignalled ? LWaitResult::kTimedOut : waited;
  }
  return WaitLooking(set->handles, count, ms);
}

void LHelperChannel::SendText(uint8_t code, const char16_t* text) {
  uint64_t units = StrLenW(text ? text : u"");
  // The count travels in 16 bits; a longer text is cut so that the count and the units sent agree.
  if (units > kHelperMaxTextUnits) units = kHelperMaxTextUnits;
  // One code byte, two count bytes, then two bytes a unit: a text of 2 units makes 7 bytes. A null
  // text has 0 units, so the copy loop never touches it.
  uint64_t size = 3 + units * 2;
  auto* message = static_cast<uint8_t*>(CheckedMalloc(size));
  if (!message) return;
  message[0] = code;
  message[1] = static_cast<uint8_t>(units & 0xFF);
  message[2] = static_cast<uint8_t>(units >> 8);
  for (uint64_t i = 0; i < units; ++i) {
    message[3 + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    message[4 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
  }
  Send(message, size);
  CheckedFree(message);
}

void LHelperChannel::ShowError(const char16_t* text) { SendText(kHelperError, text); }

void LHelperChannel::SetText(const char16_t* text, int32_t line) {
  if (line < 0 || line > 2) return;
  SendText(static_cast<uint8_t>(kHelperText0 + line), text);
}

void LHelperChannel::SetProgress(double fraction) {
  uint64_t now = PlatformTickCount64();
  // The first report and any of 1 or more are sent at once. Reports of 0.1, 0.2 and 0.3 at 0, 100
  // and 250 ms send the first and the third; the second is dropped, not queued.
  if (fraction < 1.0 && sentProgress && now - lastProgress < kProgressMs) return;
  sentProgress = true;
  lastProgress = now;
  uint8_t message[9];
  message[0] = kHelperProgress;
  uint64_t bits;
  std::memcpy(&bits, &fraction, sizeof bits);
  // Low byte first whatever the machine's own order; the parent's reader rebuilds the bits the
  // same way.
  for (int i = 0; i < 8; ++i) message[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
  Send(message, sizeof message);
}

void LHelperChannel::SetIndeterminate() {
  uint8_t code = kHelperIndeterminate;
  Send(&code, 1);
}

void LHelperChannel::SetDeterminate() {
  uint8_t code = kHelperDeterminate;
  Send(&code, 1);
}

bool LHelperChannel::ReadInput(void* buffer, uint32_t size) {
  uint64_t got = 0;
  return PlatformReadPipe(input, buffer, size, &got) && got == size;
}

bool LHelperChannel::WriteResult(int32_t kind, const void* buffer, uint32_t size) {
  if (kind == 1) {
    uint8_t code = kHelperCancelled;
    return Send(&code, 1);
  }
  // The size is widened before the 1 is added, so the largest 32-bit size cannot wrap to 0. Code
  // and block go out in one write.
  auto* message = static_cast<uint8_t*>(CheckedMalloc(uint64_t{size} + 1));
  if (!message) return false;
  message[0] = kind == 0 ? kHelperSucceeded : kHelperFailed;
  if (size) std::memcpy(message + 1, buffer, size);
  bool sent = Send(message, uint64_t{size} + 1);
  CheckedFree(message);
  return sent;
}
