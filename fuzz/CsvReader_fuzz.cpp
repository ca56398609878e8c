// Feeds arbitrary UTF-16 units to the comma-separated field reader and reads
// every field of the line.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/text/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string line(size / 2, u'\0');
  if (!line.empty()) std::memcpy(line.data(), data, line.size() * 2);
  LCsvReader reader(line.c_str());
  uint64_t fields = 0;
  while (reader.NextField()) {
    if (reader.field.length > line.size()) __builtin_trap();  // a field never outgrows its line
    if (++fields > line.size() + 1) __builtin_trap();         // every field takes a character
  }
  return 0;
}
