// Per-pixel colour kernels shared by the effect nodes and the audio-effects
// side's video routines: inversion, two-tone, saturation, the two greyings,
// the 3 x 3 channel matrix and the brightness/contrast/gamma table. There is
// no usable GPU here, so each runs its CPU form. Results: 0 done, 1
// cancelled, 2 invalid frame.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

// destination = source with B, G, R inverted, alpha kept; both valid BGRA32
// of one size, else nothing.
void InvertImage(LImageBuffer& destination, const LImageBuffer& source);

struct LTwoToneSettings {
  uint8_t threshold = 128;
  uint8_t red1 = 0, green1 = 0, blue1 = 0;
  uint8_t red2 = 255, green2 = 255, blue2 = 255;
};
// Luma (306 R + 601 G + 117 B + 512) >> 10 above the threshold takes colour
// 2, else colour 1; alpha kept; any format the pixel cursor reads.
int32_t TwoToneImage(const LTwoToneSettings& settings, LProgressSink& sink, LImageBuffer& frame);

// One B, G, R pixel's saturation scaled by factor around the channel mean.
void SaturatePixel(const uint8_t in[3], uint8_t out[3], double factor);
// SaturatePixel over every pixel of a BGRA32 frame (alpha kept).
int32_t SaturateImage(LProgressSink& sink, LImageBuffer& frame, double factor);

// BGR24 in place: (76 R + 155 G + 25 B) >> 8 in all three.
int32_t GreyscaleBgr24(LImageBuffer& picture, LProgressSink& sink);
// BGRA32 in place: (25 B + 155 G + 76 R) >> 8, alpha kept; the weighted form
// reports progress and can be cancelled.
int32_t GreyFramePlain(LImageBuffer& frame);
int32_t GreyFrameWeighted(LImageBuffer& frame, LProgressSink& sink);

// Temperature's channel weights: w[from * 3 + to] for red, green, blue; new
// channel = min((sum of weight x input) >> 8, 255). Only BGRA32; nothing when
// temperature is 0.
struct LChannelMatrix {
  int32_t temperature = 0;
  uint8_t weights[9] = {};
};
void ApplyChannelMatrix(const LChannelMatrix& matrix, LProgressSink& sink, LImageBuffer& frame);

// The 256 entries of brightness (-255..255), contrast (-100..100) and gamma
// (0.1..5), in that order of application.
void BuildColorAdjustTable(int32_t brightness, int32_t contrast, double gamma, uint8_t table[256]);
