// The process's command-line arguments, split once and kept for the whole
// run: argument 0 is the program path, the rest as given.
#pragma once

#include <cstdint>

// Fills the cache from the program's entry (the arguments already UTF-16).
// A later call replaces the whole cache (tests do); texts handed out before
// are then gone. False when memory ran out (the cache is then empty).
bool SetProcessArguments(int32_t count, const char16_t* const* arguments);

// The number of arguments, argument 0 included; 0 before the entry filled
// the cache.
int32_t GetArgumentCount();
// Argument i, or null past the last one.
const char16_t* GetArgument(int32_t index);
// Removes argument 1: the later ones move down one place and the count drops
// by one. Nothing when there is no argument 1.
void DropFirstArgument();
