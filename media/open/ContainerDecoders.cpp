#include "media/open/ContainerDecoders.h"

#include "base/containers/CheckedAlloc.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/SilentProgressSink.h"
#include "media/decoders/Dav1dDecoder.h"
#include "media/decoders/PcmAudioDecoder.h"
#include "frame/PixelFormat.h"
#include "media/apng/ApngDecoder.h"
#include "media/prores/ProResDecoder.h"
#include "media/ffmpeg/FfmpegAudioDecoder.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegVideoDecoder.h"
#include "media/matroska/MatroskaReader.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfAudioDecoder.h"
#include "media/mediafoundation/MfSourceReader.h"
#include "media/mediafoundation/MfVideoDecoder.h"
#include "media/mp4/Mp4Reader.h"
#include "media/mpegps/ProgramStreamReader.h"

namespace {

// The profile and level callers pass when the stream's are not known.
constexpr int32_t kAnyProfile = 77;
constexpr int32_t kAnyLevel = 50;

// The decoder when it set up, else null (and the decoder destroyed).
template <class T>
T* Working(T* decoder) {
  if (decoder && decoder->IsFailed()) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

template <class T>
LVideoDecoder* WithFormat(T* decoder, int32_t* outputFormat) {
  if (decoder) *outputFormat = decoder->OutputPixelFormat();
  return decoder;
}

// libavcodec straight, only when the user asked for it and the FFmpeg
// component is (or can be made) present.
bool LibavcodecAllowed() {
  if (!ReadSettingBool(u"Conversions", u"UseLibavcodec", false)) return false;
  LSilentProgressSink quiet;
  char16_t path[260];
  return EnsureFfmpegComponent(&quiet, path);
}

// The platform role's decoder, then libavcodec's for the codecs that list
// asks it for.
LAudioDecoder* RoleThenFfmpeg(int32_t codec, int32_t rate, int32_t channels, int64_t bits, const uint8_t* data,
                              uint64_t size, bool ffmpegToo) {
  if (LAudioDecoder* role = Working(CheckedNew<LMfAudioDecoder>(codec, rate, channels, bits, data, size)))
    return role;
  if (!ffmpegToo) return nullptr;
  return Working(CheckedNew<LFfmpegAudioDecoder>(MapAudioCodecToFfmpeg(codec), rate, channels, data, size));
}

}  // namespace

LVideoDecoder* CreateContainerVideoDecoder(LContainerReader& reader, bool softwareDecoding, int32_t* outputFormat) {
  *outputFormat = -1;
  const int32_t codec = reader.GetVideoCodec();
  int32_t width = 0, height = 0, aspectNum = 0, aspectDen = 0;
  reader.GetPictureSize(&width, &height, &aspectNum, &aspectDen);
  const uint8_t* data = reader.GetCodecPrivateData();
  const uint64_t size = reader.GetCodecPrivateDataSize();
  // dav1d is linked in, so its decoder can always be made.
  if (codec == kVideoCodecAv1) {
    if (LDav1dDecoder* av1 = CheckedNew<LDav1dDecoder>(data, size)) return WithFormat(av1, outputFormat);
  }
  // Animated PNG frames are composed by their own decoder, always BGRA.
  if (codec == kVideoCodecPngFrames) {
    LApngDecoder* apng = CheckedNew<LApngDecoder>();
    if (apng) *outputFormat = kPixelBgra32;
    return apng;
  }
  // ProRes has a decoder of its own, ahead of every library.
  if (codec == kVideoCodecProRes) {
    LProResDecoder* prores = CheckedNew<LProResDecoder>();
    if (prores) *outputFormat = prores->OutputPixelFormat();
    return prores;
  }
  if (GetMfApi()) {
    if (LMfVideoDecoder* role = Working(CheckedNew<LMfVideoDecoder>(codec, width, height, kAnyProfile, kAnyLevel,
                                                                    data, size, softwareDecoding)))
      return WithFormat(role, outputFormat);
  }
  // VP9 that the role refuses never goes to libavcodec from here.
  if (codec == kVideoCodecVp9 || MapVideoCodecToFfmpeg(codec) == 0 || !LibavcodecAllowed()) return nullptr;
  return WithFormat(
      Working(CheckedNew<LFfmpegVideoDecoder>(MapVideoCodecToFfmpeg(codec), width, height, data, size, -1)),
      outputFormat);
}

LVideoDecoder* CreateMfReaderVideoDecoder(LMfSourceReader& reader, bool softwareDecoding, int32_t* outputFormat) {
  *outputFormat = -1;
  if (!GetMfApi()) return nullptr;
  int32_t width = 0, height = 0, aspectNum = 0, aspectDen = 0;
  reader.GetPictureSize(&width, &height, &aspectNum, &aspectDen);
  return WithFormat(Working(CheckedNew<LMfVideoDecoder>(reader.GetVideoCodec(), width, height, reader.GetH264Profile(),
                                                        reader.GetH264Level(), reader.GetCodecPrivateData(),
                                                        reader.GetCodecPrivateDataSize(), softwareDecoding)),
                    outputFormat);
}

LAudioDecoder* CreateMp4AudioDecoder(LMp4Reader& reader) {
  const int32_t codec = reader.GetAudioCodec();
  const int32_t rate = reader.GetSampleRate();
  const int32_t channels = reader.GetChannels();
  const int32_t bits = static_cast<int32_t>(reader.GetBitsPerSample());
  switch (codec) {
    case kAudioCodecPcm:
      return reader.IsFloat() ? CreateFloatPcmAudioDecoder(rate, channels, bits, reader.IsBigEndian())
                              : CreatePcmAudioDecoder(rate, channels, bits, reader.IsBigEndian());
    case kAudioCodecPcmFloat32: return CreateFloat32AudioDecoder(rate, channels);
    case kAudioCodecPcmFloat64: return CreateFloat64AudioDecoder(rate, channels);
    case kAudioCodecMuLaw: return CreateMuLawAudioDecoder(rate, channels);
    case kAudioCodecALaw: return CreateALawAudioDecoder(rate, channels);
    default:
      return RoleThenFfmpeg(codec, rate, channels, bits, reader.GetAudioCodecData(), reader.GetAudioCodecDataSize(),
                            codec == kAudioCodecAc3);
  }
}

LAudioDecoder* CreateMatroskaAudioDecoder(LMatroskaReader& reader) {
  const int32_t codec = reader.GetAudioCodec();
  return RoleThenFfmpeg(codec, reader.GetSampleRate(), reader.GetChannels(), reader.AudioTrack().bitDepth,
                        reader.GetAudioCodecData(), reader.GetAudioCodecDataSize(),
                        codec == kAudioCodecVorbis || codec == kAudioCodecOpus);
}

LAudioDecoder* CreatePsAudioDecoder(LMpegPsReader& reader) {
  const int32_t codec = reader.GetAudioCodec();
  const int64_t bits = reader.GetBitsPerSample();
  if (codec == kAudioCodecPcm) {
    // DVD LPCM is big-endian; without a known sample size nothing decodes it.
    if (bits <= 0 || bits > 32) return nullptr;
    return CreatePcmAudioDecoder(reader.GetSampleRate(), reader.GetChannels(), static_cast<int32_t>(bits), true);
  }
  // The reader leaves the layer of MPEG audio open; libavcodec's MPEG audio
  // decoders take the layer of every frame from its header.
  const int32_t decoded = codec == kAudioCodecMpegLayerUnknown ? kAudioCodecMpegLayer12 : codec;
  return RoleThenFfmpeg(decoded, reader.GetSampleRate(), reader.GetChannels(), bits, reader.GetAudioCodecData(),
                        reader.GetAudioCodecDataSize(), codec == kAudioCodecAc3);
}

LAudioDecoder* CreateMfReaderAudioDecoder(LMfSourceReader& reader) {
  const int64_t bits = reader.GetBitsPerSample();
  if (reader.GetAudioCodec() == kAudioCodecPcm) {
    if (bits <= 0 || bits > 32) return nullptr;
    return CreatePcmAudioDecoder(reader.GetSampleRate(), reader.GetChannels(), static_cast<int32_t>(bits), false);
  }
  const LMfWaveFormat& wave = reader.WaveFormat();
  return Working(CheckedNew<LMfAudioDecoder>(reader.GetAudioCodec(), reader.GetSampleRate(), reader.GetChannels(),
                                             bits, reader.GetAudioCodecData(), reader.GetAudioCodecDataSize(),
                                             wave.formatTag ? &wave : nullptr));
}
