// Making a clip of a type id with its kind's defaults, for readers of
// clip records (titles are made by CreateTitleClip, which needs the title
// type as well).
#pragma once

#include <cstdint>

class LClip;

// Blank, image, video, text, audio, sequence, placeholders, image sequence
// and joined video; null for other types or when memory runs out.
LClip* CreateClipOfType(int32_t type);
