// The message shown when a video writer could not be made, by the null kind
// the writer came back with.
#pragma once

#include <cstdint>

// Writes the text into out, which holds at least 260 characters (the text is
// cut to 259).
void GetWriterErrorText(uint8_t nullKind, char16_t* out);
