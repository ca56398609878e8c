/*
 * Tests the filter sets of a layer and the GPU passes for convolution and dense layers. The filter
 * tests check geometry, refusal of bad sizes and cleanup after a failed allocation. The layer
 * tests upload input, weights and bias, run ForwardGpu and read the output buffer back. Expected
 * values come from double-precision loops in the test and, where Python has NumPy, from a script
 * that reads the same floats from files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FakeAdapters.h"
#include "ProgramOutput.h"
#include "base/containers/CheckedAlloc.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/NnFilterSet.h"
#include "gpu/NnLayerPasses.h"

namespace {

TEST(NnFilterSet, FiltersRecordTheirGeometry) {
  LNnLayer layer;
  ASSERT_TRUE(CreateFilterSet(layer, 16, 3, 64, 64));
  ASSERT_EQ(layer.filterCount, 16);
  for (int32_t i = 0; i < 16; ++i) {
    const LNnFilter& f = *layer.filters[i];
    // A kernel size of 3 gives 3 x 3 x 3 = 27 values, while the product is that of the three dims,
    // 3 x 64 x 64 = 12288.
    EXPECT_EQ(f.count, 27u);
    EXPECT_EQ(f.dims[0], 3u);
    EXPECT_EQ(f.dims[1], 64u);
    EXPECT_EQ(f.dims[2], 64u);
    EXPECT_EQ(f.product, 12288u);
    EXPECT_EQ(f.kernelSize, 3u);
    EXPECT_EQ(f.Kernel(), 0);
    EXPECT_EQ(f.owner, &layer);
    for (uint64_t k = 0; k < f.count; ++k) ASSERT_EQ(f.data[k], 0.0f);
  }
  ASSERT_TRUE(SizeLayerOutput(layer, 4, 5));
  // The filter count is a factor of the output size, 4 x 16 x 5 = 320, so the set has to exist
  // before the output is sized.
  EXPECT_EQ(layer.outputSize, 4u * 16 * 5);
  EXPECT_FALSE(SizeLayerOutput(layer, 0, 5));
  // Nothing made for a zero size, and the old set is gone.
  EXPECT_FALSE(CreateFilterSet(layer, 16, 0, 64, 64));
  EXPECT_EQ(layer.filterCount, 0);
  EXPECT_EQ(layer.filters, nullptr);
  // The same sizes worked above; they fail now because the layer has no filters left.
  EXPECT_FALSE(SizeLayerOutput(layer, 4, 5));
  // Sizes whose product overflows are refused before anything is allocated.
  EXPECT_FALSE(CreateFilterSet(layer, 1u << 30, 1ull << 40, 1, 1));
  EXPECT_EQ(layer.filterCount, 0);
  LNnFilter* input = InitInputFilter3x3(&layer);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->count, 9u);
  EXPECT_EQ(input->product, 131072u);
  // The filter lives in memory from the checked allocator and belongs to no set, so the caller
  // runs the destructor and frees the memory in two steps; delete would not fit.
  input->~LNnFilter();
  CheckedFree(input);
}

int g_filterAllocations = 0;
void* FailEighthFilter(size_t n) {
  // The size test comes first, so only requests the size of a filter advance the counter. Arrays
  // and filter data of other sizes pass through uncounted.
  if (n == sizeof(LNnFilter) && ++g_filterAllocations == 8) return nullptr;
  return malloc(n);
}

TEST(NnFilterSet, ARefusedFilterLeavesNoSet) {
  LNnLayer layer;
  g_filterAllocations = 0;
  const int32_t failures = AllocationFailureCount();
  SetRawAllocatorForTesting(FailEighthFilter);
  // Seven filters exist when the eighth is refused. The layer must then look as if no set had been
  // made, not hold a partly filled one.
  const bool made = CreateFilterSet(layer, 16, 3, 8, 8);
  SetRawAllocatorForTesting(nullptr);
  EXPECT_FALSE(made);
  EXPECT_EQ(layer.filterCount, 0);
  EXPECT_EQ(layer.filters, nullptr);
  EXPECT_EQ(AllocationFailureCount(), failures + 1);
}

TEST(NnLayerPasses, OutputLengthOfTheConvolution) {
  // T is (L + 2P - K) / S + 1, rounded down: 10, 3, 2, 1 gives 9 / 2 + 1 = 5. Refused are a stride
  // of 0, a kernel longer than the padded input (5 against 4), and a padding of 2^62, whose double
  // no longer fits in 64 signed bits.
  struct Case {
    int64_t L, K, S, P;
    bool ok;
    int64_t T;
  } cases[] = {{10, 3, 1, 0, true, 8}, {10, 3, 2, 1, true, 5}, {7, 7, 3, 0, true, 1}, {5, 3, 0, 1, false, 0},
               {2, 5, 1, 1, false, 0}, {INT64_MAX, 1, 1, INT64_MAX / 2 + 1, false, 0}};
  for (const Case& c : cases) {
    int64_t T = -1;
    EXPECT_EQ(Conv1dOutputLength(c.L, c.K, c.S, c.P, &T), c.ok) << c.L << " " << c.K << " " << c.S;
    if (c.ok) EXPECT_EQ(T, c.T);
  }
}

class NnGpuTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1ull << 30)};
    // A fatal failure in SetUp keeps the test body from running, so no layer test goes on without
    // a usable float device.
    ASSERT_TRUE(IsFloatGpuUsable());
  }
  static std::vector<float> Read(LGpuBuffer& b) {
    std::vector<float> v(b.count);
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a vector.
    EXPECT_TRUE(b.Read(v.data(), v.size()));
    return v;
  }
  static std::vector<float> Ramp(size_t n, float scale, float offset) {
    std::vector<float> v(n);
    // A sine gives repeatable values of both signs within 1 of the offset, so ReLU has something
    // to cut and a swapped index changes the result.
    for (size_t i = 0; i < n; ++i) v[i] = std::sin(float(i) * scale) + offset;
    return v;
  }
};

// Strided correlation of each channel with its own kernel, plus bias, then
// the activation.
TEST_F(NnGpuTest, ConvolutionMatchesStridedCorrelation) {
  // These give T = (37 + 4 - 5) / 2 + 1 = 19 outputs for each channel.
  const int64_t C = 40, L = 37, K = 5, S = 2, P = 2;
  std::vector<float> x = Ramp(C * L, 0.37f, 0.0f), w = Ramp(C * K, 0.91f, -0.1f), b = Ramp(C, 1.7f, 0.0f);
  for (LNnActivation activation : {LNnActivation::kNone, LNnActivation::kRelu, LNnActivation::kTanh}) {
    LNnConv1dLayer layer;
    layer.length = L, layer.kernel = K, layer.stride = S, layer.padding = P, layer.channels = C;
    layer.activation = activation;
    ASSERT_TRUE(layer.input.Allocate(x.data(), x.size(), true));
    ASSERT_TRUE(layer.weights.Allocate(w.data(), w.size(), true));
    ASSERT_TRUE(layer.bias.Allocate(b.data(), b.size(), true));
    ASSERT_TRUE(layer.ForwardGpu());
    const int64_t T = (L + 2 * P - K) / S + 1;
    // Channels are packed into groups, rounded up, and each group takes one pass for each kernel
    // position. With groups of 16, for example, 40 channels would need 3 groups and 15 passes.
    EXPECT_EQ(layer.passes, (C + NnChannelGroup() - 1) / NnChannelGroup() * K);
    std::vector<float> got = Read(layer.output);
    ASSERT_EQ(got.size(), size_t(C * T));
    for (int64_t c = 0; c < C; ++c)
      for (int64_t t = 0; t < T; ++t) {
        double sum = b[c];
        for (int64_t i = 0; i < K; ++i) {
          // Positions in the padding count as zero and are skipped. At t = 0 the kernel covers -2
          // to 2, so its first two weights drop out; at t = 18 it covers 34 to 38, and 37 and 38
          // lie past the end.
          int64_t at = t * S + i - P;
          if (at >= 0 && at < L) sum += double(w[c * K + i]) * x[c * L + at];
        }
        double want = activation == LNnActivation::kRelu ? std::max(sum, 0.0)
                      : activation == LNnActivation::kTanh ? std::tanh(sum)
                                                           : sum;
        ASSERT_NEAR(got[c * T + t], want, 1e-5) << c << "," << t;
      }
  }
  LNnConv1dLayer flat;
  // The output length divides by the stride, so a stride of 0 has to be refused by the convolution
  // and by the full forward pass alike.
  flat.length = 8, flat.kernel = 3, flat.stride = 0, flat.channels = 2;
  EXPECT_FALSE(flat.ConvolveGpu());
  EXPECT_FALSE(flat.ForwardGpu());
}

TEST_F(NnGpuTest, DenseLayerIsAProductPlusBias) {
  const int32_t F = 7, I = 13, R = 5;
  std::vector<float> x = Ramp(R * I, 0.3f, 0.0f), w = Ramp(F * I, 0.7f, 0.0f), b = Ramp(F, 1.1f, 0.5f);
  LNnDenseLayer layer;
  // The counts are totals, not rows: the number of input rows, R = 5, follows from 65 / 13.
  layer.outputFeatures = F, layer.inputFeatures = I, layer.inputCount = R * I, layer.weightCount = F * I;
  layer.activation = LNnActivation::kSigmoid;
  ASSERT_TRUE(layer.input.Allocate(x.data(), x.size(), true));
  ASSERT_TRUE(layer.weights.Allocate(w.data(), w.size(), true));
  ASSERT_TRUE(layer.bias.Allocate(b.data(), b.size(), true));
  ASSERT_TRUE(layer.ForwardGpu());
  std::vector<float> got = Read(layer.output);
  ASSERT_EQ(got.size(), size_t(F * R));
  for (int32_t r = 0; r < R; ++r)
    for (int32_t f = 0; f < F; ++f) {
      double sum = b[f];
      // Weights are stored as F rows of I, so output f of row r is the dot product of input row r
      // and weight row f.
      for (int32_t k = 0; k < I; ++k) sum += double(x[r * I + k]) * w[f * I + k];
      ASSERT_NEAR(got[r * F + f], 1 / (1 + std::exp(-sum)), 1e-5);
    }
  layer.weightCount = F * I + 1;  // not F rows of I
  EXPECT_FALSE(layer.MultiplyGpu());
}

// NumPy judges: the convolution as a strided correlation of the padded
// channels plus bias and ReLU, the dense layer as matmul plus bias.
void WriteFloats(const std::string& path, const std::vector<float>& v) {
  // Raw floats in host order without a header, which is what np.fromfile with float32 expects.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(v.data(), sizeof(float), v.size(), f), v.size());
  std::fclose(f);
}

std::vector<double> Judge(const std::string& script) {
  std::istringstream in(ProgramOutput({"/usr/bin/python3", "-c", script}));
  std::vector<double> values;
  // Reading stops at the first word that isn't a number. A script that prints nothing gives an
  // empty vector, which the callers catch by comparing sizes.
  for (double v; in >> v;) values.push_back(v);
  return values;
}

TEST_F(NnGpuTest, NumPyJudgesBothLayers) {
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no NumPy";
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char dirTemplate[] = "/tmp/nn-judge-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  // Here the stride doesn't divide evenly: 53 / 3 is 17, so T is 18 and the remainder is dropped,
  // which the exact division in the test above doesn't cover.
  const int64_t C = 40, L = 53, K = 4, S = 3, P = 2;
  std::vector<float> x = Ramp(C * L, 0.53f, 0.1f), w = Ramp(C * K, 0.29f, -0.2f), b = Ramp(C, 0.8f, 0.0f);
  WriteFloats(dir + "/x", x);
  WriteFloats(dir + "/w", w);
  WriteFloats(dir + "/b", b);
  LNnConv1dLayer conv;
  conv.length = L, conv.kernel = K, conv.stride = S, conv.padding = P, conv.channels = C;
  conv.activation = LNnActivation::kRelu;
  ASSERT_TRUE(conv.input.Allocate(x.data(), x.size(), true));
  ASSERT_TRUE(conv.weights.Allocate(w.data(), w.size(), true));
  ASSERT_TRUE(conv.bias.Allocate(b.data(), b.size(), true));
  ASSERT_TRUE(conv.ForwardGpu());
  std::vector<float> ours = Read(conv.output);
  const std::string load = "import numpy as np\n"
                           "x = np.fromfile('" + dir + "/x', dtype=np.float32).astype(np.float64)\n"
                           "w = np.fromfile('" + dir + "/w', dtype=np.float32).astype(np.float64)\n"
                           "b = np.fromfile('" + dir + "/b', dtype=np.float32).astype(np.float64)\n";
  // The script repeats the sizes as literals, so they have to change together with the constants
  // above. Of the 54 windows over the padded input every third is kept, which leaves 18. repr
  // prints enough digits to read the same double back.
  std::vector<double> theirs = Judge(
      load + "C, L, K, S, P = 40, 53, 4, 3, 2\n"
             "xp = np.pad(x.reshape(C, L), ((0, 0), (P, P)))\n"
             "T = (L + 2 * P - K) // S + 1\n"
             "win = np.lib.stride_tricks.sliding_window_view(xp, K, axis=1)[:, ::S][:, :T]\n"
             "y = np.maximum(np.einsum('ctk,ck->ct', win, w.reshape(C, K)) + b[:, None], 0)\n"
             "print(' '.join(repr(float(v)) for v in y.ravel()))\n");
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], theirs[i], 1e-5) << i;

  const int32_t F = 9, I = 40, R = 6;
  std::vector<float> dx = Ramp(R * I, 0.41f, 0.0f), dw = Ramp(F * I, 0.17f, 0.0f), db = Ramp(F, 0.9f, 0.2f);
  // The files keep their names, so the loading part of the script serves the dense layer
  // unchanged.
  WriteFloats(dir + "/x", dx);
  WriteFloats(dir + "/w", dw);
  WriteFloats(dir + "/b", db);
  LNnDenseLayer dense;
  dense.outputFeatures = F, dense.inputFeatures = I, dense.inputCount = R * I, dense.weightCount = F * I;
  ASSERT_TRUE(dense.input.Allocate(dx.data(), dx.size(), true));
  ASSERT_TRUE(dense.weights.Allocate(dw.data(), dw.size(), true));
  ASSERT_TRUE(dense.bias.Allocate(db.data(), db.size(), true));
  ASSERT_TRUE(dense.ForwardGpu());
  ours = Read(dense.output);
  // 6 x 40 times 40 x 9 gives 6 x 9 values, one row for each input row. No activation is set on
  // this layer, so the plain sum is compared.
  theirs = Judge(load + "y = np.matmul(x.reshape(6, 40), w.reshape(9, 40).T) + b\n"
                        "print(' '.join(repr(float(v)) for v in y.ravel()))\n");
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], theirs[i], 1e-5) << i;
  // rmdir only removes an empty folder, so the files go first.
  for (const char* name : {"/x", "/w", "/b"}) std::remove((dir + name).c_str());
  rmdir(dir.c_str());
}

}  // namespace
