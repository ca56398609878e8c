// LGsmDecoder: the GSM 06.10 full-rate speech decoder, in the standard's own
// 16-bit fixed-point arithmetic so its samples match other decoders exactly.
#pragma once

#include <cstdint>

// Bytes of one packed frame and samples it decodes to.
inline constexpr int kGsmFrameBytes = 33;
inline constexpr int kGsmFrameSamples = 160;

class LGsmDecoder {
 public:
  // Back to the state of a fresh decoder (all memories zero, lag 40).
  void Reset();
  // One packed 33-byte frame (its 4-bit signature is not checked) to 160
  // 16-bit samples.
  void DecodeFrame(const uint8_t* frame, int16_t* samples);

 private:
  void ShortTermSynthesis(const int16_t* larc, const int16_t* excitation, int16_t* out);

  int16_t larpp[2][8] = {};  // the decoded LARs of the last two frames
  int j = 0;                 // which of larpp holds the newer frame
  int16_t v[9] = {};         // short-term synthesis lattice memory
  int16_t history[160] = {}; // 120 reconstructed excitation samples, then the subframe being built
  int16_t previousLag = 40;
  int16_t deemphasis = 0;
};
