/*
 * Runs the buffer passes on a CPU device and compares the floats read back with values worked out
 * by hand or by a plain loop. Inputs are allocated from vectors, parameters travel in a constant
 * block, and the pass writes into buffers whose size was fixed beforehand. The multiply, norm and
 * batch norm passes find the buffer layout through shape records, while the compute passes take
 * their sizes as integers in the block. Compute passes additionally need a level 11 adapter, which
 * the fixture supplies by default.
 */
#include <cfloat>
#include <vector>

#include "FakeAdapters.h"
#include "gpu/GpuBuffer.h"
#include "gpu/GpuBufferPasses.h"
#include "gpu/GpuCompute.h"
#include "gpu/GpuDevice.h"

namespace {

class BufferPassTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1ull << 30)};
    ASSERT_TRUE(IsFloatGpuUsable());
  }
  // EXPECT is used because ASSERT cannot return from a function that yields a value.
  static std::vector<float> Read(LGpuBuffer& b) {
    std::vector<float> v(b.count);
    EXPECT_TRUE(b.Read(v.data(), v.size()));
    return v;
  }
};

// Each field takes four bytes in the order given, so a pass finds field n at byte 4n.
LGpuConstants Block(std::initializer_list<uint32_t> fields) {
  LGpuConstants c;
  for (uint32_t f : fields) c.Append(&f, 4);
  return c;
}

TEST_F(BufferPassTest, ShapeRecordsStopAt512BytesAndNeedValidBuffers) {
  LGpuBuffer b(100, false);
  LGpuConstants block;
  block.length = 480;
  // The return value is the record's position in four-byte units, 480 / 4 = 120. A record is 32
  // bytes, three integers followed by five floats, so this one ends exactly at 512.
  EXPECT_EQ(block.AppendBufferShape(b), 120);
  EXPECT_EQ(block.length, 512u);
  int32_t ints[3];
  float floats[5];
  std::memcpy(ints, block.data + 480, 12);
  std::memcpy(floats, block.data + 492, 20);
  EXPECT_EQ(ints[0], 100);
  EXPECT_EQ(ints[2], 100);
  EXPECT_FLOAT_EQ(floats[0], 0.01f);
  EXPECT_FLOAT_EQ(floats[3], 0.01f);
  // Starting one byte later the record would end at 513. It is refused whole and the length stays
  // as it was.
  block.length = 481;
  EXPECT_EQ(block.AppendBufferShape(b), -1);
  EXPECT_EQ(block.length, 481u);
  // 100 elements cannot live in 10 x 9: not valid, no shape, an empty input.
  LGpuBuffer odd;
  // The texture handle is borrowed from b, so two buffers hold it until it is cleared at the end
  // of the test; otherwise both would release it.
  odd.texture = b.texture;
  odd.width = 10;
  odd.height = 9;
  odd.count = 100;
  block.length = 0;
  EXPECT_EQ(block.AppendBufferShape(odd), -1);
  std::vector<float> ramp = {1, 2, 3, 4};
  LGpuBuffer x, out(4, false);
  ASSERT_TRUE(x.Allocate(ramp.data(), 4, false));
  // An invalid input does not fail the pass: it reads as zeros, so each product is 0.
  ASSERT_TRUE(RunGpuBufferMultiply(out, x, odd));
  EXPECT_EQ(Read(out), std::vector<float>(4, 0.0f));
  odd.texture = 0;  // not ours to release
}

TEST_F(BufferPassTest, FixedPixelKernels) {
  std::vector<float> a = {1, 2, 3, 4, 5}, b = {2, 2, 0.5f, -1, 10};
  LGpuBuffer x, y, out(5, false);
  ASSERT_TRUE(x.Allocate(a.data(), 5, false));
  ASSERT_TRUE(y.Allocate(b.data(), 5, true));  // the structured form is converted for reading
  ASSERT_TRUE(RunGpuBufferMultiply(out, x, y));
  EXPECT_EQ(Read(out), (std::vector<float>{2, 4, 1.5f, -4, 50}));

  // (x - mean) / sqrt(variance) x weight + bias, mean and variance at element 0.
  std::vector<float> meanV = {3, 99}, varianceV = {4, 99}, zero = {0};
  LGpuBuffer mean, variance, none;
  ASSERT_TRUE(mean.Allocate(meanV.data(), 2, false));
  ASSERT_TRUE(variance.Allocate(varianceV.data(), 2, false));
  // Here y is the weight and x the bias. Element 0 gives (1 - 3) / 2 x 2 + 1 = -1. The 99s would
  // spoil the results if the kernel read mean or variance beyond element 0.
  ASSERT_TRUE(RunGpuBufferNorm(out, x, mean, variance, y, x));
  EXPECT_EQ(Read(out), (std::vector<float>{-1, 1, 3, 3.5f, 15}));
  ASSERT_TRUE(variance.Allocate(zero.data(), 1, false));  // variance 0 divides by 1
  ASSERT_TRUE(RunGpuBufferNorm(out, x, mean, variance, y, x));
  // With the divisor replaced by 1, element 4 becomes (5 - 3) x 10 + 5 = 25, where a plain
  // division by zero would have given infinity.
  EXPECT_EQ(Read(out), (std::vector<float>{-3, 0, 3, 3, 25}));

  LGpuConstants tooLong;
  tooLong.length = 513;
  static LGpuShaderRef multiply = {2029, 0, -1, 0, 0, -1};
  EXPECT_FALSE(RunGpuBufferPass2(multiply, &tooLong, out, x, y));
  static LGpuShaderRef unknown = {4000, 4001, -1, 0, 0, -1};
  EXPECT_FALSE(RunGpuBufferPass1(unknown, out, x));
}

TEST_F(BufferPassTest, BatchNormFindsTheChannelFromTheShapes) {
  std::vector<float> input(12);
  for (int i = 0; i < 12; ++i) input[i] = float(i);
  std::vector<float> meanV = {1, 2, 3}, varianceV = {4, 0, -1}, scaleV = {2, 3, 4}, biasV = {10, 20, 30};
  LGpuBuffer in, mean, variance, scale, bias, out(12, false);
  ASSERT_TRUE(in.Allocate(input.data(), 12, false));
  ASSERT_TRUE(mean.Allocate(meanV.data(), 3, false));
  ASSERT_TRUE(variance.Allocate(varianceV.data(), 3, false));
  ASSERT_TRUE(scale.Allocate(scaleV.data(), 3, false));
  ASSERT_TRUE(bias.Allocate(biasV.data(), 3, false));
  LGpuConstants block;
  // The order of the records matters: the output shape sits at position 0 and the mean's at 8, one
  // 32-byte record later. Twelve elements over three means make four per channel.
  ASSERT_EQ(block.AppendBufferShape(out), 0);
  ASSERT_EQ(block.AppendBufferShape(mean), 8);
  ASSERT_TRUE(RunGpuBatchNorm(block, out, in, mean, variance, scale, bias));
  std::vector<float> expected(12);
  // The factors are 1 / sqrt(4) = 0.5, then 1 for the zero and negative variances. Element 5 lies
  // in channel 5 / 4 = 1 and gives (5 - 2) x 1 x 3 + 20 = 29.
  float r[3] = {0.5f, 1, 1};
  for (int i = 0; i < 12; ++i) {
    int c = i / 4;
    expected[i] = (input[i] - meanV[c]) * r[c] * scaleV[c] + biasV[c];
  }
  EXPECT_EQ(Read(out), expected);
}

TEST_F(BufferPassTest, QkPassMasksOnlyAboveTheDiagonal) {
  // Two heads of 3 x 3 scores plus two spare elements, which must come back unchanged.
  std::vector<float> start(2 * 9 + 2, 7.0f);
  LGpuBuffer scores;
  ASSERT_TRUE(scores.Allocate(start.data(), start.size(), false));
  LGpuConstants block = Block({2, 3, 9, 1});
  const uint32_t groups[3] = {1, 1, 2};
  ASSERT_TRUE(RunGpuQkPassOnBuffer(groups, block, scores));
  std::vector<float> got = Read(scores);
  for (size_t i = 0; i < got.size(); ++i) {
    size_t head = i / 9, r = (i % 9) / 3, c = i % 3;
    // Element 10 is head 1, row 0, column 1 and is masked. Elements 18 and 19 fall in head 2, past
    // the last one. The mask is the lowest finite float, not infinity.
    bool masked = head < 2 && c > r;
    EXPECT_EQ(got[i], masked ? -FLT_MAX : 7.0f) << i;
  }
}

TEST_F(BufferPassTest, EmbeddingPassAddsOverTheWholeTranspose) {
  std::vector<float> matrix = {0, 1, 2, 3, 4, 5}, add = {100, 200, 300, 400, 500, 600};
  LGpuBuffer in0, in1, out0(6, true), out1(6, true);
  ASSERT_TRUE(in0.Allocate(matrix.data(), 6, false));
  ASSERT_TRUE(in1.Allocate(add.data(), 6, false));
  LGpuConstants block = Block({2, 3, 6});
  const uint32_t groups[3] = {1, 1, 1};
  LGpuBuffer* inputs[2] = {&in0, &in1};
  LGpuBuffer* outputs[2] = {&out0, &out1};
  ASSERT_TRUE(RunGpuEmbeddingPass(groups, groups, block, inputs, outputs));
  // The 2 x 3 matrix is written as its 3 x 2 transpose. The second output adds the other input to
  // that, for example 200 + 3 = 203 at element 1.
  EXPECT_EQ(Read(out0), (std::vector<float>{0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(Read(out1), (std::vector<float>{100, 203, 301, 404, 502, 605}));
  LGpuBuffer invalid;
  LGpuBuffer* bad[2] = {&in0, &invalid};
  EXPECT_FALSE(RunGpuEmbeddingPass(groups, groups, block, bad, outputs));
}

TEST_F(BufferPassTest, ComputeNeedsALevel11Device) {
  // SetUp has already probed the level 11 card, so that state must be dropped before a replaced
  // adapter can take effect. Float passes remain usable at the lower level; only compute is
  // refused.
  ResetGpuForTesting();
  list.adapters = {MakeAdapter(u"Old", 0x10DE, 2, 1ull << 30, 0x9100)};
  ASSERT_TRUE(IsFloatGpuUsable());
  LGpuBuffer scores(9, false);
  LGpuConstants block = Block({1, 3, 9, 1});
  const uint32_t groups[3] = {1, 1, 1};
  EXPECT_FALSE(RunGpuQkPassOnBuffer(groups, block, scores));
}

}  // namespace
