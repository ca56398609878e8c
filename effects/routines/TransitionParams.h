// The parameter line transition renderers hand their shader programs: four
// texts (numbers the caller formatted) and four integers.
#pragma once

#include <cstdint>
#include <string>

// "%s %s %s %s %i %i %i %i", cut at 259 characters.
std::string FormatTransitionParams(const char* a, const char* b, const char* c, const char* d, int32_t i0,
                                   int32_t i1, int32_t i2, int32_t i3);
