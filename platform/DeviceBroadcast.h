// Device and power broadcasts a window may be sent: WM_DEVICECHANGE with
// a volume record, WM_POWERBROADCAST with a power event. The layer has no
// source of its own for them (docs/platform.md); code above handles them
// when they are sent, as the tests do.
#pragma once

#include <cstdint>

inline constexpr uint32_t WM_POWERBROADCAST = 0x0218;
inline constexpr uint64_t PBT_APMRESUMECRITICAL = 6;
inline constexpr uint64_t PBT_APMRESUMESUSPEND = 7;
// The answer that refuses a power query.
inline constexpr int64_t BROADCAST_QUERY_DENY = 0x424D5144;

inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;
inline constexpr uint64_t DBT_DEVNODES_CHANGED = 0x0007;
inline constexpr uint64_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr uint64_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr uint32_t DBT_DEVTYP_VOLUME = 2;
inline constexpr uint16_t DBTF_MEDIA = 0x0001;
inline constexpr uint16_t DBTF_NET = 0x0002;

// lparam of WM_DEVICECHANGE: the header, and for DBT_DEVTYP_VOLUME the
// drives (bit 0 drive A) and their flags.
struct LDeviceBroadcastHeader {
  uint32_t size = 0;
  uint32_t deviceType = 0;
  uint32_t reserved = 0;
};
struct LDeviceBroadcastVolume {
  LDeviceBroadcastHeader header;
  uint32_t unitMask = 0;
  uint16_t flags = 0;
};
