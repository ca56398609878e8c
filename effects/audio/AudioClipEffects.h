// The audio effects a user puts on a clip (types 1001 to 1028): their
// parameters with keys, ranges and defaults, their parameter strings (nested
// keyframed texts or flat plain values) and how each builds its signal
// processor over the clip's sound. Equalizer, Surround Sound and VST Plugins
// keep their text and pass the sound through until their own classes come.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/FieldEffect.h"

struct LGainPoint;
struct LPanPoint;
class LEffectParam;

// What a class adds to its field table.
struct LAudioClipTraits {
  int32_t typeId;
  bool flat;          // flat parameter string (plain values)
  bool keyed;         // HasKeyframes answers true whatever the parameters
  const int8_t* flatOrder;  // field indices in the order of the flat string
  int32_t flatCount;
};

class LAudioClipEffect final : public LFieldEffect<LEffect> {
 public:
  LAudioClipEffect(const LFieldClassSpec& spec, const LAudioClipTraits& traits);
  LAudioClipEffect(const LAudioClipEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LAudioClipEffect>(*this); }
  bool HasKeyframes() const override;
  void SplitKeyframes(LEffect* other, double position) override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  LAudioSourceRef& CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t startMs,
                                   int64_t endMs) const override;

  const LAudioClipTraits& traits;

 private:
  double Value(const char* key) const;
};

// Registers the classes with the effect class table (start-up).
void RegisterAudioClipEffects();

// The nodes of the audio types whose classes live elsewhere (Pan, AM Radio,
// Telephone), for the program's node factory; false for other effects.
bool BuildAudioClipNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, const LEffect& effect, int64_t startMs,
                        int64_t endMs);

// The gain points of a percent parameter over start..end milliseconds.
void BuildGainCurve(const LEffectParam& param, int64_t startMs, int64_t endMs, std::vector<LGainPoint>* points);
// The pan points of a pan parameter (-100 left .. 100 right) for a stream
// of the channel count.
void BuildPanCurve(const LEffectParam& param, int64_t startMs, int64_t endMs, uint8_t channels,
                   std::vector<LPanPoint>* points);

// The slope of a compressor ratio index (0..6; others 0).
double CompressorRatioSlope(int32_t index);
