// The process's own command-line arguments, read once and kept: the count
// and each argument as wide text (argument 0, the program, included).
#pragma once

#include <cstdint>

// The number of arguments; 0 before the program's entry filled the cache.
int32_t GetArgumentCount();
// Argument i (0 is the program), or null when there is no such argument.
const char16_t* GetArgument(int32_t i);

// Fills the cache from the program's entry (the arguments already UTF-16).
// A later call replaces the whole cache (tests do); texts handed out before
// are then gone. False when memory ran out (the cache is then empty).
bool SetProcessArguments(int32_t count, const char16_t* const* arguments);
// Removes argument 1: the later ones move down one place and the count drops
// by one. Nothing when there is no argument 1.
void DropFirstArgument();
