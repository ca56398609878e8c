// The tape transport over a simulated deck: timecode into milliseconds,
// the PAL flag from the input signal, missing parts and bad BCD.
#include "media/tape/TapeTransport.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a tape deck whose parts, input signal and timecode the tests set through plain
// fields. The fixture registers it under a name, LTapeTransport opens it by that name, and
// GetTimecodeMs turns the packed hours, minutes, seconds and frames into milliseconds. lastFlags
// keeps the flags of the latest read for checking.
class LSimulatedDeck : public LTapeDevice {
 public:
  bool HasTransport() override { return transport; }
  bool HasExtDevice() override { return true; }
  bool HasTimecodeReader() override { return reader; }
  bool GetTransportBasicParameter(int32_t parameter, int32_t* value) override {
    if (parameter != kTransportInputSignal) return false;
    *value = signal;
    return true;
  }
  bool GetTimecode(uint32_t flags, uint32_t* value) override {
    lastFlags = flags;
    *value = frames;
    return readWorks;
  }
  bool transport = true, reader = true, readWorks = true;
  int32_t signal = 5000;
  uint32_t frames = 0x01020315;
  uint32_t lastFlags = 0;
};

class TapeTransport : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTapeDevice(u"Deck", &deck); }
  // Registering null takes the name away before the deck member is destroyed.
  void TearDown() override { RegisterTapeDevice(u"Deck", nullptr); }
  LSimulatedDeck deck;
  LTapeTransport tape;
};

TEST_F(TapeTransport, TimecodeReadsInMillisecondsWithTheSignalsFrameRate) {
  // One byte each holds hours, minutes, seconds and frames: 3600000 + 120000 + 3000 ms, plus 15
  // frames, 500 ms at 30 or 600 at 25. 29 frames at 30 are 966.67 ms, rounded to 967.
  struct Case {
    int32_t signal;
    uint32_t frames;
    int64_t ms;
  } cases[] = {
      {5000, 0x01020315, 3723500},  // 1 h 2 min 3 s 15 frames at 30
      {5040, 0x01020315, 3723600},  // at 25
      {5041, 0x01020315, 3723600},
      {5000, 0x0102037F, 3723000},  // no frames: whole seconds
      {5000, 0x010203FF, 3723000},
      {5000, 0x00000029, 967},
  };
  for (const Case& c : cases) {
    deck.signal = c.signal;
    deck.frames = c.frames;
    ASSERT_TRUE(tape.Open(u"Deck"));
    int64_t ms = -1;
    ASSERT_TRUE(tape.GetTimecodeMs(&ms)) << std::hex << c.frames;
    EXPECT_EQ(ms, c.ms) << std::hex << c.frames;
    EXPECT_EQ(deck.lastFlags, kTimecodeReadFlags);
  }
}

TEST_F(TapeTransport, InvalidDigitsGiveNoPosition) {
  // Each value has one digit above 9, in the hours, the minutes, or either frame digit. The result
  // stays 42 because it is written on success alone.
  for (uint32_t frames : {0x0A020315u, 0x01F20315u, 0x010203A0u, 0x0102031Au}) {
    deck.frames = frames;
    ASSERT_TRUE(tape.Open(u"Deck"));
    int64_t ms = 42;
    EXPECT_FALSE(tape.GetTimecodeMs(&ms)) << std::hex << frames;
    EXPECT_EQ(ms, 42);
  }
}

TEST_F(TapeTransport, MissingPartsAndDevices) {
  deck.reader = false;
  EXPECT_TRUE(tape.Open(u"Deck"));  // opens, but never has a position
  int64_t ms = 0;
  EXPECT_FALSE(tape.GetTimecodeMs(&ms));
  deck.reader = true;
  deck.transport = false;
  deck.signal = 5040;
  ASSERT_TRUE(tape.Open(u"Deck"));
  EXPECT_FALSE(tape.pal);  // no transport, no signal read
  ASSERT_TRUE(tape.GetTimecodeMs(&ms));
  // Signal 5040 would have given 3723600 at 25 frames; without a transport the rate stays 30.
  EXPECT_EQ(ms, 3723500);
  deck.readWorks = false;
  EXPECT_FALSE(tape.GetTimecodeMs(&ms));
  EXPECT_FALSE(tape.Open(u"Other deck"));
  // A failed Open also lets go of the reader from the deck opened before.
  EXPECT_EQ(tape.timecodeReader, nullptr);
}

}  // namespace
