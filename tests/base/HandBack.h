// Test helpers for hand-back windows: a handler that records what reaches
// it, and pumping the test thread's messages until a condition holds.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "base/threads/QueuedNotify.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"

struct ReceivedNotice {
  uint32_t code;
  bool hadData;
  uint64_t size;
  std::vector<uint8_t> bytes;

  template <typename T>
  T As() const {
    T value{};
    std::memcpy(&value, bytes.data(), bytes.size() < sizeof value ? bytes.size() : sizeof value);
    return value;
  }
};

class RecordingHandler : public LQueuedNotifyDataHandler {
 public:
  void OnNotify(uint32_t code, const void* data, uint64_t size) override {
    ReceivedNotice n{code, data != nullptr, size, {}};
    if (data) n.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    received.push_back(std::move(n));
  }
  std::vector<ReceivedNotice> received;
};

// Dispatches every message now queued for the calling thread.
inline void PumpMessages() {
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
}

// Pumps until the condition holds; false after the guard time (a failure
// guard only: nothing waits for it to pass).
inline bool PumpUntil(const std::function<bool()>& condition, uint32_t guardMs = 20000) {
  uint64_t start = PlatformTickCount64();
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    if (PlatformTickCount64() - start > guardMs) return false;
    PlatformMsgWaitForHandles(nullptr, 0, 10);
  }
}
