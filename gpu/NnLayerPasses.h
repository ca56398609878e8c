// The GPU forward passes of two neural-network layer kinds over float
// buffers on the float device: a depthwise one-dimensional convolution
// (channels C of length L, kernel K, stride S, padding P) and a dense layer.
// The convolution adds one kernel tap of one channel group per pass,
// alternating the running sum between the output and a scratch buffer, then
// adds the bias and applies the activation.
#pragma once

#include <cstdint>

#include "gpu/GpuBuffer.h"

// What follows the bias: 0 none, 1 ReLU, 2 tanh, 3 sigmoid.
enum class LNnActivation : uint32_t { kNone = 0, kRelu = 1, kTanh = 2, kSigmoid = 3 };

// T = (L + 2P - K) div S + 1; false for stride 0 or a length below 1.
bool Conv1dOutputLength(int64_t length, int64_t kernel, int64_t stride, int64_t padding, int64_t* outputLength);

// Channels per accumulation pass: 16 on devices the probe finds able, else 2.
int32_t NnChannelGroup();

class LNnConv1dLayer {
 public:
  int64_t length = 0, kernel = 0, stride = 0, padding = 0;
  int32_t channels = 0;
  uint64_t outputCount = 0;  // channels x T once sized
  LNnActivation activation = LNnActivation::kNone;
  // input: channels x length; weights: channels x kernel; bias: channels;
  // output: channels x T.
  LGpuBuffer input, weights, bias, output;
  // Passes run by the last ConvolveGpu (tests read it).
  int32_t passes = 0;

  // The convolution and its bias into the output; false on a bad geometry
  // (stride 0, sizes that overflow or exceed the device) or a failed pass.
  bool ConvolveGpu();
  // ConvolveGpu, then the activation; nothing with stride 0.
  bool ForwardGpu();
};

class LNnDenseLayer {
 public:
  int32_t outputFeatures = 0, inputFeatures = 0;
  uint64_t inputCount = 0, weightCount = 0, outputCount = 0;
  LNnActivation activation = LNnActivation::kNone;
  // input: R x I; weights: F x I; bias: F; output: R x F.
  LGpuBuffer input, weights, bias, output;

  // output = input x weights^T + bias, one thread per output element.
  bool MultiplyGpu();
  bool ForwardGpu();
};
