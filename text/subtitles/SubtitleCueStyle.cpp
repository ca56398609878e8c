/*
 * Takes the style of a default-constructed cue as the starting style.
 */
#include "text/subtitles/SubtitleCueStyle.h"

#include "project/subtitles/SubtitleClip.h"

LTextStyle ReadNewCueStyle() {
  LSubtitleClip fresh;
  return fresh.style;
}
