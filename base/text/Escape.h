// Escaping text for a larger format: percent-encoded UTF-8 (parameter-string
// values and URLs), HTML with line breaks turned into <br> and <p>, and the
// inside of a JSON string. Each for wide or narrow text, into a fixed target
// (cut at its capacity) or appended to a growing string (no NUL written).
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// The source is NUL-terminated; a length of 0 or more also stops it there
// (for texts that are not terminated).
void UrlEncodeW(LFixedStringW* target, const char16_t* text, int64_t length = -1);
void UrlEncodeAppendW(LStringW* target, const char16_t* text, int64_t length = -1);
void UrlEncodeA(LFixedStringA* target, const char* text, int64_t length = -1);
void UrlEncodeAppendA(LStringA* target, const char* text, int64_t length = -1);

void HtmlEscapeW(LFixedStringW* target, const char16_t* text, int64_t length = -1);
void HtmlEscapeAppendW(LStringW* target, const char16_t* text, int64_t length = -1);
void HtmlEscapeA(LFixedStringA* target, const char* text, int64_t length = -1);
void HtmlEscapeAppendA(LStringA* target, const char* text, int64_t length = -1);

void JsonEscapeW(LFixedStringW* target, const char16_t* text, int64_t length = -1);
void JsonEscapeAppendW(LStringW* target, const char16_t* text, int64_t length = -1);
void JsonEscapeA(LFixedStringA* target, const char* text, int64_t length = -1);
void JsonEscapeAppendA(LStringA* target, const char* text, int64_t length = -1);

// OAuth 1.0 percent-encoding (RFC 5849, 3.6) of NUL-terminated UTF-8 text,
// appended byte by byte: letters, digits and "-._~" unchanged, every other
// byte as "%" and two upper-case hex digits. A byte that finds no room is
// dropped. The target is terminated.
void OAuthPercentEncodeAppend(LStringA* target, const char* text);
