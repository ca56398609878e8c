/*
 * Opens a local file with libavformat as a "file:" URL and returns the context once its stream
 * information is read, or null with nothing left to free. The caller owns the result and hands it
 * back through CloseFfmpegLocalInput.
 */
#include "media/ffmpeg/FfmpegLocalInput.h"

#include <cstring>

#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegMediaReader.h"
#include "platform/NativePath.h"

AVFormatContext* OpenFfmpegLocalInput(const char16_t* path) {
  if (!path || !path[0] || !IsFfmpegCandidateFile(path) || !EnsureFfmpegLoaded()) return nullptr;
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api->usable || !api->openInput || !api->findStreamInfo || !api->dictSet || !api->dictFree) return nullptr;
  LNativePath native(path);
  if (!native.ok()) return nullptr;
  // Nothing but the file itself: no other protocol, no references followed.
  char url[kNativePathMax + 8] = "file:";
  // The prefix takes 5 characters and the terminator 1, so a path of kNativePathMax still fits
  // with 2 to spare.
  std::strncat(url, native.c_str(), kNativePathMax);
  AVDictionary* options = nullptr;
  api->dictSet(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* format = nullptr;
  int opened = api->openInput(&format, url, nullptr, &options);
  api->dictFree(&options);
  // A failed open has already freed the context, so only the later failure closes it.
  if (opened < 0) return nullptr;
  if (api->findStreamInfo(format, nullptr) < 0) {
    api->closeInput(&format);
    return nullptr;
  }
  return format;
}

void CloseFfmpegLocalInput(AVFormatContext** format) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (format && *format && api && api->closeInput) api->closeInput(format);
}
