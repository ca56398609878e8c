// The texts of the format panel's lists (file formats, resolutions, frame
// rates and their content entries) and the readers that take a size or a
// rate back out of an entry's text: what the user sees is what the panel
// parses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/settings/OutputType.h"

// The output type of a file-format entry (compared exactly); -1 for none.
LOutputType OutputTypeOfExtension(const std::u16string& extension);
// The lossless extensions (".avi", ".mkv", ".mov", ".mp4"), compared
// without case.
bool IsLosslessExtension(const std::u16string& extension);

enum class LResolutionList { kDefault, kRealMedia, kPortable, k360, kH263 };
enum class LFrameRateList { kDefault, kConstantOnly, kPortable };

// The entries of a list, "Custom" last where the list has one.
std::vector<std::u16string> FileFormatEntries(bool windowsMedia);
std::vector<std::u16string> ResolutionEntries(LResolutionList list);
std::vector<std::u16string> FrameRateEntries(LFrameRateList list);

// Reads text against a scanf-like pattern of literal text, blanks (any run
// of white space), "%d" (a 32-bit integer; a number out of range fails) and
// "%lf" (a finite real); the count of numbers read before the first
// mismatch. Nothing is read past the end of the text.
int32_t ScanEntryText(const std::u16string& text, const char16_t* pattern, double* numbers, int32_t capacity);
// The number from the first digit of the text onwards; 0 without one.
double NumberFromFirstDigit(const std::u16string& text);

// The size of a resolution entry ("%d x %d" and the five content forms);
// false when none reads two numbers.
bool ReadResolutionText(const std::u16string& text, int32_t* width, int32_t* height);
// How a frame-rate entry reads.
enum class LRateKind { kNone, kPlain, kConstant, kVariable };
// The rate and its kind ("%lffps", "Constant %lf", "Auto Match Content
// (%lffps)", "Variable Frame Rate (Max %lffps)", "Variable (Smart Max
// %lffps)"); kNone when none reads.
LRateKind ReadFrameRateText(const std::u16string& text, double* rate);

// rate x 1.5 rounded up to a whole number, at most 60.
double SmartMaxFrameRate(double rate);

// printf-style helpers for the entry texts.
std::u16string SizeEntry(const char* format, int32_t width, int32_t height);
std::u16string RateEntry(const char* format, double rate);
std::u16string Widen(const std::string& narrow);
