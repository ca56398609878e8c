// LVorbisAudioEncoder: Vorbis through libavcodec's libvorbis encoder for the
// own Matroska writer's WebM files. Its codec private data is the three
// Vorbis headers Xiph-laced, as Matroska's A_VORBIS expects; packets are
// stamped in samples.
#pragma once

#include <cstdint>

#include "export/encoders/TransformAudioEncoders.h"

class LVorbisAudioEncoder final : public LTransformAudioEncoder {
 public:
  // kbps: the average bit rate (at least 32).
  LVorbisAudioEncoder(int32_t rate, int32_t channels, int32_t kbps);
  // CodecPrivate: 0x02, the Xiph-laced sizes of the first two headers, the
  // three headers.
};
