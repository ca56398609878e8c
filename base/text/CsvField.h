// Quoted fields of comma-separated lines (exports of lists and reports).
#pragma once

#include "base/text/Strings.h"

// Appends one field: a comma first when the line is not empty, then the text
// in double quotes with every double quote doubled and every control
// character (1 to 31) replaced by a blank. The line stays terminated.
void AppendCsvField(LStringW* line, const char16_t* text);
