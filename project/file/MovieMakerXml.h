// Reading a Movie Maker project's XML the way its files are meant: exact,
// case-sensitive names, defaults for missing attributes, and numbers read
// leniently (text that is not a number reads as 0).
#pragma once

#include <cstdint>

class LXmlElement;

// The attribute's text, or fallback when the element has no such attribute.
const char16_t* MovieMakerAttribute(const LXmlElement& element, const char16_t* name, const char16_t* fallback);
// A leading decimal integer (spaces, sign, digits), saturated to 32 bits; 0
// when the text does not begin with one.
int32_t MovieMakerInt(const char16_t* text);
// A leading decimal number; 0 when the text does not begin with one.
double MovieMakerReal(const char16_t* text);
// Seconds as milliseconds, truncated toward zero (1.2345 gives 1234).
int64_t MovieMakerMs(const char16_t* seconds);
// Whole seconds as milliseconds (7.9 gives 7000): image and title durations.
int64_t MovieMakerWholeSecondsMs(const char16_t* seconds);
// Exact comparison of two texts (null counts as empty).
bool MovieMakerEquals(const char16_t* a, const char16_t* b);
