// The byte protocol between the program and a helper copy of itself: the
// codes of the messages a helper writes to its standard output, and the
// byte the parent writes to cancel. Texts are a 16-bit little-endian count
// and that many UTF-16 little-endian units, no terminator.
#pragma once

#include <cstdint>

enum LHelperCode : uint8_t {
  kHelperFailed = 0,     // + the result block: final, failed
  kHelperSucceeded = 1,  // + the result block: final, done
  kHelperCancelled = 2,  // final: the helper was cancelled
  kHelperProgress = 16,  // + 8-byte double
  kHelperIndeterminate = 17,
  kHelperDeterminate = 18,
  kHelperKeepAlive = 19,
  kHelperError = 128,    // + text: ShowError
  kHelperText0 = 129,    // + text: SetText on line 0 (130, 131: lines 1, 2)
  kHelperFirstTextCode = 128,  // every code from here up carries a text
};

inline constexpr uint8_t kHelperCancelByte = 255;
inline constexpr uint32_t kHelperMaxTextUnits = 65535;
// The block exchanged by the three capture-device helpers.
inline constexpr uint32_t kCaptureQueryBlockSize = 1040;
