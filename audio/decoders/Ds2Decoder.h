// DS2 dictation files: 512-byte blocks whose bytes are stored in swapped
// pairs; H header blocks, then blocks of a 6-byte header (frame count, coding
// mode) and 506 data bytes holding speech frames that run on across block
// boundaries. This reader finds the frames; LDssSpeechDecoder collects them
// whole and hands each to the speech synthesis of its mode, which turns it
// into 16-bit samples (mode 0, standard play: 41-byte frames, 288 samples at
// 12000 Hz; mode 6, quality play: 56-byte frames, 256 samples at 16000 Hz).
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LProgressSink;

// The synthesis of one whole frame of the mode into samples (288 or 256
// values, clipped to ±32767): true when it decoded the frame. The codec
// tables are the codecs' own and do not ship here; a synthesis is
// registered by whoever provides them, and without one nothing decodes.
using LDssSpeechSynthesis = bool (*)(int32_t mode, const uint8_t* frame, uint32_t size, int16_t* samples);
void SetDssSpeechSynthesisHook(LDssSpeechSynthesis synthesis);

class LDssSpeechDecoder {
 public:
  // Mode unset, no partial frame, output cleared.
  void Reset();
  // 0 and 6 set their parameters (a change drops a partial frame) and
  // answer true; any other mode is recorded and answers false.
  bool SetMode(int32_t mode);
  // Exactly one frame decodes at once (a held partial frame is dropped);
  // a shorter piece without a partial frame starts one; with one held, a
  // piece that completes it exactly decodes it; anything else is refused.
  // True when the data was stored or decoded; samplesReady then tells
  // whether output holds a decoded frame.
  bool DecodeFrame(const uint8_t* data, uint32_t length);

  int32_t Mode() const { return mode; }
  uint32_t FrameBytes() const { return frameBytes; }
  uint32_t SamplesPerFrame() const { return samplesPerFrame; }
  uint32_t PartialBytes() const { return partialFill; }

  int16_t output[512] = {};
  uint32_t samplesReady = 0;

 private:
  bool Synthesise(const uint8_t* frame);

  int32_t mode = -1;
  uint32_t frameBytes = 56;
  uint32_t samplesPerFrame = 256;
  uint8_t partial[56] = {};
  uint32_t partialFill = 0;
};

inline constexpr uint32_t kDs2BlockSize = 512;
inline constexpr uint32_t kDs2BlockHeader = 6;
inline constexpr uint32_t kDs2BlockData = kDs2BlockSize - kDs2BlockHeader;

// Decodes the source's frames into output (raw 16-bit little-endian mono):
// the number of audio blocks decoded, 0 when none. An encrypted file ("enc")
// is reported with "This file is encrypted". *lastMode receives the last
// mode decoded (-1 when none).
int32_t DecodeDs2File(LProgressSink* sink, const char16_t* source, const char16_t* output, int32_t* lastMode);

// The opener's ".ds2" decoder: a private copy of the source decoded into
// the copy's name with ".raw" (into output, 260 characters), at *sampleRate
// (16000 after quality play, else 12000). 0 decoded, 1 cancelled, 2 failed.
int32_t DecodeDs2ToRaw(LProgressSink* sink, const char16_t* source, char16_t* output, int32_t* sampleRate);

// The reader the opener registers for ".ds2": the decoded samples as a
// stream that deletes its file when it goes.
int32_t OpenDs2FileSource(LAudioSourceRef* out, const char16_t* path, LProgressSink* sink);
