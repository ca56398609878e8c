// Small framework utilities: monitor rectangles by index (0 the whole
// virtual screen, 1 to n the monitors in the layer's order) and decoding
// of form-encoded text into a wide string.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "platform/Window.h"

// All zeros for a negative index, one beyond the monitor count or a
// monitor the layer does not know.
LRect GetMonitorRect(int32_t index);

// Appends the decoded text: "+" a space, "%" and two hex digits a byte
// (other characters count 0; a decoded 0 is dropped), bytes from 0x80 up
// gathered and turned from UTF-8 as one piece. A "%" with fewer than two
// characters after it ends the decoding. Reads at most `length` characters
// and never past a NUL; the target grows by what is decoded. Returns the
// characters consumed.
uint64_t AppendUrlDecoded(LStringW* target, const char* text, uint64_t length);
