// The source descriptions of clips in project files of versions below 7
// ("SolidBlack", "SolidRGB r g b", "ImageFile path", "SoundFile path"),
// which the older project reader turns into the current clip kinds.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// 0 "SolidBlack", 1 "SolidWhite", 2 "SolidRGB", 3 "ImageFile" (compared by
// their leading characters only); -1 anything else.
int32_t ParseLegacySourceKind(const char16_t* text);

// Rewrites the text in place and returns the clip kind it describes: 5 sound
// file (the path remains), 1 solid colour (three decimal numbers remain),
// 2 image file (the path remains), 3 unknown (the text stays).
int32_t NormalizeLegacySource(LStringW* text);
