// The 147 colour keywords of SVG 1.1 ("gray" and "grey" spellings both),
// sorted by name for a binary search.
#pragma once

#include <cstdint>

// False when the lower-case name is not a keyword.
bool FindSvgNamedColor(const char16_t* name, uint8_t* red, uint8_t* green, uint8_t* blue);
