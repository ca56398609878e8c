// Track names from the disc lookup come from a web service: before one
// names a clip or a file it is made safe for a file name.
#pragma once

#include <cstdint>
#include <string>

// At most this many characters are kept.
inline constexpr size_t kTrackTitleMax = 200;

// Path separators, reserved and control characters are dropped (as
// MakeValidFileName does), and so are leading and trailing spaces and dots;
// an empty result or a device name becomes "Track %.2d" of the 1-based track
// number.
std::u16string SanitiseTrackTitle(const std::u16string& title, int32_t track);
