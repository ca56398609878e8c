// The GPU step of LImageBuffer::ConvertFrom: which conversions it hands to
// the device, in which formats, and that without a usable GPU everything
// stays with the table.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ConversionTestSupport.h"
#include "FakeGpuBackend.h"
#include "frame/ImageGpuConvert.h"

using namespace conversion_test;

namespace {

// Records what it is asked and answers with a picture of one colour.
class RecordingConverter : public LImageGpuConverter {
 public:
  // Returning true tells the caller the device did the work. Only a BGRA32 destination is filled;
  // for NV12 the call is recorded and the pixels are left alone, so tests with NV12 destinations
  // can check the recorded formats but not the picture.
  bool Convert(LImageBuffer& destination, const LImageBuffer& source) override {
    calls.push_back({source.format, destination.format});
    // Each call overwrites this, so it describes the latest source only. BGRA32 gives a whole
    // pixel, other formats just their first byte.
    firstSourcePixel.assign(Pixel(const_cast<LImageBuffer&>(source), 0, 0),
                            Pixel(const_cast<LImageBuffer&>(source), 0, 0) + (source.format == kPixelBgra32 ? 4 : 1));
    if (destination.format == kPixelBgra32) {
      Allocate(destination, kPixelBgra32, source.width, source.height);
      for (int y = 0; y < destination.height; ++y) {
        for (int x = 0; x < destination.width; ++x) std::memcpy(Pixel(destination, x, y), kColour, 4);
      }
    }
    return true;
  }
  static constexpr uint8_t kColour[4] = {0, 0, 255, 255};  // red
  std::vector<std::pair<int32_t, int32_t>> calls;  // (source, destination)
  std::vector<uint8_t> firstSourcePixel;
};

class ConvertOnGpu : public testing::Test {
 protected:
  // The backend makes a GPU usable and the converter does the work; both are registered as raw
  // pointers to members, so TearDown has to clear them before the fixture is destroyed.
  void SetUp() override {
    SetImageGpuBackend(&gpu_);
    SetImageGpuConverter(&converter);
  }
  void TearDown() override {
    SetImageGpuConverter(nullptr);
    SetImageGpuBackend(nullptr);
  }
  RecordingConverter converter;

 private:
  FakeGpu gpu_;
};

}  // namespace

TEST_F(ConvertOnGpu, Nv12DestinationsGetBgraOrLimitedI420) {
  LImageBuffer bgr, yuy2, nv12;
  Allocate(bgr, kPixelBgr24, 4, 2);
  const uint8_t px[3] = {10, 20, 30};
  std::memcpy(Pixel(bgr, 0, 0), px, 3);
  Allocate(yuy2, kPixelYuy2, 4, 2);
  Allocate(nv12, kPixelNv12, 4, 2);
  ASSERT_TRUE(nv12.ConvertFrom(bgr));
  ASSERT_TRUE(nv12.ConvertFrom(yuy2));
  using Call = std::pair<int32_t, int32_t>;
  EXPECT_EQ(converter.calls, (std::vector<Call>{{kPixelBgra32, kPixelNv12}, {kPixelI420, kPixelNv12}}));
  // The YUY2 conversion was the last to be recorded, so BGR24 runs again to bring its first pixel
  // back. It arrives as 10, 20, 30 with alpha 255 added by the widening to BGRA32.
  nv12.ConvertFrom(bgr);
  EXPECT_EQ(converter.firstSourcePixel, (std::vector<uint8_t>{10, 20, 30, 255}));
}

TEST_F(ConvertOnGpu, Nv12SourcesLeaveTheDeviceAsBgraAndGoOnByTheTable) {
  LImageBuffer nv12, rgb565, bgra;
  Allocate(nv12, kPixelNv12, 4, 2);
  Allocate(rgb565, kPixelRgb565, 4, 2);
  Allocate(bgra, kPixelBgra32, 4, 2);
  ASSERT_TRUE(rgb565.ConvertFrom(nv12));
  ASSERT_TRUE(bgra.ConvertFrom(nv12));
  using Call = std::pair<int32_t, int32_t>;
  EXPECT_EQ(converter.calls, (std::vector<Call>{{kPixelNv12, kPixelBgra32}, {kPixelNv12, kPixelBgra32}}));
  const uint8_t* p = Pixel(rgb565, 3, 1);
  // The device answered pure red, and the table narrowed it: red 255 becomes 31, and 31 << 11 is
  // 0xF800.
  EXPECT_EQ(p[0] | p[1] << 8, 0xF800);
}

TEST_F(ConvertOnGpu, PlainCpuPairsNeverReachTheDevice) {
  LImageBuffer bgra, bgr;
  Allocate(bgra, kPixelBgra32, 4, 2);
  Allocate(bgr, kPixelBgr24, 4, 2);
  ASSERT_TRUE(bgr.ConvertFrom(bgra));
  EXPECT_TRUE(converter.calls.empty());
}

// A plain TEST, so no backend is registered by the fixture.
TEST(ConvertOnGpuWithoutDevice, Nv12PairsOutsideTheTableAreRefused) {
  RecordingConverter converter;
  SetImageGpuConverter(&converter);  // registered, but no usable GPU
  LImageBuffer bgr, nv12;
  Allocate(bgr, kPixelBgr24, 4, 2);
  Allocate(nv12, kPixelNv12, 4, 2);
  EXPECT_FALSE(nv12.ConvertFrom(bgr));
  EXPECT_TRUE(converter.calls.empty());
  // The converter is a local, so its pointer must be withdrawn before the scope ends.
  SetImageGpuConverter(nullptr);
}
