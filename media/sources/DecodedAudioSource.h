// LDecodedAudioSource: the audio stream over a demultiplexer and an audio
// decoder. It owns both, reads interleaved floats, seeks to any sample
// frame exactly (decoded samples before the target are skipped, a gap
// before the first decoded one is silence) and pads with silence past the
// end and before the start.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "media/containers/ContainerReader.h"
#include "media/decoders/AudioDecoder.h"

class LDecodedAudioSource final : public LAudioSource {
 public:
  // Takes ownership of both and primes the decoder.
  LDecodedAudioSource(LContainerReader* reader, LAudioDecoder* decoder);
  ~LDecodedAudioSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override;

  // States this stream sets besides the usual ones.
  static constexpr uint8_t kStateNoStream = 10;
  static constexpr uint8_t kStateNoPacket = 21;

 private:
  // Up to frames decoded frames at the clock position into out; 0 when the
  // decoder needs a packet.
  int64_t ReadDecoded(float* out, int64_t frames);

  LContainerReader* reader_;
  LAudioDecoder* decoder_;
  LMediaPacket packet_;
  int64_t clock_ = 0;      // the sample frame the next decoded value must have
  bool resync_ = true;     // the decoder's position is to be met (after a seek)
  bool fed_ = false;       // a packet went in since the start or the last seek
  bool endOfStream_ = false;
  int64_t position_ = 0;
  int64_t length_ = 0;
};
