// The message numbers of the application window and the instance window,
// as they travel on the platform message queue (numbered as the system
// has always numbered them, so logs and records stay comparable).
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"

inline constexpr uint32_t kMsgDestroy = 0x0002;
inline constexpr uint32_t kMsgMove = 0x0003;
inline constexpr uint32_t kMsgSize = 0x0005;
inline constexpr uint32_t kMsgActivate = 0x0006;
inline constexpr uint32_t kMsgEnable = 0x000A;
inline constexpr uint32_t kMsgClose = 0x0010;
inline constexpr uint32_t kMsgEndSession = 0x0016;
inline constexpr uint32_t kMsgSettingChange = 0x001A;
inline constexpr uint32_t kMsgGetMinMaxInfo = 0x0024;
inline constexpr uint32_t kMsgCopyData = 0x004A;
inline constexpr uint32_t kMsgKeyDown = 0x0100;
inline constexpr uint32_t kMsgKeyUp = 0x0101;
inline constexpr uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr uint32_t kMsgInitDialog = 0x0110;
inline constexpr uint32_t kMsgCommand = 0x0111;
inline constexpr uint32_t kMsgTimer = 0x0113;

// The argument list of a second start (count in wparam, the owned
// LHandOffArguments record in lparam).
inline constexpr uint32_t kMsgArgumentList = kMessageUser + 6;  // 0x406
// Close the main window: lparam 1 from the window's own close, 0 from
// another process or the installer (then nothing is asked).
inline constexpr uint32_t kMsgCloseRequest = 0x466;
inline constexpr uint32_t kMsgNoArguments = 0x8068;
// The framework's deferred first-show work: 0x806A posts 0x806B, which runs it.
inline constexpr uint32_t kMsgDeferredWork = 0x806A;
inline constexpr uint32_t kMsgDeferredWorkRun = 0x806B;
inline constexpr uint32_t kMsgRefreshToolbar = 0x806E;

// WM_SIZE kinds.
inline constexpr uint64_t kSizeRestored = 0;
inline constexpr uint64_t kSizeMinimized = 1;

// Timers of the application window.
inline constexpr uint64_t kTimerHeartbeat = 2000;
inline constexpr uint64_t kTimerThanks = 996;
inline constexpr uint64_t kTimerActivation = 997;

// The data of kMsgCopyData (lparam points at it for the call).
struct LCopyData {
  uint64_t tag = 0;
  uint64_t size = 0;
  const void* data = nullptr;
};

// The sizes of kMsgGetMinMaxInfo (lparam points at it for the call).
struct LMinMaxInfo {
  int32_t minTrackWidth = 0;
  int32_t minTrackHeight = 0;
  int32_t maxTrackWidth = 0;
  int32_t maxTrackHeight = 0;
};
