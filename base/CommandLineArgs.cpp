/*
 * Reads the command line once into a list that stays allocated, so the pointers handed out remain
 * valid.
 */
#include "base/CommandLineArgs.h"

#include <mutex>
#include <new>

#include "base/CheckedAlloc.h"
#include "base/Strings.h"
#include "platform/SelfProcess.h"

namespace {

std::once_flag g_once;
LStrList* g_arguments = nullptr;

void ReadArguments() {
  // More than the kernel lets a program start with.
  constexpr size_t kLimit = 4u << 20;
  char* text = static_cast<char*>(CheckedMalloc(kLimit));
  if (!text) return;
  size_t length = 0;
  auto* list = new (std::nothrow) LStrList;
  if (list && list->items && PlatformGetCommandLine(text, kLimit, &length)) {
    for (size_t at = 0; at < length;) {
      size_t end = at;
      while (end < length && text[end]) ++end;
      LStringW argument;
      argument.SetUtf8(text + at);  // each argument ends in its NUL
      if (!list->Add(argument.c_str())) break;
      // Steps over the NUL. Two NULs in a row give an empty argument, which is kept in its place.
      at = end + 1;
    }
  }
  CheckedFree(text);
  // call_once does not repeat this, so a failed read is final.
  g_arguments = list;
}

}  // namespace

int32_t GetArgumentCount() {
  std::call_once(g_once, ReadArguments);
  return g_arguments ? static_cast<int32_t>(g_arguments->count) : 0;
}

const char16_t* GetArgument(int32_t i) {
  // The count call also triggers the read; past this line g_arguments cannot be null.
  if (i < 0 || i >= GetArgumentCount()) return nullptr;
  return g_arguments->items[i];
}
