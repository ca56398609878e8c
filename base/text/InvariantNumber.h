// Reading a decimal number written by this system (always with "." as the
// decimal point) whatever the user's locale says: both "." and the locale's
// own separator are read as the decimal point.
#pragma once

// The C library's conversion in the C locale (so no other thread's locale
// change can race it), after the locale's separator is read as ".". The text
// is read only up to its first byte of 0x80 or above. False, with *out 0.0,
// when not even one character could be read.
bool ParseDoubleInvariant(const char* text, double* out);
