// The packet record's buffer rule and the reader base: defaults of a
// reader without the stream asked for, and the codec private data.
#include "media/containers/ContainerReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An audio-only reader over packets held in memory.
class LListReader : public LContainerReader {
 public:
  explicit LListReader(std::vector<std::vector<uint8_t>> packets) : packets_(std::move(packets)) {}
  // Follows the packet's buffer rule: the packet owns the memory, and the reader only reserves
  // room, copies, then points data at it and sets size. The end of the list and a failed
  // reservation both return false.
  bool ReadPacket(LMediaPacket& packet) override {
    if (next_ >= packets_.size()) return false;
    const std::vector<uint8_t>& p = packets_[next_++];
    uint8_t* buffer = packet.ReserveBuffer(static_cast<int64_t>(p.size()));
    if (!buffer) return false;
    std::memcpy(buffer, p.data(), p.size());
    packet.data = buffer;
    packet.size = static_cast<int64_t>(p.size());
    return true;
  }
  // Ignores the target and rewinds to the first packet.
  bool Seek(int64_t) override {
    next_ = 0;
    return true;
  }
  // Only the audio getters are overridden, so whatever the tests ask about video is answered by
  // the base class.
  int32_t GetAudioStreamId() override { return 1; }
  int32_t GetAudioCodec() override { return kAudioCodecAac; }

 private:
  std::vector<std::vector<uint8_t>> packets_;
  size_t next_ = 0;
};

TEST(MediaPacket, BufferGrowsOnlyForLargerPayloads) {
  // Sizes 10, 100 and 40 take the buffer through first allocation, growth and reuse; the capacity
  // goes 10, 100, 100.
  LListReader reader({std::vector<uint8_t>(10, 1), std::vector<uint8_t>(100, 2), std::vector<uint8_t>(40, 3)});
  LMediaPacket packet;
  EXPECT_EQ(packet.pts, kNoTimestamp);
  ASSERT_TRUE(reader.ReadPacket(packet));
  EXPECT_EQ(packet.capacity, 10);
  ASSERT_TRUE(reader.ReadPacket(packet));
  EXPECT_EQ(packet.capacity, 100);  // exactly the payload
  const uint8_t* grown = packet.buffer;
  ASSERT_TRUE(reader.ReadPacket(packet));
  EXPECT_EQ(packet.buffer, grown);  // a smaller payload reuses it
  EXPECT_EQ(packet.capacity, 100);
  EXPECT_EQ(packet.size, 40);
  EXPECT_EQ(packet.data[39], 3);
  EXPECT_FALSE(reader.ReadPacket(packet));
  // A negative size is refused with null.
  EXPECT_EQ(packet.ReserveBuffer(-1), nullptr);
  packet.FreeBuffer();
  EXPECT_EQ(packet.data, nullptr);  // the payload went with the buffer
  EXPECT_EQ(packet.capacity, 0);
}

TEST(ContainerReader, ReaderWithoutVideoKeepsThePictureOutputs) {
  LListReader reader({});
  // Four different starting values, so a write to any output, or a swap between them, would show.
  int32_t w = 7, h = 8, n = 9, d = 10;
  reader.GetPictureSize(&w, &h, &n, &d);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(d, 10);
  EXPECT_EQ(reader.GetVideoStreamId(), -1);
  EXPECT_EQ(reader.GetVideoCodec(), kVideoCodecUnknown);
  EXPECT_EQ(reader.GetFrameRate(), 0.0);
  EXPECT_EQ(reader.GetNextKeyFrameMs(), LContainerReader::kNextKeyFrameUnknown);
  EXPECT_EQ(reader.GetAudioCodecData(), nullptr);
  EXPECT_FALSE(reader.SeekAudioSample(100));
  EXPECT_FALSE(reader.IsFailed());
  // DV is a run of codec values starting at kVideoCodecDv, so the check must accept more than the
  // first one.
  EXPECT_TRUE(IsDvVideoCodec(kVideoCodecDv + 3));
  EXPECT_FALSE(IsDvVideoCodec(kVideoCodecMjpeg));
}

TEST(ContainerReader, CodecPrivateDataIsCopiedAndKeptOnEmptyInput) {
  LListReader reader({});
  EXPECT_EQ(reader.GetCodecPrivateDataSize(), 0u);
  std::vector<uint8_t> avcc = {1, 0x64, 0, 0x1F, 0xFF};
  reader.SetCodecPrivateData(avcc.data(), avcc.size());
  // Changing the source afterwards shows that the reader holds its own copy.
  avcc[0] = 9;
  ASSERT_EQ(reader.GetCodecPrivateDataSize(), 5u);
  EXPECT_EQ(reader.GetCodecPrivateData()[0], 1);
  // A zero size with a valid pointer and a null pointer with a size both count as empty input;
  // neither clears the five bytes held.
  reader.SetCodecPrivateData(avcc.data(), 0);
  reader.SetCodecPrivateData(nullptr, 3);
  EXPECT_EQ(reader.GetCodecPrivateDataSize(), 5u);
  // Data taken from the held block itself survives the exchange.
  reader.SetCodecPrivateData(reader.GetCodecPrivateData() + 1, 2);
  // The source was bytes 1 and 2 of the block being replaced, 0x64 and 0, so the old block has to
  // stay alive until they are copied.
  ASSERT_EQ(reader.GetCodecPrivateDataSize(), 2u);
  EXPECT_EQ(reader.GetCodecPrivateData()[0], 0x64);
  EXPECT_EQ(reader.GetCodecPrivateData()[1], 0);
}

}  // namespace
