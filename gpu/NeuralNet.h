// The neural-network interface the voice clean-up runs: a network takes one
// float tensor, runs, and leaves an output tensor. The noisy-voice mask
// network comes in a CPU and a GPU form, made empty and then loaded from a
// ".nn" model file; the neural-network runtime registers the factory that
// makes them (until one is registered no network can be made, and the
// clean-up reports its model missing).
#pragma once

#include <cstdint>

class LNnTensor;
class LProgressSink;

class LNeuralNet {
 public:
  LNeuralNet() = default;
  virtual ~LNeuralNet();
  LNeuralNet(const LNeuralNet&) = delete;
  LNeuralNet& operator=(const LNeuralNet&) = delete;

  // Copies the tensor's values in; false when its size is not the input's.
  virtual bool SetInput(const LNnTensor& input) = 0;
  // 0 done, 1 cancelled through the sink (may be null), 2 failed.
  virtual int32_t Run(LProgressSink* progress) = 0;
  // The output of the last run; null when there is none.
  virtual const LNnTensor* Output() const = 0;
};

// The mask network of the noisy-voice clean-up: input bins x 128
// magnitudes (row b the 128 frames of bin b), output one value per cell.
class LNoisyVoiceNet : public LNeuralNet {
 public:
  // Reads the parameters from a ".nn" model file; false when it does not
  // load (the caller then destroys the object).
  virtual bool Load(const char16_t* path) = 0;
};

// Makes an empty network of the GPU form (gpu set) or the CPU form; null
// when it cannot.
using LNoisyVoiceNetFactory = LNoisyVoiceNet* (*)(bool gpu);
// The runtime's factory (null removes it).
void SetNoisyVoiceNetFactory(LNoisyVoiceNetFactory factory);
bool HasNoisyVoiceNetFactory();
// Null without a registered factory or when the factory gives none.
LNoisyVoiceNet* CreateNoisyVoiceNet(bool gpu);
