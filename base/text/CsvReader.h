// Reading the fields of one comma-separated line of wide text.
#pragma once

#include "base/text/Strings.h"

class LCsvReader {
 public:
  // The line must outlive the reader. Blanks before the first field are
  // skipped as before every other one.
  explicit LCsvReader(const char16_t* line);

  // Reads the next field into `field`. A field in double quotes runs to the
  // closing quote (a doubled quote inside stands for one) and whatever
  // follows up to the next comma is skipped; a plain field runs to the next
  // comma and loses its trailing characters up to U+0020. Characters up to
  // U+0020 before the next field are skipped. When the rest is empty, `atEnd`
  // is set and the field is empty; the answer is false then, unless a comma
  // ended the line (its empty last field is still a field).
  bool NextField();

  LStringW field;
  bool atEnd = false;

 private:
  void SkipBlanks();
  const char16_t* cursor_;
  bool afterComma_ = false;
};
