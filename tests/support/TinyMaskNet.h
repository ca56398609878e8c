// A noisy-voice mask network of the tests' own, small enough to compute by
// hand: one layer with one unit per frequency bin, and each cell's value is
// the unit's weight times the cell's magnitude plus its bias. Band models
// pass the bins below a cut (bias 1) and stop the rest (bias 0).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/NeuralNet.h"
#include "gpu/NnFilterSet.h"
#include "gpu/NnModelFile.h"

inline std::atomic<int32_t> gTinyMaskRuns{0};

class LTinyMaskNet final : public LNoisyVoiceNet {
 public:
  bool Load(const char16_t* path) override {
    std::vector<LNnModelLayer> layers;
    if (ReadNnModelFile(path, uint64_t{1} << 20, &layers) != 0 || layers.size() != 1) return false;
    for (const LNnModelUnit& unit : layers[0].units) {
      if (unit.weights.size() != 1) return false;
    }
    units = layers[0].units;
    return !units.empty();
  }
  bool SetInput(const LNnTensor& tensor) override {
    if (tensor.count != units.size() * 128 || !tensor.data) return false;
    input.assign(tensor.data, tensor.data + tensor.count);
    return true;
  }
  int32_t Run(LProgressSink*) override {
    if (input.size() != units.size() * 128) return 2;
    output = std::make_unique<LNnTensor>(this, input.size());
    for (size_t b = 0; b < units.size(); ++b) {
      for (size_t i = 0; i < 128; ++i) {
        output->data[b * 128 + i] = units[b].weights[0] * input[b * 128 + i] + units[b].bias;
      }
    }
    gTinyMaskRuns.fetch_add(1);
    return 0;
  }
  const LNnTensor* Output() const override { return output.get(); }

  std::vector<LNnModelUnit> units;
  std::vector<float> input;
  std::unique_ptr<LNnTensor> output;
};

inline LNoisyVoiceNet* MakeTinyMaskNet(bool) { return new LTinyMaskNet; }

// bins units: weight for all, bias 1 below passBins and 0 from there.
inline bool WriteTinyBandModel(const char16_t* path, int32_t bins, int32_t passBins, float weight) {
  std::vector<LNnModelLayer> layers(1);
  for (int32_t b = 0; b < bins; ++b) {
    LNnModelUnit unit;
    unit.weights = {weight};
    unit.bias = b < passBins ? 1.0f : 0.0f;
    unit.hasBias = true;
    layers[0].units.push_back(unit);
  }
  return WriteNnModelFile(path, layers);
}
