// Appending one formatted value to a record text, formatting into fixed
// buffers, and the small text and array helpers record writers share, so
// every writer produces the same text.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Each reserves at least 260 bytes, appends the format applied to the value
// and keeps the text terminated.
void AppendIntParam(LStringA* text, const char* format, int32_t value);
void AppendUIntParam(LStringA* text, const char* format, uint32_t value);
void AppendInt64Param(LStringA* text, const char* format, int64_t value);
void AppendByteParam(LStringA* text, const char* format, uint8_t value);
void AppendFloatParam(LStringA* text, const char* format, float value);
void AppendTextParam(LStringA* text, const char* format, const char* value);
void AppendTwoTextParams(LStringA* text, const char* format, const char* a, const char* b);
void AppendLiteralParam(LStringA* text, const char* literal);
void AppendFourIntParams(LStringA* text, const char* format, int32_t a, int32_t b, int32_t c, int32_t d);
void AppendHclawParam(LStringA* text, uint16_t value);       // "&hclaw=%i"
void AppendTimeFormatParam(LStringA* text, uint32_t value);  // "&timeformat=%u"

// Truncating, always terminated; nothing when n <= 0.
void FormatIntToBuffer(char* buffer, int32_t n, int32_t value);

// Every character up to 32 becomes a blank, then runs of blanks shrink to
// one (a single leading or trailing blank stays). In place.
void NormalizeSpaces(char16_t* text);

// Percent-encodes the wide text's UTF-8 form and appends at most maxBytes
// of it, cut before an escape or a UTF-8 sequence rather than inside one.
void AppendEncodedCut(LStringA* text, const char16_t* value, uint64_t maxBytes);
// Appends at most maxBytes of a UTF-8 text, never inside a sequence.
void AppendUtf8Cut(LStringA* text, const char* value, uint64_t maxBytes);
