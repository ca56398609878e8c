// libFuzzer target: any bytes, decoded as a subtitle file is, given to the
// SubRip, SubStation Alpha and WebVTT readers end in cues or nothing, never
// in a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "project/subtitles/SubtitleTrack.h"
#include "project/subtitles/TextStyle.h"
#include "text/subtitles/SrtFile.h"
#include "text/subtitles/SsaFile.h"
#include "text/subtitles/SubtitleText.h"
#include "text/subtitles/VttFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  DecodeSubtitleBytes(data, size, &text);
  LTextStyle base;
  int32_t count = 0;
  {
    LSubtitleTrack track;
    ReadSrtText(&track, text, base);
    std::u16string out;
    BuildSrtText(track, &out);
  }
  {
    LSubtitleTrack track;
    ReadSsaText(&track, text, base, &count);
    std::u16string head, events;
    BuildSsaText(track, &head, &events, 1920, 1080, u"", u"");
  }
  {
    LSubtitleTrack track;
    ReadVttText(&track, text, base, &count);
    std::u16string styles, cues;
    BuildVttText(track, &styles, &cues);
  }
  return 0;
}
