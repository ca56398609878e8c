/*
 * Formats and parses numbers under one shared C locale: formatting swaps the calling thread's
 * locale around the call, parsing hands the locale over as an argument.
 */
#include "platform/CFormat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale() {
  // Created once and kept for the run; newlocale is thread-safe.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

int PlatformFormatC(char* buffer, size_t n, const char* format, ...) {
  locale_t previous = uselocale(CLocale());
  va_list args;
  va_start(args, format);
  int result = std::vsnprintf(buffer, n, format, args);
  va_end(args);
  // The swap affects this thread alone, which must get its own locale back.
  uselocale(previous);
  return result;
}

double PlatformParseDoubleC(const char* text, char** end) {
  return strtod_l(text, end, CLocale());
}
