/*
 * Decides whether a DVD export uses the VOB folder writer and opens its encoders. The video
 * function fixes the picture format from the DVD settings, opens MPEG-2, then passes the resulting
 * rate and picture to the VOB writer, the caller and the settings; the audio function opens AC-3.
 * Stream numbers are constants, so no track is added.
 */
#include "export/mux/VobEncoderChoice.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "export/encoders/PacketEncoderAdapters.h"
#include "export/mux/EncodedFileWriter.h"
#include "export/mux/VobFolderWriter.h"
#include "frame/VideoFormat.h"
#include "media/ffmpeg/Ac3Encoder.h"
#include "media/ffmpeg/FfmpegVideoEncoder.h"

bool UsesVobFolderWriter(const LExportSettings& settings) {
  LEncoderParams p;
  return settings.outputType == kOutputDvd && settings.GetCodecParams(&p) && p.videoCodec == kCodecMpeg2;
}

int32_t OpenVobVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture) {
  if (writer->kind != kContainerVob || !writer->vob) return -1;
  const LExportSettings& s = writer->settings;
  LVideoFormat format;
  const int32_t height = s.vobPal ? 576 : 480;
  format.image.Set(kPixelI420, 720, height);
  // The pixel aspect that shows 720 x height at 16:9 or 4:3.
  const int64_t num = (s.vobWideScreen ? 16 : 4) * int64_t(height), den = (s.vobWideScreen ? 9 : 3) * int64_t(720);
  // For PAL at 16:9 this is 16 * 576 over 9 * 720, or 9216 / 6480; the divisor 144 reduces it to
  // 64/45.
  const int64_t g = std::gcd(num, den);
  format.image.aspectNum = static_cast<int32_t>(num / g);
  format.image.aspectDen = static_cast<int32_t>(den / g);
  format.frameRate = s.vobPal ? 25.0 : 30000.0 / 1001.0;
  auto encoder = std::make_unique<LFfmpegVideoEncoder>();
  const int32_t kbps = s.vobAverageBitrate > 0 ? s.vobAverageBitrate : 4000;
  const int32_t maxKbps = std::clamp(s.vobMaximumBitrate > 0 ? s.vobMaximumBitrate : 9000, kbps, 9800);
  if (kbps > 9800 || !encoder->OpenMpeg2(format, kbps, maxKbps, true, 2)) return -1;
  const LRational base = encoder->TimeBase();
  // The VOB writer's rate and the caller's picture change only after the encoder has opened, so a
  // refusal leaves them untouched.
  writer->vob->SetVideoRate(base.numerator, base.denominator);
  *picture = format.image;
  // The time base is taken as one frame's duration, so the rate is its inverse: 1001/30000 gives
  // about 29.97.
  writer->settings.frameRate = double(base.denominator) / base.numerator;
  writer->mux.video = new LPacketVideoEncoderAdapter(std::move(encoder));
  return LVobFolderWriter::kVideoStream;
}

int32_t OpenVobAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps) {
  if (writer->kind != kContainerVob || !writer->vob) return -1;
  auto encoder = std::make_unique<LAc3Encoder>();
  if (!encoder->Init(rate, channels, std::max(kbps, 96))) return -1;
  writer->mux.audio = new LPacketAudioEncoderAdapter(std::move(encoder));
  return LVobFolderWriter::kAudioStream;
}
