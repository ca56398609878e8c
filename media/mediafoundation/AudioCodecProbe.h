// What a file's first audio stream really holds, asked of the platform's
// source reader, and whether the file's extension fits it: the MPEG audio
// opener uses it to recognise MPEG layer 1 and 2 data behind an ".mp3" name.
#pragma once

#include "base/text/Strings.h"

// *list is emptied, then set to the extensions of the stream's codec (".mp3";
// ".aac, .m4a"; ".wma"; ".wav"; ".mp1, .mp2") whatever the answer; true when
// the file's extension is one of them. No reader, no audio stream or another
// codec: false and an empty list.
bool ProbeAudioCodecExtension(const char16_t* path, LStringW* list);
