/*
 * Maps stored codec numbers to FFmpeg codec names and back by scanning one constant table from its
 * top. Both directions share that table, so a new codec needs one row, and its number and name
 * must both be unique or the later row cannot be reached in that direction.
 */
#include "export/settings/CodecNames.h"

#include <cstring>

#include "export/settings/OutputType.h"

namespace {

struct LCodecName {
  int32_t id;
  const char* name;
};

// Frozen: stored settings keep these numbers whatever FFmpeg renumbers.
constexpr LCodecName kCodecNames[] = {
    {kCodecMpeg1, "mpeg1video"},     {kCodecMpeg2, "mpeg2video"},   {kCodecH263, "h263"},
    {kCodecRealVideo2, "rv20"},      {kCodecMpeg4, "mpeg4"},        {kCodecWmv2, "wmv2"},
    {kCodecFlv1, "flv1"},            {kCodecDv, "dvvideo"},         {kCodecHuffYuv, "huffyuv"},
    {kCodecH264, "h264"},            {kCodecTheora, "theora"},      {kCodecWmv3, "wmv3"},
    {kCodecGif, "gif"},              {kCodecAmv, "amv"},            {kCodecVp8, "vp8"},
    {kCodecMss2, "mss2"},            {kCodecVp9, "vp9"},            {kCodecHevc, "hevc"},
    {kCodecPcmS16le, "pcm_s16le"},   {kCodecBluRayLpcm, "pcm_bluray"}, {kCodecAdpcmImaAmv, "adpcm_ima_amv"},
    {kCodecAmrNb, "amr_nb"},         {kCodecMp2, "mp2"},            {kCodecMp3, "mp3"},
    {kCodecAac, "aac"},              {kCodecAc3, "ac3"},            {kCodecVorbis, "vorbis"},
    {kCodecWmaV2, "wmav2"},          {kCodecWmaVoice, "wmavoice"},  {kCodecWmaPro, "wmapro"},
};

}  // namespace

const char* CodecNameOfId(int32_t codecId) {
  for (const LCodecName& c : kCodecNames)
    if (c.id == codecId) return c.name;
  return nullptr;
}

int32_t CodecIdOfName(const char* name) {
  // strcmp may not be given null, so a null name is answered here. The comparison minds case:
  // "H264" finds nothing and gives 0.
  if (!name) return 0;
  for (const LCodecName& c : kCodecNames)
    if (std::strcmp(c.name, name) == 0) return c.id;
  return 0;
}
