// The channel to the instance window of a running copy: a Unix socket per
// window class and title in the user's private runtime folder, on which one
// message travels per connection, as a frame {kind, message, wparam,
// lparam, payload size} followed by the payload, answered by the 64-bit
// result. Connecting finds the window; nobody listening means no window.
#pragma once

#include <cstdint>

#include "base/system/InstancePipe.h"

inline constexpr char16_t kInstanceWindowClass[] = u"VUVOrodadud_InstanceWindow";
inline constexpr char16_t kInstanceChainClass[] = u"VUVOrodadud_InstanceChain";
inline constexpr char16_t kInstanceWindowTitle[] = u"Roduvido";

enum LInstanceFrameKind : uint32_t {
  kInstanceSend = 1,         // sent to the instance window, answered with its result
  kInstancePostToOwner = 2,  // posted to the window it hands on to
  kInstancePostToSelf = 3,   // posted to the instance window itself
};

struct LInstanceFrame {
  uint32_t kind = 0;
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  uint32_t size = 0;  // payload bytes
};

inline constexpr uint32_t kInstanceFrameHeaderSize = 32;
// The largest payload a receiver takes: the long hand-off block.
inline constexpr uint32_t kInstanceMaxPayload = 74756;

// "<class>.<title>" into an array of 260.
void MakeInstanceWindowKey(char16_t* key, const char16_t* className, const char16_t* title);

// Sends one message to the instance window of that class and title: false
// at once when no such window exists. *result (when given) gets the
// window's answer, or 0 when none came within replyTimeoutMs.
bool SendInstanceMessage(const char16_t* className, const LInstanceFrame& frame, const void* payload,
                         uint32_t replyTimeoutMs, int64_t* result);

// The frame's header bytes, and their checked reading: false for a wrong
// mark, an unknown kind or a payload above kInstanceMaxPayload.
void EncodeInstanceFrame(const LInstanceFrame& frame, uint8_t header[kInstanceFrameHeaderSize]);
bool DecodeInstanceFrame(const uint8_t header[kInstanceFrameHeaderSize], LInstanceFrame* frame);

// Reads exactly size bytes from the endpoint, waiting through the sink, but
// for no longer than timeoutMs in all: 0 read, 1 cancelled, 2 time-out,
// closed early or failed.
int32_t ReadInstanceBytes(LProgressSink* sink, LPipeEndpoint* endpoint, void* buffer, uint32_t size,
                          uint32_t timeoutMs);
