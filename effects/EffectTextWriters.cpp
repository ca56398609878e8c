/*
 * Both writers replace a string's text in the same three steps: clear, append the formatted
 * arguments, terminate.
 */
#include "effects/EffectTextWriters.h"

#include "base/text/Format.h"
#include "base/text/Strings.h"

void WriteTwoIntText(LStringA* out, const char* format, int32_t first, int32_t second) {
  out->Clear();
  AppendFormatStringA(out, format, FormatArgs(first, second).data());
  out->Terminate();
}

// The arguments follow the conversions one for one, eight strings and then two integers, so
// neither can change without the other.
void WritePanZoomText(LStringA* out, const char* const numbers[8], int32_t width, int32_t height) {
  out->Clear();
  AppendFormatStringA(out, "%s %s %s %s %s %s %s %s %i %i",
                      FormatArgs(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6],
                                 numbers[7], width, height)
                          .data());
  out->Terminate();
}
