/*
 * Joins the eight values into one line through a bounded buffer; a null text becomes empty but
 * keeps its separating space.
 */
#include "effects/routines/TransitionParams.h"

#include <cstdio>

std::string FormatTransitionParams(const char* a, const char* b, const char* c, const char* d, int32_t i0,
                                   int32_t i1, int32_t i2, int32_t i3) {
  char text[260];
  std::snprintf(text, sizeof text, "%s %s %s %s %i %i %i %i", a ? a : "", b ? b : "", c ? c : "", d ? d : "", i0,
                i1, i2, i3);
  return text;
}
