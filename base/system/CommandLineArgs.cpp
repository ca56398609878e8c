#include "base/system/CommandLineArgs.h"

#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"

namespace {

// Written by the entry before any other thread starts; read-only afterwards
// except for DropFirstArgument, which the entry also calls. The pointer array
// and the texts share one block, so dropping an argument loses nothing.
int32_t g_count = 0;
char16_t** g_arguments = nullptr;

}  // namespace

bool SetProcessArguments(int32_t count, const char16_t* const* arguments) {
  CheckedFree(g_arguments);
  g_count = 0;
  g_arguments = nullptr;
  if (count <= 0 || !arguments) return true;
  uint64_t slots = static_cast<uint64_t>(count) + 1, units = 0;
  for (int32_t i = 0; i < count; ++i) units += StrLenW(arguments[i] ? arguments[i] : u"") + 1;
  auto** array = static_cast<char16_t**>(CheckedMalloc(sizeof(char16_t*) * slots + sizeof(char16_t) * units));
  if (!array) return false;
  auto* text = reinterpret_cast<char16_t*>(array + slots);
  for (int32_t i = 0; i < count; ++i) {
    const char16_t* source = arguments[i] ? arguments[i] : u"";
    array[i] = text;
    do {
      *text++ = *source;
    } while (*source++);
  }
  array[count] = nullptr;
  g_arguments = array;
  g_count = count;
  return true;
}

int32_t GetArgumentCount() { return g_count; }

const char16_t* GetArgument(int32_t index) {
  return index >= 0 && index < g_count ? g_arguments[index] : nullptr;
}

void DropFirstArgument() {
  if (g_count < 2) return;
  for (int32_t i = 1; i < g_count; ++i) g_arguments[i] = g_arguments[i + 1];
  --g_count;
}
