// Reads the lines of a project text for the readers: the header reader (a
// line ends at CR, LF or NUL and one line break of any form follows) and the
// clip-line reader (a line ends at LF or NUL; a CR inside it stays, one
// right before the LF does not), and the
// count lines "name=%u". Reading never passes the end of the text: there
// every further line is empty and AtEnd tells the sections to stop.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LProjectLineReader {
 public:
  // The text need not be NUL-terminated; a NUL inside it ends it.
  LProjectLineReader(const char* text, uint64_t length);

  // The next line, by the header rule / the clip-line rule; empty at the end.
  const LStringA& ReadLine();
  const LStringA& ReadClipLine();
  // The next line; when it names "securitybookmarks=", that many lines are
  // skipped with it and the line after them is read (nothing in the system
  // reads security bookmarks).
  const LStringA& ReadLinePastSecurityBookmarks();
  // Skips lines by the header rule; stops at the end of the text.
  void SkipLines(uint64_t count);
  // The line last read.
  const LStringA& Line() const { return line_; }
  bool AtEnd() const { return position_ >= length_; }
  uint64_t Position() const { return position_; }
  // Goes back to a position Position() gave (to read a line again).
  void Rewind(uint64_t position) { position_ = position < length_ ? position : length_; }

 private:
  void Take(uint64_t end);

  const char* text_;
  uint64_t length_;
  uint64_t position_ = 0;
  LStringA line_;
};

// 3 when the text starts with the UTF-8 byte-order mark an editor may put
// before the version line, else 0.
uint64_t ByteOrderMarkLength(const char* text, uint64_t length);

// "name=%u" at the start of the line: the decimal count after the prefix,
// saturating at 4294967295; 0 when the line does not begin so.
uint32_t ParseCountLine(const char* line, const char* prefix);
// The same with a 64-bit value (saturating at INT64_MAX).
int64_t ParseCount64Line(const char* line, const char* prefix);
// "clips=%u&relativepaths=%i": the count (0 when the line does not match)
// and whether the second value is not 0.
void ParseClipsLine(const char* line, uint32_t* count, bool* relativePaths);
// The unsigned decimal after "key" anywhere in the line (its first
// occurrence), saturating; 0 when absent.
int64_t FindNumberAfter(const char* line, const char* key);
// Reads an unsigned decimal at text (leading blanks skipped) saturating at
// max; false, *value 0, when no digit follows.
bool ParseSaturatedDecimal(const char* text, uint64_t max, uint64_t* value, const char** end);
// The highest value of an "h" key (at a line start or after "&") anywhere
// in the text, saturating at max: objects a reader makes itself take handles
// above it, so that they never meet the file's.
int64_t HighestRecordHandle(const char* text, uint64_t length, int64_t max);
