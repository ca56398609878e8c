// The transport stream receiver pin: only transport streams are taken, and
// the graph's stop releases a Receive that waits for room with S_FALSE.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Eventually.h"
#include "effects/TsReceiverPin.h"

namespace {

// Checks which media types the receiver pin takes and how its stop frees a blocked writer. Sample
// lends out bytes it does not own, with a length that may be claimed without any data behind it.
class Sample : public LStreamSample {
 public:
  Sample(const uint8_t* data, int64_t n) : data_(data), n_(n) {}
  int64_t DataLength() const override { return n_; }
  const uint8_t* Data() const override { return data_; }

 private:
  const uint8_t* data_;
  int64_t n_;
};

TEST(TsReceiverPin, TakesTransportStreamsAndStopReleasesAWaitingReceive) {
  LTsReceiverPin pin(101);
  const LStreamMediaType ts = {kMediaTypeStream, kMediaSubtypeMpeg2Transport};
  const LStreamMediaType program = {kMediaTypeStream, kMediaSubtypeMpeg2Program};
  EXPECT_TRUE(pin.CheckMediaType(&ts));
  EXPECT_FALSE(pin.CheckMediaType(&program));

  std::vector<uint8_t> bytes(90, 0x47);
  // The first sample takes 90 of the 101 bytes and the one without data adds nothing, so the
  // second's 60 cannot fit.
  Sample first(bytes.data(), 90), second(bytes.data(), 60), empty(nullptr, 60);
  const LStreamSample* both[] = {&first, &empty};
  int64_t processed = 0;
  ASSERT_EQ(pin.ReceiveMultiple(both, 2, &processed), kSampleOk);
  EXPECT_EQ(processed, 2);
  int32_t result = -1;
  std::thread writer([&] { result = pin.Receive(&second); });
  // Stopping earlier could miss the waiting state, which is the case under test.
  ASSERT_TRUE(Eventually([&] { return pin.Ring().WriterWaiting(); }));
  pin.Stop();
  writer.join();
  EXPECT_EQ(result, kSampleStopped);
  uint8_t out[10];
  EXPECT_EQ(pin.Read(out, 10), 0);
}

}  // namespace
