#include "media/sources/MatroskaSources.h"

#include <new>

#include "base/CheckedAlloc.h"
#include "media/decoders/Dav1dDecoder.h"
#include "media/ffmpeg/FfmpegAudioDecoder.h"
#include "media/ffmpeg/FfmpegVideoDecoder.h"
#include "media/matroska/MatroskaReader.h"
#include "media/mediafoundation/MfVideoDecoder.h"
#include "media/sources/DecodedAudioSource.h"
#include "media/sources/DecodedVideoSource.h"

namespace {

// The decoder for the reader's video codec and its pixel format; null when
// none takes the stream.
LVideoDecoder* CreateVideoDecoder(LMatroskaReader& reader, int32_t* format) {
  int32_t codec = reader.GetVideoCodec();
  int32_t w = 0, h = 0, n = 0, d = 0;
  reader.GetPictureSize(&w, &h, &n, &d);
  const uint8_t* data = reader.GetCodecPrivateData();
  uint64_t size = reader.GetCodecPrivateDataSize();
  if (codec == kVideoCodecAv1) {
    auto* av1 = new (std::nothrow) LDav1dDecoder(data, size);
    if (!av1) ReportAllocationFailure();
    *format = av1 ? av1->OutputPixelFormat() : -1;
    return av1;
  }
  if (MapVideoCodecToFfmpeg(codec) != 0) {
    auto* ffmpeg = new (std::nothrow) LFfmpegVideoDecoder(MapVideoCodecToFfmpeg(codec), w, h, data, size, -1);
    if (ffmpeg && !ffmpeg->IsFailed()) {
      *format = ffmpeg->OutputPixelFormat();
      return ffmpeg;
    }
    delete ffmpeg;
  }
  if (codec == kVideoCodecUnknown) return nullptr;
  auto* role = new (std::nothrow) LMfVideoDecoder(codec, w, h, 77, 50, data, size, true);
  if (role && !role->IsFailed()) {
    *format = role->OutputPixelFormat();
    return role;
  }
  delete role;
  return nullptr;
}

}  // namespace

LFrameSource* OpenMatroskaVideoSource(const char16_t* path) {
  auto* reader = new (std::nothrow) LMatroskaReader(path, true);
  if (!reader || reader->IsFailed()) {
    delete reader;
    return nullptr;
  }
  int32_t format = -1;
  LVideoDecoder* decoder = CreateVideoDecoder(*reader, &format);
  if (!decoder) {
    delete reader;
    return nullptr;
  }
  auto* source = new (std::nothrow) LDecodedVideoSource(reader, decoder, format);
  if (!source) {
    ReportAllocationFailure();
    delete decoder;
    delete reader;
  }
  return source;
}

LAudioSource* OpenMatroskaAudioSource(const char16_t* path) {
  auto* reader = new (std::nothrow) LMatroskaReader(path, false);
  if (!reader || reader->IsFailed()) {
    delete reader;
    return nullptr;
  }
  int32_t codec = reader->GetAudioCodec();
  LAudioDecoder* decoder = nullptr;
  if (MapAudioCodecToFfmpeg(codec) != 0) {
    auto* ffmpeg = new (std::nothrow) LFfmpegAudioDecoder(MapAudioCodecToFfmpeg(codec), reader->GetSampleRate(),
                                                          reader->GetChannels(), reader->GetAudioCodecData(),
                                                          reader->GetAudioCodecDataSize());
    if (ffmpeg && !ffmpeg->IsFailed()) {
      decoder = ffmpeg;
    } else {
      delete ffmpeg;
    }
  }
  if (!decoder) {
    delete reader;
    return nullptr;
  }
  auto* source = new (std::nothrow) LDecodedAudioSource(reader, decoder);
  if (!source) {
    ReportAllocationFailure();
    delete decoder;
    delete reader;
  }
  return source;
}
