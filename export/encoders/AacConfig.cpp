/*
 * Maps sample rates and channel counts onto the fixed tables of AAC, accepting rates that are not
 * in them.
 */
#include "export/encoders/AacConfig.h"

#include <cstdlib>

namespace {

constexpr int32_t kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

}  // namespace

int32_t AacSampleRateIndex(int32_t rate) {
  // Lower bounds between neighbouring rates, highest first: 44100 is not above 46008 but is above
  // 37565, giving index 4.
  static constexpr int32_t kAbove[] = {92016, 75131, 55425, 46008, 37565, 27712, 23003, 18782, 13855};
  for (int32_t i = 0; i < 9; ++i)
    if (rate > kAbove[i]) return i;
  if (rate >= 11502) return 9;
  if (rate >= 9391) return 10;
  return 11;
}

int32_t SnapAacSampleRate(int32_t rate) {
  int32_t best = kAacRates[0];
  int64_t bestDistance = INT64_MAX;
  for (int32_t candidate : kAacRates) {
    if (candidate == rate) return rate;
    int64_t distance = std::llabs(static_cast<int64_t>(candidate) - rate);
    // Strictly less, so a tie keeps the higher rate: 56000 becomes 64000.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

uint16_t AacAudioSpecificConfig(int32_t rate, int32_t channels) {
  static constexpr int32_t kCounts[] = {0, 1, 2, 3, 4, 5, 6, 8};
  int32_t configuration = 8;
  for (int32_t i = 0; i < 8; ++i)
    if (kCounts[i] == channels) configuration = i;
  // 44100 Hz stereo gives 4096 + 512 + 16 = 0x1210.
  return static_cast<uint16_t>((2 << 11) | (AacSampleRateIndex(rate) << 7) | (configuration << 3));
}
