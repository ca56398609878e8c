// SubRip (".srt") files: cues read into a subtitle track with their markup
// applied to each cue's style, and a track written sorted by start with its
// colour and bold, italic and underline as tags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/File.h"

class LSubtitleTrack;
struct LTextStyle;

// New cues go to the front of the track; *count (when given) is the number
// added. False when the file cannot be read as text.
bool ReadSrtFile(LSubtitleTrack* track, const char16_t* path, int32_t* count);
// The same over decoded text, each cue starting from the base style.
int32_t ReadSrtText(LSubtitleTrack* track, std::u16string_view text, const LTextStyle& base);
// The whole file as text; false when the cue list cannot be had.
bool BuildSrtText(const LSubtitleTrack& track, std::u16string* text);
// Writes the file as UTF-8 without a byte-order mark; true when every byte
// was written. The caller opens and closes the file.
bool WriteSrtFile(const LSubtitleTrack& track, LFileHandle file);
