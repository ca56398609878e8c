// The inline markup of SubRip cue text: <b>, <i>, <u> and
// <font color='#RRGGBB'> (closing tags alike) set the whole cue's style;
// unknown tags stay in the text; an unclosed "<" cuts the text.
#pragma once

#include <string>
#include <string_view>

class LSubtitleClip;
class LSubtitleTrack;
struct LTextStyle;

// Candidate tags longer than this are not looked at, so a cue of many "<"
// and ">" costs time in proportion to its length.
inline constexpr size_t kMaxSubtitleTagChars = 256;

// The text without its recognised tags; the tags change the style.
std::u16string ApplySubtitleMarkup(std::u16string_view text, LTextStyle* style);
// The colour of a font tag's text (spaces removed): the six characters after
// its "#" up to the next apostrophe; false (colour unchanged) for any other
// length.
bool ReadFontTagColour(std::u16string_view tag, int32_t* colour);
// Applies the markup to the template's style, sets its text and puts a copy
// of it at the front of the track. False when the copy cannot be made.
bool AddMarkedUpCue(LSubtitleTrack* track, LSubtitleClip* cueTemplate, std::u16string_view text);
