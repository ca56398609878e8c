// The text requests several elements answer alike: a short text replaced
// only when it differs, the four text format fields by request code, and
// the font record read and written whole.
#pragma once

#include <cstdint>

#include "ui/element/ElementRecords.h"
#include "ui/draw/DrawContext.h"

// Copies at most 259 characters of text (null: empty) into the
// 260-character target; true when that changed it.
bool ReplaceShortText(char16_t* target, const char16_t* text);
// The field of 0x0E000403 (horizontal), 0x0E000404 (vertical), 0x0E00040A
// (wrap) or 0x0E00040B (trimming); null for other codes.
int32_t* TextFormatField(LTextFormat& format, uint32_t code);
// Stores the request's 1-byte flag; true when that changed the field.
bool TakeRequestFlag(const LElementRequest& request, bool* field);
// Get (0x10000402) or set (0x12000401, pixel sizes only) of the font
// record; a request of another size gets status 4.
int32_t AnswerFontRequest(LElementRequest& request, LFontSpec& font);
