/*
 * Holds one process-wide factory pointer in an atomic; creation loads it once, so the pointer
 * tested for null is the one called.
 */
#include "gpu/NeuralNet.h"

#include <atomic>

namespace {

std::atomic<LNoisyVoiceNetFactory> g_noisyVoiceFactory{nullptr};

}  // namespace

LNeuralNet::~LNeuralNet() = default;

void SetNoisyVoiceNetFactory(LNoisyVoiceNetFactory factory) { g_noisyVoiceFactory.store(factory); }

bool HasNoisyVoiceNetFactory() { return g_noisyVoiceFactory.load() != nullptr; }

LNoisyVoiceNet* CreateNoisyVoiceNet(bool gpu) {
  LNoisyVoiceNetFactory factory = g_noisyVoiceFactory.load();
  return factory ? factory(gpu) : nullptr;
}
