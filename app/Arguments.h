// Questions about the process's command-line arguments (the cache itself is
// base/system/CommandLineArgs.h): is a switch given, and what value follows an option.
#pragma once

// True when an argument after the program path equals name exactly (whole
// argument, letter case counts).
bool HasArgument(const char16_t* name);
// Into an array of 260: the argument after the first argument (from 1 on,
// not the last) that equals name, cut at 259 characters; empty when none.
void GetArgumentValue(const char16_t* name, char16_t* target);
