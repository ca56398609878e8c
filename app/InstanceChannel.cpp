/*
 * Carries one message per connection between two copies of the program. The sender turns class and
 * title into a pipe key, connects, writes the header and then any payload, and waits for an 8-byte
 * answer. The receiver uses the same header layout and the same bounded read, so both sides must
 * change together. Writes have a fixed limit, while reads take theirs from the caller.
 */
#include "app/InstanceChannel.h"

#include "base/bytes/ByteOrder.h"
#include "base/text/Format.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kFrameMark = 0x57494452;  // "RDIW"
constexpr uint32_t kWriteTimeoutMs = 5000;

// Every wait of the inner sink ends at a deadline at the latest.
class LWriteDeadlineSink final : public LForwardingProgressSink {
 public:
  // The deadline is fixed here, so all waits of one read share it: with 5000 ms, a wait that
  // starts after 1200 ms gets at most 3800.
  LWriteDeadlineSink(LProgressSink* inner, uint32_t timeoutMs)
      : LForwardingProgressSink(inner), deadline(PlatformTickCount64() + timeoutMs) {}
  ~LWriteDeadlineSink() = default;

  LWaitResult WaitForHandleNoTimeout(LWaitHandle handle) override {
    uint64_t now = PlatformTickCount64();
    if (now >= deadline) return LWaitResult::kTimedOut;
    return inner->WaitForHandle(handle, static_cast<uint32_t>(deadline - now));
  }

 private:
  uint64_t deadline;
};

}  // namespace

void MakeInstanceWindowKey(char16_t* key, const char16_t* className, const char16_t* title) {
  FormatToArrayArgs(key, kMaxPath, u"%s.%s", FormatArgs(className, title).data());
}

void EncodeInstanceFrame(const LInstanceFrame& frame, uint8_t header[kInstanceFrameHeaderSize]) {
  StoreLE32(header, kFrameMark);
  StoreLE32(header + 4, frame.kind);
  StoreLE32(header + 8, frame.message);
  StoreLE32(header + 12, frame.size);
  StoreLE64(header + 16, frame.wparam);
  StoreLE64(header + 24, static_cast<uint64_t>(frame.lparam));
}

bool DecodeInstanceFrame(const uint8_t header[kInstanceFrameHeaderSize], LInstanceFrame* frame) {
  if (LoadLE32(header) != kFrameMark) return false;
  // The fields are filled before they are checked, so after false the frame holds unchecked values
  // and must not be used.
  frame->kind = LoadLE32(header + 4);
  frame->message = LoadLE32(header + 8);
  frame->size = LoadLE32(header + 12);
  frame->wparam = LoadLE64(header + 16);
  frame->lparam = static_cast<int64_t>(LoadLE64(header + 24));
  if (frame->kind < kInstanceSend || frame->kind > kInstancePostToSelf) return false;
  return frame->size <= kInstanceMaxPayload;
}

int32_t ReadInstanceBytes(LProgressSink* sink, LPipeEndpoint* endpoint, void* buffer, uint32_t size,
                          uint32_t timeoutMs) {
  LWriteDeadlineSink bounded(sink, timeoutMs);
  return ReadPipeExact(&bounded, endpoint, buffer, size);
}

bool SendInstanceMessage(const char16_t* className, const LInstanceFrame& frame, const void* payload,
                         uint32_t replyTimeoutMs, int64_t* result) {
  // Cleared first, so a failed connection, write or read leaves 0.
  if (result) *result = 0;
  char16_t key[kMaxPath];
  MakeInstanceWindowKey(key, className, kInstanceWindowTitle);
  LPipeEndpoint endpoint;
  if (!ConnectInstancePipe(key, &endpoint)) return false;
  uint8_t header[kInstanceFrameHeaderSize];
  EncodeInstanceFrame(frame, header);
  if (WritePipeExact(&endpoint, header, sizeof header, kWriteTimeoutMs) &&
      (frame.size == 0 || WritePipeExact(&endpoint, payload, frame.size, kWriteTimeoutMs))) {
    uint8_t answer[8];
    LSilentProgressSink silent;
    // The answer is awaited even when result is null, so the call still lasts until the receiver
    // replies or the time runs out.
    if (ReadInstanceBytes(&silent, &endpoint, answer, sizeof answer, replyTimeoutMs) == 0 && result) {
      *result = static_cast<int64_t>(LoadLE64(answer));
    }
  }
  endpoint.Close();
  // True says only that a window was listening; a failed write or a missing answer gives true as
  // well.
  return true;
}
