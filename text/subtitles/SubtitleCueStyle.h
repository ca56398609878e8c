// The style a new cue of a subtitle file load starts from: that of section
// "SubtitleSettings" as a new cue reads it, read once per load.
#pragma once

#include "project/subtitles/TextStyle.h"

LTextStyle ReadNewCueStyle();
