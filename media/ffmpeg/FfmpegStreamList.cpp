/*
 * Opens the file just to examine its streams, appends them to the caller's two lists and closes it
 * again. The lists are emptied only after the file has opened, so a failed open leaves them alone.
 * FFmpeg names its best audio stream by index in the file, which the loop turns into a position
 * among the audio streams.
 */
#include "media/ffmpeg/FfmpegStreamList.h"

#include <cstring>

#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegLocalInput.h"

namespace {

// The twenty languages whose two ISO 639-2 forms differ.
const char* const kTerminologicalToBibliographic[][2] = {
    {"sqi", "alb"}, {"hye", "arm"}, {"eus", "baq"}, {"mya", "bur"}, {"zho", "chi"}, {"ces", "cze"}, {"nld", "dut"},
    {"fra", "fre"}, {"kat", "geo"}, {"deu", "ger"}, {"ell", "gre"}, {"isl", "ice"}, {"mkd", "mac"}, {"mri", "mao"},
    {"msa", "may"}, {"fas", "per"}, {"ron", "rum"}, {"slk", "slo"}, {"bod", "tib"}, {"cym", "wel"}};

}  // namespace

// The match is exact and case-sensitive. An unmatched code is returned as the same pointer, so it
// lives only as long as the caller's string.
const char* BibliographicLanguageCode(const char* code) {
  if (!code) return "";
  for (const auto& pair : kTerminologicalToBibliographic)
    if (std::strcmp(code, pair[0]) == 0) return pair[1];
  return code;
}

bool ListFfmpegStreams(const char16_t* path, LVideoStreamInfo*& video, LAudioStreamInfo*& audio,
                       int32_t* audioChoice) {
  AVFormatContext* format = OpenFfmpegLocalInput(path);
  if (!format) return false;
  const LFfmpegApi* api = GetFfmpegApi();
  FreeStreamInfoList(video);
  FreeStreamInfoList(audio);
  int bestVideo = api->findBestStream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int bestAudio = api->findBestStream(format, AVMEDIA_TYPE_AUDIO, -1, bestVideo, nullptr, 0);
  if (bestAudio < 0) {
    if (audioChoice) *audioChoice = -1;
    CloseFfmpegLocalInput(&format);
    return false;
  }
  // With video at 0, audio at 1, subtitles at 2 and audio at 3, a best index of 3 becomes position
  // 1.
  int32_t audioPosition = 0;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    AVCodecParameters* par = stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      // Zero-filled and written up to index 258 at most, so a terminator remains; the unsigned
      // cast below keeps bytes above 127 from becoming negative.
      char16_t language[260] = {};
      AVDictionaryEntry* entry = api->dictGet(stream->metadata, "language", nullptr, 0);
      if (entry && entry->value) {
        const char* code = BibliographicLanguageCode(entry->value);
        for (int k = 0; code[k] && k < 259; ++k) language[k] = static_cast<unsigned char>(code[k]);
      }
      AppendAudioStreamInfo(audio, static_cast<uint32_t>(par->ch_layout.nb_channels),
                            static_cast<uint32_t>(par->sample_rate), audioPosition, language);
      if (static_cast<int>(i) == bestAudio && audioChoice) *audioChoice = audioPosition;
      ++audioPosition;
    } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      AppendVideoStreamInfo(video, par->width, par->height);
    }
  }
  CloseFfmpegLocalInput(&format);
  return true;
}
