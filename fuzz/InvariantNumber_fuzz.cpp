// Feeds arbitrary text to the locale-independent number reader; in the C
// locale its answer must be the C library's, bit for bit.
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text/InvariantNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::string text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  bool read = ParseDoubleInvariant(text.c_str(), &value);
  char* end = nullptr;
  double expected = strtod_l(text.c_str(), &end, c);
  if (read != (end != text.c_str())) __builtin_trap();
  if (read && expected == expected && std::memcmp(&value, &expected, sizeof value) != 0) __builtin_trap();
  return 0;
}
