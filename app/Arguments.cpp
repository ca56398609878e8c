/*
 * Looks up options on the command line by exact comparison, starting at index 1 because argument 0
 * is the program path.
 */
#include "app/Arguments.h"

#include "base/system/CommandLineArgs.h"
#include "base/text/Strings.h"

bool HasArgument(const char16_t* name) {
  for (int32_t i = 1; i < GetArgumentCount(); ++i) {
    if (StrCompareW(GetArgument(i), name) == 0) return true;
  }
  return false;
}

void GetArgumentValue(const char16_t* name, char16_t* target) {
  // Stays empty when the option is not found.
  target[0] = 0;
  // An option in the last place has no value.
  for (int32_t i = 1; i < GetArgumentCount() - 1; ++i) {
    if (StrCompareW(GetArgument(i), name) == 0) {
      CopyMaxPathW(target, GetArgument(i + 1));
      return;
    }
  }
}
