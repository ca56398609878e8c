/*
 * Builds the worker that runs the voice model on the GPU or the CPU. One choice, made at the start
 * of CreateMaskWorker, decides the component to install, the file to load and the kind of network,
 * so these match. A test override takes precedence over the hardware check.
 */
#include "audio/spectral/NoisyVoiceSeparator.h"

#include <atomic>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/system/ZipComponents.h"
#include "base/text/Strings.h"
#include "base/files/Paths.h"
#include "gpu/GpuDevice.h"
#include "gpu/NeuralNet.h"

namespace {

// -1 leaves the choice to the hardware check; 1 forces the GPU, 0 or another positive value the
// CPU.
std::atomic<int32_t> g_pathForTesting{-1};

}  // namespace

bool NoisyVoiceUsesGpu() {
  int32_t chosen = g_pathForTesting.load();
  if (chosen >= 0) return chosen == 1;
  return IsFloatGpuUsable();
}

void SetNoisyVoicePathForTesting(int32_t path) { g_pathForTesting.store(path); }

void LNoisyVoiceSeparator::GetFrameParameters(int32_t* hop, int32_t* frameLength) {
  *hop = 1024;
  *frameLength = 2048;
}

LMaskWorker* LNoisyVoiceSeparator::CreateMaskWorker(LProgressSink* progress, int32_t bins, int32_t first,
                                                    int32_t last, int32_t workerMode) {
  const bool gpu = NoisyVoiceUsesGpu();
  const char16_t* component = gpu ? kNoisyVoiceGpuComponent : kNoisyVoiceCpuComponent;
  char16_t folder[kMaxPath];
  if (!EnsureZipComponentInstalled(component, progress, folder)) {
    modelMissing = true;
    return nullptr;
  }
  char16_t path[kMaxPath];
  // The folder ends in a separator: "%s%s" of folder and file name.
  if (!CombinePath(path, folder, component, u".nn")) return nullptr;
  LNoisyVoiceNet* network = CreateNoisyVoiceNet(gpu);
  if (!network) {
    // No runtime to run the model is as good as no model.
    modelMissing = true;
    return nullptr;
  }
  if (!network->Load(path)) {
    delete network;
    return nullptr;
  }
  // Until the worker exists the network belongs to this function, so a failed load or allocation
  // deletes it. Those failures leave modelMissing untouched: it is set when the component cannot
  // be installed or no network is created.
  auto* worker = new (std::nothrow) LMaskWorker(network, gpu, bins, first, last, workerMode);
  if (!worker) {
    ReportAllocationFailure();
    delete network;
    return nullptr;
  }
  return worker;
}
