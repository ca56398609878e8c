// The encoding stage of coded WAV files: 32-bit float frames become 16-bit
// PCM and go through a codec stream to the chosen wave format; each block of
// encoded bytes is handed to the derived writer. The codec streams come from
// the codec layer, which registers its opener at start-up (the FFmpeg
// libraries serve them); tests register doubles.
#pragma once

#include <cstdint>

#include "audio/WaveFormat.h"

// Where a codec stream delivers its encoded bytes.
class LAcmPacketTarget {
 public:
  virtual ~LAcmPacketTarget() = default;
  // False stops the encoding (the target could not store the bytes).
  virtual bool TakePacket(const uint8_t* bytes, uint32_t size) = 0;
};

// Most bytes after the 18-byte head of a coded format record.
inline constexpr uint32_t kAcmMaxExtraBytes = 64;

// One conversion from interleaved 16-bit PCM to a coded wave format.
class LAcmCodecStream {
 public:
  virtual ~LAcmCodecStream() = default;
  // The record the encoded bytes follow (extension size = extra bytes) and
  // its extra bytes, fixed once the stream is open.
  virtual const LWaveFormat& Format() const = 0;
  virtual const uint8_t* Extra() const = 0;
  // Takes frames of the record's channel count; whole codec blocks go to
  // out as they fill. False on a codec or target failure.
  virtual bool Convert(const int16_t* samples, int32_t frames, LAcmPacketTarget* out) = 0;
  // The end: a partial last block (padded with silence where the codec
  // needs whole blocks) and whatever the codec still holds.
  virtual bool Finish(LAcmPacketTarget* out) = 0;
};

// Opens a stream for a target record (its tag, rate and channels; the
// block align and bytes per second where the codec lets them choose the
// block size or bit rate; 0 means the codec's usual choice). Null with the
// reason in error (an array of kAcmErrorChars) when the tag has no encoder
// or the codec refuses the rate, channels or block size.
inline constexpr int kAcmErrorChars = 160;
using LAcmStreamOpener = LAcmCodecStream* (*)(const LWaveFormat& target, char16_t* error);
void SetAcmStreamOpener(LAcmStreamOpener opener);

class LAcmEncoder : private LAcmPacketTarget {
 public:
  LAcmEncoder() = default;
  LAcmEncoder(const LAcmEncoder&) = delete;
  LAcmEncoder& operator=(const LAcmEncoder&) = delete;
  ~LAcmEncoder() override;

  // False with ErrorText() set when there is no stream for the target (no
  // opener registered, an unsupported tag, a refused set-up) or memory for
  // the 8192-frame source buffer runs out.
  bool Open(const LWaveFormat& target);
  // Converts frames × channels floats to 16-bit samples (× 32767, rounded
  // half away from zero, saturated) and encodes them. False once the stream or
  // the packet target failed; the encoder then ignores further frames.
  bool Encode(const float* frames, int64_t count);
  // Flushes the stream's end to the target, once; false when that (or an
  // earlier step) failed. The format stays readable.
  bool Close();

  bool IsOpen() const { return stream_ != nullptr; }
  // The record the packets follow and its extra bytes (valid while open).
  const LWaveFormat& Format() const;
  const uint8_t* Extra() const;
  const char16_t* ErrorText() const { return error_; }

 protected:
  // The derived writer stores one block of encoded bytes.
  virtual bool OnPacket(const uint8_t* bytes, uint32_t size) = 0;
  void SetError(const char16_t* text);

 private:
  bool TakePacket(const uint8_t* bytes, uint32_t size) override { return OnPacket(bytes, size); }

  LAcmCodecStream* stream_ = nullptr;
  int16_t* source_ = nullptr;  // 8192 frames of 16-bit PCM
  bool failed_ = false;
  bool closed_ = false;
  char16_t error_[kAcmErrorChars] = {};
};
