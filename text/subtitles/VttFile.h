// WebVTT (".vtt") files: cues with their timing, their placement settings
// ("align", "position", "line"), bold, italic and underline tags and cue
// colours from STYLE blocks; a track is written sorted by start with one
// colour rule per cue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/File.h"

class LSubtitleTrack;
struct LTextStyle;

// New cues go to the front of the track; *count (when given) is the number
// added. False when the file cannot be read or does not begin "WEBVTT".
bool ReadVttFile(LSubtitleTrack* track, const char16_t* path, int32_t* count);
bool ReadVttText(LSubtitleTrack* track, std::u16string_view text, const LTextStyle& base, int32_t* count);
// The three parts of the file: head, style blocks and cues.
bool BuildVttText(const LSubtitleTrack& track, std::u16string* styles, std::u16string* cues);
// True when every part was written in full.
bool WriteVttFile(const LSubtitleTrack& track, LFileHandle file);
// A cue timing stamp: "h:m:s.f" or "m:s.f"; *used the characters read.
bool ParseVttStamp(std::u16string_view text, int64_t* ms, size_t* used);
