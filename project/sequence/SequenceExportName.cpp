/*
 * Tests whether a sequence name still follows the default pattern and, from that and the number of
 * sequences, writes one of three forms into the caller's buffer.
 */
#include "project/sequence/SequenceExportName.h"

#include "base/text/Format.h"
#include "base/text/Strings.h"

namespace {

// Whether the name reads as "Sequence %i": the word, optional blanks and an
// integer (its sign included); anything may follow.
bool IsDefaultSequenceName(const char16_t* name) {
  static constexpr char16_t kWord[] = u"Sequence";
  // The array's size includes the closing NUL, so one is taken off, leaving 8.
  const uint64_t wordLength = sizeof kWord / sizeof kWord[0] - 1;
  if (StrCompareNW(name, kWord, wordLength) != 0) return false;
  // Stays inside the string, as a name shorter than the word has already failed the comparison.
  const char16_t* s = name + wordLength;
  while (*s == ' ' || (*s >= 9 && *s <= 13)) ++s;
  if (*s == '+' || *s == '-') ++s;
  // One digit is enough: "Sequence2 final" and "Sequence -3" pass, "Sequence A" does not.
  return *s >= '0' && *s <= '9';
}

}  // namespace

void ComposeSequenceExportName(const char16_t* projectName, const char16_t* sequenceName, int64_t sequenceCount,
                               char16_t* out) {
  if (!projectName) projectName = u"";
  if (!sequenceName) sequenceName = u"";
  LFixedStringW target(out, kMaxPath);
  // The count matters only for default names, and any count other than 1 gives the combined form.
  if (!IsDefaultSequenceName(sequenceName))
    FormatString(&target, u"%s", FormatArgs(sequenceName).data());
  else if (sequenceCount == 1)
    FormatString(&target, u"%s", FormatArgs(projectName).data());
  else
    FormatString(&target, u"%s (%s)", FormatArgs(projectName, sequenceName).data());
  target.Terminate();
}
