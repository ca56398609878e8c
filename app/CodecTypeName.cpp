/*
 * Maps a codec type number to a fixed name through a static table, with one fallback text for
 * numbers that have none.
 */
#include "app/CodecTypeName.h"

namespace {

// Indexed by type number; 0 and 23 have no name.
const char16_t* const kNames[] = {
    nullptr, u"H264",  u"DV25",  u"DV50", u"DVC",  u"DVH1", u"DVHD", u"DVSD",  u"DVSL", u"MJPEG",
    u"MP4V", u"M4S2",  u"MPEG2", u"MPG1", u"MSS1", u"MSS2", u"MVC1", u"WMV1",  u"WMV2", u"hMV3",
    u"h265", u"VP8",   u"VP9",   nullptr, u"H263", u"APNG", u"ProRes",
};

}  // namespace

const char16_t* CodecTypeName(int32_t type) {
  // The range test comes first, so the table is indexed only from 0 to 26.
  if (type < 0 || type >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0]) || !kNames[type]) return u"UNKN";
  return kNames[type];
}
