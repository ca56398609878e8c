// The user's country as the locale names it.
#pragma once

// The two-letter territory of the locale (LC_ALL, else LC_MEASUREMENT, else
// LANG; "en_US.UTF-8" gives "US") into out[3]; false when there is none.
bool PlatformGetUserCountry(char* out);
