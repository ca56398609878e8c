// The one-time log of the machine's specifications for the usage
// statistics: one of three facts ("cpuinfo", "resolution", "memory"),
// chosen at random, in section "UsageStatsChoice", once per user.
#pragma once

#include <cstdint>

struct LSystemSpecs {
  int32_t screenWidth = 0;  // the virtual screen spanning every monitor
  int32_t screenHeight = 0;
  uint64_t physicalMiB = 0;
  uint32_t processorCount = 0;
  uint32_t counterMHz = 0;  // the high-resolution counter's frequency / 1,000,000
  char16_t processorName[260] = {};
};

// The two-letter class of a processor name ("i7", "AT", "c4", ... "uk"),
// into code[3].
void ClassifyProcessorName(const char16_t* name, char16_t code[3]);
// The three facts as they are stored.
uint32_t MakeCpuInfoFact(const char16_t code[3], uint32_t counterMHz, uint32_t processorCount);
uint32_t MakeResolutionFact(int32_t width, int32_t height);
uint32_t MakeMemoryFact(uint64_t physicalMiB);

// Unless "LoggedSystemSpecs" of "UsageStatsExtra" is set (it is set first):
// gathers the specifications and writes one fact, drawn with the thread's
// random generator. The main window calls it once when it is created.
void LogSystemSpecsOnce();

// Where the specifications come from (the machine by default; tests
// inject theirs). Null restores the machine.
using LSystemSpecsSource = void (*)(LSystemSpecs* specs);
void SetSystemSpecsSourceForTesting(LSystemSpecsSource source);
