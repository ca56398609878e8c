// Whole lists of subtitle cues (linked through LClip::next): assignment by
// deep copy and the order by start.
#pragma once

class LSubtitleClip;

// Destroys the target's cues, then appends a copy of each source cue in
// order (clip part, style, margins and offset; the copy builds its own
// export line). A cue that cannot be allocated is counted, reported and
// left out. Copying a list onto itself changes nothing.
void CopySubtitleList(LSubtitleClip*& target, const LSubtitleClip* source);

// Orders the cues by their offset with the C run time's quick sort (equal
// offsets in no guaranteed order); false, and no change, for fewer than two.
bool SortSubtitleList(LSubtitleClip*& list);
