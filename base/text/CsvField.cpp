/*
 * Writes one quoted field straight onto the caller's line, so repeated calls build a record; a
 * null text gives an empty pair of quotes.
 */
#include "base/text/CsvField.h"

void AppendCsvField(LStringW* line, const char16_t* text) {
  if (!line->IsEmpty()) line->AppendChar(u',');
  line->AppendChar(u'"');
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (*p == u'"') {
      line->AppendChar(u'"');
      line->AppendChar(u'"');
    } else {
      line->AppendChar(*p < 32 ? u' ' : *p);
    }
  }
  line->AppendChar(u'"');
  line->Terminate();
}
