// The starting format and box style of a new text clip: what the user last
// chose in the text clip editor, remembered in settings section
// "TextClipSettings".
#pragma once

class LTextClip;

// Gives the clip's document its first font, size, colour and style runs and
// its look the remembered background, outline, shadow, alignment, scrolling
// and wrap. A "TextFace" that is present but empty is written back "Arial".
void ApplyNewTextClipSettings(LTextClip* clip);
