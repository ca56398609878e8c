// The format panel's estimate of the output size (from the chosen bit
// rates, or from the picture size where a format has none) and the
// free-space line and check of the destination.
#pragma once

#include <cstdint>
#include <string>

struct LExportSettings;

uint32_t EstimateAviKbps(const LExportSettings& settings);
uint32_t EstimateQualityKbps(const LExportSettings& settings);
// Megabytes of an export of durationMs at that size and rate (64-bit
// arithmetic throughout: a long export never wraps).
double EstimateExportSizeMB(const LExportSettings& settings, int32_t width, int32_t height, double frameRate,
                            int64_t durationMs);

// "36.62MB", or "1.46GB" above 1024 MB.
std::u16string SizeEstimateText(double megabytes);
// The drive text as shown: one character becomes "device"; cut at 259.
std::u16string FreeSpaceDrive(const std::u16string& drive);
// "%dMB free on %s" up to 1024 MB, else "%.1fGB free on %s"; "???" for the
// amount when it is unknown (-1).
std::u16string FreeSpaceText(uint32_t freeMB, const std::u16string& shownDrive);
// The free space is short of three times the estimate: the user is asked.
bool DiskSpaceLooksShort(uint32_t freeMB, double estimateMB);
