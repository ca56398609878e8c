/*
 * Walks a line with a cursor that rests, between calls, on the next field's first non-blank
 * character or on the NUL. afterComma_ keeps what the cursor cannot show: whether a comma ended
 * the previous field.
 */
#include "base/text/CsvReader.h"

LCsvReader::LCsvReader(const char16_t* line) : cursor_(line ? line : u"") { SkipBlanks(); }

void LCsvReader::SkipBlanks() {
  while (*cursor_ >= 1 && *cursor_ <= 0x20) ++cursor_;
}

bool LCsvReader::NextField() {
  if (field.capacity < static_cast<uint64_t>(kMaxPath)) field.Reserve(kMaxPath);
  field.Clear();
  if (!*cursor_) {
    atEnd = true;
    // For "a," the second call finds nothing left but the flag set and answers true with an empty
    // field; clearing the flag makes the third answer false.
    bool lastEmptyField = afterComma_;
    afterComma_ = false;
    return lastEmptyField;
  }
  const char16_t* p = cursor_;
  if (*p == u'"') {
    ++p;
    for (;;) {
      const char16_t* run = p;
      while (*p && *p != u'"') ++p;
      field.AppendN(run, static_cast<uint64_t>(p - run));
      if (p[0] == u'"' && p[1] == u'"') {
        field.AppendChar(u'"');
        p += 2;
        continue;
      }
      break;
    }
    while (*p && *p != u',') ++p;
  } else {
    const char16_t* run = p;
    while (*p && *p != u',') ++p;
    const char16_t* end = p;
    while (end > run && end[-1] <= 0x20) --end;
    field.AppendN(run, static_cast<uint64_t>(end - run));
  }
  field.Terminate();
  afterComma_ = *p == u',';
  if (afterComma_) ++p;
  cursor_ = p;
  SkipBlanks();
  return true;
}
