// Usage counters: how often something happened (an import of a file type,
// an export, a command, a feature), kept as decimal text in section
// "UsageStats" and sampled into the maker's usage queries.
#pragma once

#include <cstdint>

// Adds one to the decimal value name of the section (missing counts as 0);
// the other counters and the run counts of "Settings" go through it.
void BumpSettingCounter(const char16_t* section, const char16_t* name);

// Adds one to the counter "<prefix><number>" ("cmd801", "xt3"); a missing
// counter counts from 0, so a new one reads "1".
void BumpUsageCounterIndexed(const char16_t* prefix, int32_t number);
// Adds one to the counter "<prefix>.<subName>" ("mft.mp4", "xvc.H264").
void BumpUsageCounterPair(const char16_t* prefix, const char16_t* subName);

// Counters take no lock: two threads bumping one counter at the same moment
// may lose one increment, which the statistics can bear.
