// The sample rate a user types into the options dialogs ("22050 Hz" or
// "22050"): read without the locale, saturating instead of overflowing.
#pragma once

#include <cstdint>

inline constexpr int32_t kTypedRateMin = 6000;
inline constexpr int32_t kTypedRateMax = 196000;

// Leading spaces, an optional sign and decimal digits up to the first other
// character (so " Hz" and anything after it is ignored); text without digits
// reads as 0. Values beyond the 32-bit range stop at its ends.
int32_t ParseTypedSampleRate(const char16_t* text);
