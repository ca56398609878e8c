/*
 * Connects VP8, VP9, AV1 and Vorbis encoders to a Matroska writer. Both opening functions refuse
 * when the file writer has no mkv. They open the encoder first, add its track, pass on its codec
 * private data and then hand the encoder to mux; on failure they return -1.
 */
#include "export/mux/TransformEncoderChoice.h"

#include "export/encoders/CodecTransformEncoder.h"
#include "export/encoders/VorbisAudioEncoder.h"
#include "export/mux/EncodedFileWriter.h"
#include "frame/VideoFormat.h"

bool IsTransformVideoCodec(int32_t codec) { return codec == kCodecVp8 || codec == kCodecVp9 || codec == kCodecAv1; }

int32_t OpenTransformVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture, const LEncoderParams& params) {
  if (!writer->mkv || !IsTransformVideoCodec(params.videoCodec)) return -1;
  // picture is changed before the encoder opens and stays changed even when opening fails. Sides
  // round up to even: 1279 becomes 1280.
  picture->width = (picture->width + 1) & ~1;
  picture->height = (picture->height + 1) & ~1;
  picture->format = kPixelI420;
  picture->UpdateLayout();
  LVideoFormat format;
  format.image = *picture;
  format.frameRate = writer->settings.frameRate;
  const int32_t kind = params.videoCodec == kCodecVp8   ? kTransformVp8
                       : params.videoCodec == kCodecVp9 ? kTransformVp9
                                                        : kTransformAv1;
  auto* encoder = new LCodecTransformEncoder(kind, format, params.video, params.video.keyframeInterval);
  if (encoder->Failed()) {
    delete encoder;
    return -1;
  }
  // Added only after the encoder has opened, so a failed encoder leaves no empty track in the
  // file.
  const int32_t stream = writer->mkv->AddVideoTrack(picture->width, picture->height, writer->settings.frameRate);
  if (stream < 0) {
    delete encoder;
    return -1;
  }
  // AV1's sequence header record; VP8 and VP9 have none.
  uint32_t length = 0;
  if (const uint8_t* record = encoder->CodecPrivate(&length); record && length)
    writer->mux.writer->SetVideoCodecPrivate(record, length);
  writer->mux.video = encoder;
  return stream;
}

int32_t OpenVorbisAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps) {
  if (!writer->mkv) return -1;
  auto* encoder = new LVorbisAudioEncoder(rate, channels, kbps);
  if (encoder->Failed()) {
    delete encoder;
    return -1;
  }
  const int32_t stream = writer->mkv->AddAudioTrack(rate, channels);
  if (stream < 0) {
    delete encoder;
    return -1;
  }
  uint32_t length = 0;
  const uint8_t* headers = encoder->CodecPrivate(&length);
  writer->mux.writer->SetAudioCodecPrivate(headers, length);
  // From here mux holds the encoder; the failure paths above delete it themselves.
  writer->mux.audio = encoder;
  return stream;
}
