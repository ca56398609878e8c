#include "export/encoders/VorbisAudioEncoder.h"

#include <algorithm>

LVorbisAudioEncoder::LVorbisAudioEncoder(int32_t rate, int32_t channels, int32_t kbps)
    : LTransformAudioEncoder("libvorbis", rate, channels, int64_t(std::max(kbps, 32)) * 1000) {
  // Without its three laced headers the stream cannot be labelled Vorbis.
  uint32_t length = 0;
  const uint8_t* headers = CodecPrivate(&length);
  if (!headers || length < 3 || headers[0] != 2) MarkFailed();
}
