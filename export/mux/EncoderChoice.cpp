/*
 * Decides from the export settings which own container writer can take an export, and opens the
 * encoder behind each of its streams. The Uses tests look at the output type, its mode fields and
 * the codec pair and change nothing. An opening prepares the picture or checks the sound format,
 * starts the encoder, obtains the stream index, hands over any codec private data and stores the
 * encoder in the writer's mux state as its last step. Until then the opening owns the encoder and
 * must delete it on failure. Transform video codecs and Vorbis are passed on to helpers with the
 * same return value.
 */
#include "export/mux/EncoderChoice.h"

#include "base/system/SettingsAccess.h"
#include <algorithm>
#include <memory>

#include "export/encoders/AudioEncoderProcess.h"
#include "export/encoders/PacketEncoderAdapters.h"
#include "export/encoders/ProcessAudioEncoder.h"
#include "export/encoders/ProcessVideoEncoder.h"
#include "export/encoders/TransformAudioEncoders.h"
#include "export/jobs/LpcmEncoder.h"
#include "export/mux/EncodedFileWriter.h"
#include "export/mux/FfmpegWriterSetup.h"
#include "export/mux/TransformEncoderChoice.h"
#include "export/settings/DeviceTable.h"
#include "export/settings/EncoderParams.h"
#include "frame/VideoFormat.h"
#include "media/ffmpeg/Ac3Encoder.h"
#include "media/ffmpeg/FfmpegVideoEncoder.h"

namespace {

bool IsMp3OrAac(int32_t codec) { return codec == kCodecMp3 || codec == kCodecAac; }

// MPEG-4 Part 2 (quantiser 4) or the plain transport stream's MPEG-2
// through libavcodec; the format takes the encoder's frame rate.
LVideoEncoder* OpenFfmpegFrameEncoder(const LEncoderParams& params, LVideoFormat* format,
                                      const LExportSettings& settings) {
  // The unique_ptr holds the encoder until the adapter takes it over, so each early return frees
  // it.
  auto encoder = std::make_unique<LFfmpegVideoEncoder>();
  if (params.videoCodec == kCodecMpeg4) {
    if (!encoder->OpenMpeg4(*format)) return nullptr;
  } else {
    LFFmpegEncoderParams ffmpeg;
    if (!SetUpFfmpegEncoderParams(settings, &ffmpeg)) return nullptr;
    // With nothing set the stream gets 8000 kbit/s and a peak of 9800. A peak below the rate is
    // raised to it: 6000 with a peak of 5000 gives 6000 for both.
    const int32_t kbps = ffmpeg.videoBitrate > 0 ? ffmpeg.videoBitrate : 8000;
    const int32_t maxKbps = std::clamp(ffmpeg.maxVideoBitrate > 0 ? ffmpeg.maxVideoBitrate : 9800, kbps, 9800);
    if (kbps > 9800 || !encoder->OpenMpeg2(*format, kbps, maxKbps, false, 2)) return nullptr;
  }
  // The time base is seconds per frame, so the rate is its inverse: 1001/30000 gives 29.97. The
  // caller stores this rate in the settings, and the container must see the encoder's rate, not
  // the requested one.
  const LRational base = encoder->TimeBase();
  if (base.numerator > 0 && base.denominator > 0) format->frameRate = double(base.denominator) / base.numerator;
  return new LPacketVideoEncoderAdapter(std::move(encoder));
}

// Odd sides are rounded up to even, the pixels become I420.
void PrepareI420(LImageFormat* picture) {
  // Adding 1 and clearing the lowest bit turns 1919 into 1920 and leaves 1080 alone. The layout is
  // recomputed last because it depends on the size and format set before it.
  picture->width = (picture->width + 1) & ~1;
  picture->height = (picture->height + 1) & ~1;
  picture->format = kPixelI420;
  picture->UpdateLayout();
}

constexpr const char kSphericalHead[] =
    "<?xml version=\"1.0\"?><rdf:SphericalVideo\n"
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
    "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
    "<GSpherical:Spherical>true</GSpherical:Spherical>"
    "<GSpherical:Stitched>true</GSpherical:Stitched>"
    "<GSpherical:StitchingSoftware>Roduvido by QVX Software</GSpherical:StitchingSoftware>"
    "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
    "<GSpherical:SourceCount>1</GSpherical:SourceCount>";

}  // namespace

// Codec parameters that cannot be read count as a no, here and in the other tests that ask for
// them.
bool UsesMp4Writer(const LExportSettings& settings) {
  LEncoderParams p;
  if (settings.outputType != kOutputMp4 || !settings.GetCodecParams(&p)) return false;
  return IsMp3OrAac(p.audioCodec) && (p.videoCodec == kCodecH264 || p.videoCodec == kCodecHevc);
}

bool UsesM2tsWriter(const LExportSettings& settings) {
  LEncoderParams p;
  if (settings.outputType != kOutputBluRay || !settings.GetCodecParams(&p)) return false;
  // Each mode takes only the pair it labels.
  if (settings.m2tsBdav) return p.videoCodec == kCodecH264 && p.audioCodec == kCodecBluRayLpcm;
  // The openings below have a branch for each pair accepted here: video through libavcodec or the
  // H.264 encoder, sound through LAc3Encoder or LLpcmEncoder. A new pair needs its branches there
  // as well.
  return p.videoCodec == kCodecMpeg2 && p.audioCodec == kCodecAc3;
}

bool UsesMatroskaWriter(const LExportSettings& settings) {
  LEncoderParams p;
  // A WebM export whose parameters cannot be read does not return here; it drops to the Matroska
  // check, which refuses it because the output type differs.
  if (settings.outputType == kOutputWebm && settings.GetCodecParams(&p))
    return p.audioCodec == kCodecVorbis && (p.videoCodec == kCodecVp8 || p.videoCodec == kCodecVp9);
  if (settings.outputType != kOutputMkv || !settings.GetCodecParams(&p)) return false;
  return IsMp3OrAac(p.audioCodec) &&
         (p.videoCodec == kCodecH264 || p.videoCodec == kCodecMpeg4 || p.videoCodec == kCodecAv1);
}

bool UsesMovWriter(const LExportSettings& settings) {
  LEncoderParams p;
  if (settings.outputType != kOutputMov || !settings.GetCodecParams(&p)) return false;
  return IsMp3OrAac(p.audioCodec) &&
         (p.videoCodec == kCodecMpeg4 || p.videoCodec == kCodecH264 || p.videoCodec == kCodecHevc);
}

bool UsesAviH264Writer(const LExportSettings& settings) {
  return settings.outputType == kOutputAvi && settings.aviType == 0 && settings.aviFfmpegType == 2;
}

// Appends to whatever out already holds. Any layout value other than 0 is written as top-bottom.
void BuildSphericalVideoText(uint8_t stereoLayout, LStringA* out) {
  out->Append(kSphericalHead);
  if (stereoLayout != 0) out->Append("<GSpherical:StereoMode>top-bottom</GSpherical:StereoMode>");
  out->Append("</rdf:SphericalVideo>\n");
}

// The encoder is started before the stream is added, so an encoder that fails leaves no stream
// without a source in the AVI file. After PrepareI420 the encoder and the stream header work from
// the same even size.
int32_t OpenAviVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture) {
  PrepareI420(picture);
  LX264Options options;  // no global header, flags off, no profile, level 0
  options.threads = writer->threads;
  options.keyInterval = -1;
  auto* encoder = new LX264Encoder(*picture, writer->settings.aviH264, options, writer->cancel);
  if (encoder->Failed()) {
    delete encoder;
    return -1;
  }
  int32_t stream = writer->avi->AddVideoStream(picture->width, picture->height, writer->settings.frameRate);
  if (stream < 0) {
    delete encoder;
    return -1;
  }
  writer->mux.video = encoder;
  return stream;
}

int32_t OpenContainerVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture) {
  WriteSettingString(u"Software", u"RunningEncoder", u"");
  LEncoderParams params;
  if (writer->kind != kContainerMp4 || !writer->settings.GetCodecParams(&params)) return -1;
  // The helper does the whole opening for these codecs, so nothing below this line runs for them.
  if (IsTransformVideoCodec(params.videoCodec)) return OpenTransformVideoEncoder(writer, picture, params);
  LVideoEncoder* encoder = nullptr;
  if (params.videoCodec == kCodecMpeg4 || params.videoCodec == kCodecMpeg2) {
    // Refuses both wrong combinations at once: MPEG-2 without the M2TS writer, and MPEG-4 with it.
    if ((params.videoCodec == kCodecMpeg2) != (writer->m2ts != nullptr)) return -1;
    PrepareI420(picture);
    LVideoFormat format;
    format.image = *picture;
    format.frameRate = writer->settings.frameRate;
    encoder = OpenFfmpegFrameEncoder(params, &format, writer->settings);
    if (!encoder) return -1;
    // Must come before the track is added below, since the track takes its frame rate from the
    // settings.
    writer->settings.frameRate = format.frameRate;
  } else if (params.videoCodec == kCodecH264) {
    if (writer->settings.devicePreset) {
      // The device's largest picture and frame rate; the writer's sinks and
      // the container take both from here.
      LVideoFormat device;
      device.image = *picture;
      device.frameRate = writer->settings.frameRate;
      ApplyDevicePreset(&device, &writer->settings);
      picture->width = device.image.width;
      picture->height = device.image.height;
      writer->settings.frameRate = device.frameRate;
    }
    // Runs after the device limits, so a size taken from the preset is made even too.
    PrepareI420(picture);
    LX264Options options;
    options.threads = writer->threads;
    options.globalHeader = params.flag1 != 0;
    options.profileIdc = 77;
    options.keyInterval = params.video.keyframeInterval > 0 ? params.video.keyframeInterval : -1;
    // A copy, so that the device values below do not alter the parameters read from the settings.
    LVideoEncoderQuality quality = params.video;
    if (const LDeviceRow* row = writer->settings.devicePreset) {
      options.profileIdc = row->profile;
      options.level = row->level;
      quality.quality = writer->settings.deviceQuality.quality;
      int32_t bitrate = GetDeviceBitrate(writer->settings);
      // A device bit rate above 0 switches the encoder from quality scale to bit rate; otherwise
      // the device quality set above stays in force.
      if (bitrate > 0) {
        quality.useQualityScale = false;
        quality.bitrate = bitrate;
      }
    }
    auto* x264 = new LX264Encoder(*picture, quality, options, writer->cancel);
    if (x264->Failed()) {
      delete x264;
      // H.264 alone answers -2 here, the value that OpenFailureKind turns into failure kind 9; an
      // HEVC encoder that fails gives -1.
      return -2;
    }
    encoder = x264;
  } else if (params.videoCodec == kCodecHevc) {
    PrepareI420(picture);
    auto* x265 = new LX265Encoder(*picture, params.video, writer->settings.frameRate, writer->cancel);
    if (x265->Failed()) {
      delete x265;
      return -1;
    }
    encoder = x265;
  } else {
    return -1;
  }
  // All three own containers share one kind, so the pointer that is set tells them apart. The M2TS
  // writer has fixed stream numbers and needs no track added.
  int32_t stream = writer->m2ts  ? LM2tsWriter::kVideoStream
                   : writer->mkv ? writer->mkv->AddVideoTrack(picture->width, picture->height, writer->settings.frameRate)
                                 : writer->mp4->Mp4AddVideoTrack(picture->width, picture->height, writer->settings.frameRate);
  if (stream < 0) {
    delete encoder;
    return -1;
  }
  // The same flag made the H.264 encoder put out global headers, which is why the container has to
  // be given them here.
  if (params.flag1) {
    uint32_t length = 0;
    const uint8_t* data = encoder->CodecPrivate(&length);
    // MPEG-4 Part 2 and MPEG-2 carry their headers in the stream.
    if (length) writer->mux.writer->SetVideoCodecPrivate(data, length);
  }
  // The output type is tested besides the pointer, so another type served through mp4 gets no
  // spherical text.
  if (writer->mp4 && writer->settings.sphericalVideo && writer->settings.outputType == kOutputMp4) {
    LStringA text;
    BuildSphericalVideoText(writer->settings.stereoLayout, &text);
    writer->mp4->SetSphericalText(text.c_str());
  }
  writer->mux.video = encoder;
  return stream;
}

int32_t OpenContainerAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps) {
  LEncoderParams params;
  if (writer->kind != kContainerMp4 || !writer->settings.GetCodecParams(&params) || rate <= 0 || channels <= 0)
    return -1;
  // A low AC-3 bit rate is raised to 96 kbit/s: a request for 64 opens at 96.
  if (writer->m2ts && params.audioCodec == kCodecAc3) {
    auto ac3 = std::make_unique<LAc3Encoder>();
    if (!ac3->Init(rate, channels, std::max(kbps, 96))) return -1;
    writer->mux.audio = new LPacketAudioEncoderAdapter(std::move(ac3));
    return LM2tsWriter::kAudioStream;
  }
  // With the M2TS writer, every codec other than AC-3 ends up here as LPCM, and kbps plays no
  // part.
  if (writer->m2ts) {
    // Blu-ray LPCM is packed here, no encoder program is involved.
    auto* lpcm = new LLpcmEncoder;
    if (!lpcm->Configure(rate, channels)) {
      delete lpcm;
      return -1;
    }
    writer->mux.audio = lpcm;
    return LM2tsWriter::kAudioStream;
  }
  if (params.audioCodec == kCodecVorbis) return OpenVorbisAudioEncoder(writer, rate, channels, kbps);
  // From here on, whatever is not MP3 is encoded as AAC.
  bool mp3 = params.audioCodec == kCodecMp3;
  // AAC in raw frames from the encoder transform first, else (and for MP3,
  // and for AAC with ADTS headers) from the encoder program.
  LAudioEncoder* encoder = nullptr;
  // config points either into the transform encoder or at the local programConfig bytes, so it has
  // to reach the container before this function returns.
  const uint8_t* config = nullptr;
  uint32_t length = 0;
  uint8_t programConfig[2];
  if (!mp3 && params.flag2) {
    auto* transform = new LMFAacEncoder(rate, channels, kbps);
    if (transform->Failed()) {
      delete transform;
    } else {
      encoder = transform;
      config = transform->CodecPrivate(&length);
    }
  }
  if (!encoder) {
    auto* process = new LAudioEncoderProcess(mp3 ? LAudioProcessKind::kMp3 : LAudioProcessKind::kAac, rate,
                                             channels, kbps, params.flag2 != 0, writer->cancel);
    if (process->Failed()) {
      delete process;
      return -1;
    }
    length = process->GetCodecPrivate(programConfig);
    config = programConfig;
    // The wrapper now stands for the process: the failure path below deletes just the wrapper.
    encoder = new LProcessAudioEncoder(process, rate, channels);
  }
  int32_t stream = writer->mkv ? writer->mkv->AddAudioTrack(rate, channels) : writer->mp4->Mp4AddAudioTrack(rate, channels);
  if (stream < 0) {
    delete encoder;
    return -1;
  }
  // AAC with ADTS headers describes itself in every frame and MP3 in its frame headers, so the
  // configuration is passed on for raw AAC alone.
  if (!mp3 && params.flag2 && length) writer->mux.writer->SetAudioCodecPrivate(config, length);
  writer->mux.audio = encoder;
  return stream;
}

int32_t OpenAviAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps) {
  // Unlike the other containers, AVI needs a positive bit rate, because the stream's byte rate is
  // computed from it: 128 kbit/s is declared as 16000 bytes a second.
  if (writer->kind != kContainerAvi || rate <= 0 || channels <= 0 || kbps <= 0) return -1;
  // The encoder transform first, else the encoder program.
  LAudioEncoder* encoder = nullptr;
  auto* transform = new LMFMp3Encoder(rate, channels, kbps);
  if (transform->Failed()) {
    delete transform;
    auto* process = new LAudioEncoderProcess(LAudioProcessKind::kMp3, rate, channels, kbps, false, writer->cancel);
    if (process->Failed()) {
      delete process;
      return -1;
    }
    encoder = new LProcessAudioEncoder(process, rate, channels);
  } else {
    encoder = transform;
  }
  // Both encode at a constant rate: kbit/s x 125 bytes a second.
  int32_t stream = writer->avi->AddMp3Stream(rate, channels, kbps, static_cast<uint32_t>(kbps) * 125);
  if (stream < 0) {
    delete encoder;
    return -1;
  }
  writer->mux.audio = encoder;
  return stream;
}
