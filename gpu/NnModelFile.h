// ".nn" model files: an "lsdf" chunk file of kind 45 holding one chunk 2000
// per layer, in it one chunk 2001 per unit, in that the unit's weights
// (1006, raw f32 array) and bias (1007, one f32). The reader turns a file
// into plain layer and unit records a network takes its parameters from;
// every read is bounded: each chunk must lie inside its parent and the
// file, a weights item must be whole floats, and the floats of the whole
// file are capped by the caller, so a damaged or hostile file can neither
// overread nor make the reader allocate more than the cap.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint16_t kNnLayerTag = 2000;
inline constexpr uint16_t kNnUnitTag = 2001;
inline constexpr uint16_t kNnWeightsTag = 1006;
inline constexpr uint16_t kNnBiasTag = 1007;

struct LNnModelUnit {
  std::vector<float> weights;
  float bias = 0.0f;
  bool hasBias = false;
};

struct LNnModelLayer {
  std::vector<LNnModelUnit> units;
};

// 0 read, 2 failed (no file, not a model file, a damaged chunk, more
// floats than maxFloats). Unknown chunks are skipped; *layers holds
// nothing on failure.
int32_t ReadNnModelFile(const char16_t* path, uint64_t maxFloats, std::vector<LNnModelLayer>* layers);

// Writes the layers (bias before weights in each unit), through a new file
// renamed over the target once complete. False when any write failed.
bool WriteNnModelFile(const char16_t* path, const std::vector<LNnModelLayer>& layers);
