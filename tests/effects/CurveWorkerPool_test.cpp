// The curve worker pool: the same pixels as the single-thread routine,
// bands of rows, cancelling, refused images, and FFmpeg's lut1d filter as an
// outside judge of the tables.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/CurveRows.h"
#include "effects/CurveTable.h"
#include "effects/CurveWorkerPool.h"
#include "frame/ImageBuffer.h"

namespace {

// A BGRA image of random pixels (alpha included).
void RandomImage(LImageBuffer& image, int32_t width, int32_t height, uint32_t seed) {
  LImageFormat format;
  format.Set(kPixelBgra32, width, height);
  image.Allocate(format);
  ASSERT_TRUE(image.IsValid());
  // The pixel sequence depends on the seed and the size alone, so two calls with equal arguments
  // give equal images. SingleThread and the pool tests rely on this to start from the same picture
  // without copying a buffer.
  std::mt19937 random(seed);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = image.GetBits() + y * image.stride0;
    for (int32_t x = 0; x < width * 4; ++x) row[x] = static_cast<uint8_t>(random());
  }
}

void RandomCurve(LCurveTable& curve, uint32_t seed) {
  std::mt19937 random(seed);
  for (uint8_t& entry : curve.table) entry = static_cast<uint8_t>(random());
}

// Copies width * 4 bytes of a row and steps by the stride, so padding at a row's end never enters
// the comparison of two buffers.
std::vector<uint8_t> Pixels(LImageBuffer& image) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.GetBits() + y * image.stride0;
    out.insert(out.end(), row, row + image.width * 4);
  }
  return out;
}

// Four unrelated random tables with fixed seeds. Because they differ and are not monotonic, a
// swapped channel, or a master curve applied before the channel curve instead of after it, shows
// up as wrong pixels.
struct Curves {
  LCurveTable master, red, green, blue;
  Curves() {
    RandomCurve(master, 1);
    RandomCurve(red, 2);
    RandomCurve(green, 3);
    RandomCurve(blue, 4);
  }
};

// What one thread makes of the image.
std::vector<uint8_t> SingleThread(const Curves& c, int32_t width, int32_t height, uint32_t seed) {
  LImageBuffer image;
  RandomImage(image, width, height, seed);
  LSilentProgressSink sink;
  EXPECT_EQ(ApplyCurvesToRows(image, 0, height, c.master, c.red, c.green, c.blue, sink), 0);
  return Pixels(image);
}

TEST(CurveRows, ChannelsGoThroughTheirCurveThenTheMasterAndAlphaStays) {
  Curves c;
  LImageBuffer image;
  RandomImage(image, 5, 4, 7);
  std::vector<uint8_t> before = Pixels(image);
  LSilentProgressSink sink;
  // The second argument is the first row and the third a row count, so this call covers rows 1 and
  // 2 of the four.
  EXPECT_EQ(ApplyCurvesToRows(image, 1, 2, c.master, c.red, c.green, c.blue, sink), 0);
  std::vector<uint8_t> after = Pixels(image);
  for (size_t i = 0; i < before.size(); i += 4) {
    // A row holds 5 * 4 = 20 bytes, so the band is bytes 20 to 59. Rows 0 and 3 on either side
    // must come back unchanged.
    bool inBand = i >= 5 * 4 && i < 3 * 5 * 4;
    uint8_t b = before[i], g = before[i + 1], r = before[i + 2];
    EXPECT_EQ(after[i], inBand ? c.master.table[c.blue.table[b]] : b) << i;
    EXPECT_EQ(after[i + 1], inBand ? c.master.table[c.green.table[g]] : g) << i;
    EXPECT_EQ(after[i + 2], inBand ? c.master.table[c.red.table[r]] : r) << i;
    EXPECT_EQ(after[i + 3], before[i + 3]) << i;
  }
  // A count of zero is a valid request and reports success. The next call asks for rows 3 and 4 of
  // an image whose last row is 3, and the whole request is refused with 2.
  EXPECT_EQ(ApplyCurvesToRows(image, 0, 0, c.master, c.red, c.green, c.blue, sink), 0);
  EXPECT_EQ(ApplyCurvesToRows(image, 3, 2, c.master, c.red, c.green, c.blue, sink), 2);  // past the end
}

// Cancelled from the start: every wait and every question says so.
class CancelledSink : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return cancelled; }
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override {
    // With the flag cleared the wait goes to the base sink, so one object can cancel a first run
    // and then serve a second one normally.
    return cancelled ? LWaitResult(LWaitResult::kCancelled) : LSilentProgressSink::WaitForHandle(handle, ms);
  }
  bool cancelled = true;
};

TEST(CurveRows, ACancelEndsTheWorkAfterTheRow) {
  Curves c;
  LImageBuffer image;
  RandomImage(image, 3, 3, 8);
  std::vector<uint8_t> before = Pixels(image);
  CancelledSink sink;
  // The sink is cancelled before the call, yet one row is still done: the question is asked after
  // a row, not before it. The result 1 reports the cancel.
  EXPECT_EQ(ApplyCurvesToRows(image, 0, 3, c.master, c.red, c.green, c.blue, sink), 1);
  std::vector<uint8_t> after = Pixels(image);
  // Three pixels of four bytes make a row of 12 bytes, so byte 12 is where the untouched rows
  // begin.
  EXPECT_NE(std::vector<uint8_t>(after.begin(), after.begin() + 12),
            std::vector<uint8_t>(before.begin(), before.begin() + 12));
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 12, after.end()),
            std::vector<uint8_t>(before.begin() + 12, before.end()));
}

TEST(CurveWorkerPool, ResultEqualsTheSingleThreadRoutine) {
  Curves c;
  LCurveWorkerPool pool(c.master, c.red, c.green, c.blue);
  ASSERT_GE(pool.WorkerCount(), 1u);
  LSilentProgressSink sink;
  // A height that does not divide evenly, then fewer rows than workers.
  for (int32_t height : {37, static_cast<int32_t>(pool.WorkerCount()) - 1, 1}) {
    // With a single worker the middle height is 0, which would leave no image to work on, so that
    // round is skipped.
    if (height < 1) continue;
    LImageBuffer image;
    RandomImage(image, 203, height, 11);
    EXPECT_EQ(pool.Apply(sink, image), 0);
    EXPECT_EQ(Pixels(image), SingleThread(c, 203, height, 11)) << height;
  }
}

TEST(CurveWorkerPool, CancellingStopsTheWorkersAndTheNextApplyStartsThemAgain) {
  Curves c;
  LCurveWorkerPool pool(c.master, c.red, c.green, c.blue);
  LImageBuffer image;
  RandomImage(image, 64, 64, 5);
  CancelledSink sink;
  // Only the result is checked here, since how many rows the workers finished before they noticed
  // the cancel is not fixed.
  EXPECT_EQ(pool.Apply(sink, image), 1);
  sink.cancelled = false;
  LImageBuffer again;
  // The first image may be partly converted, and a second pass would send those rows through the
  // curves twice. A new image with the same seed gives the clean start that SingleThread also
  // uses.
  RandomImage(again, 64, 64, 5);
  EXPECT_EQ(pool.Apply(sink, again), 0);
  EXPECT_EQ(Pixels(again), SingleThread(c, 64, 64, 5));
}

TEST(CurveWorkerPool, ImagesItCannotReadAreRefused) {
  // Braces are needed around the argument: with round brackets the line would declare a function
  // instead of a pool.
  LCurveWorkerPool pool{LCurveTable()};
  LSilentProgressSink sink;
  LImageBuffer none;
  EXPECT_EQ(pool.Apply(sink, none), 2);
  LImageBuffer image;
  RandomImage(image, 4, 4, 1);
  // The pixels stay allocated while the width becomes 0, so the refusal must come from the size,
  // not from a missing buffer as in the case before.
  image.width = 0;
  EXPECT_EQ(pool.Apply(sink, image), 2);
  LImageBuffer bgr;
  LImageFormat format;
  format.Set(kPixelBgr24, 8, 8);
  bgr.Allocate(format);
  EXPECT_EQ(pool.Apply(sink, bgr), 2);  // three bytes a pixel would be overrun
}

TEST(CurveWorkerPool, IdentityCurvesLeaveThePixels) {
  // Only the master table is passed and the channel tables are left to the constructor, so both
  // kinds of default have to map a byte to itself for this test to hold.
  LCurveWorkerPool pool{LCurveTable()};
  LImageBuffer image;
  RandomImage(image, 31, 17, 3);
  std::vector<uint8_t> before = Pixels(image);
  LSilentProgressSink sink;
  EXPECT_EQ(pool.Apply(sink, image), 0);
  EXPECT_EQ(Pixels(image), before);
}

// FFmpeg's lut1d filter reads the same tables from a ".cube" file and must
// give the same pixels. The filter truncates its scaled result, so each
// entry stands a quarter level above its byte value.
TEST(CurveWorkerPool, FfmpegLut1dAgreesWithThePool) {
  Curves c;
  LCurveWorkerPool pool(c.master, c.red, c.green, c.blue);
  const int32_t width = 256, height = 96;
  LImageBuffer image;
  RandomImage(image, width, height, 21);
  // Apply works in place, so the input for FFmpeg has to be saved before the pool runs.
  std::vector<uint8_t> input = Pixels(image);
  LSilentProgressSink sink;
  ASSERT_EQ(pool.Apply(sink, image), 0);

  ScratchFolder folder;
  LCurveLookup lookup;
  // A one-dimensional table file has one column per channel and no separate master, so the lookup
  // must already hold the channel curve followed by the master.
  BuildCurveLookup(&lookup, pool.master, pool.red, pool.green, pool.blue);
  std::string cube = "LUT_1D_SIZE 256\n";
  for (int i = 0; i < 256; ++i) {
    char line[96];
    // An entry of 100 is written as 100.25 / 255 = 0.393137255. Scaled back by 255 it is about
    // 100.25 and truncates to 100, whereas an exact 100 could land a hair below and truncate to
    // 99.
    std::snprintf(line, sizeof line, "%.9f %.9f %.9f\n", (lookup.red[i] + 0.25) / 255.0,
                  (lookup.green[i] + 0.25) / 255.0, (lookup.blue[i] + 0.25) / 255.0);
    cube += line;
  }
  WriteBytes(folder.Native("curves.cube"), cube);
  WriteBytes(folder.Native("in.bgra"), std::string(input.begin(), input.end()));
  // The picture goes to a file, so standard output is free for messages. Standard error is joined
  // to it because popen reads standard output only.
  std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(width) + "x" +
                        std::to_string(height) + " -i '" + folder.Native("in.bgra") + "' -vf \"lut1d=file='" +
                        folder.Native("curves.cube") + "':interp=nearest\" -f rawvideo -pix_fmt bgra '" +
                        folder.Native("out.bgra") + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string messages;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) messages.append(buffer, n);
  // The pipe has been read to its end by now, so the child cannot hang on a full pipe while pclose
  // waits for it to exit.
  int status = pclose(pipe);
  ASSERT_EQ(status, 0) << "ffmpeg (Debian's ffmpeg package, scripts/deps.sh) failed: " << messages;
  std::string judged = ReadBytes(folder.Native("out.bgra"));
  std::vector<uint8_t> ours = Pixels(image);
  // The sizes must match before the comparison, because std::equal takes its length from our
  // pixels and would otherwise read past a shorter output.
  ASSERT_EQ(judged.size(), ours.size());
  EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reinterpret_cast<const uint8_t*>(judged.data())));
}

}  // namespace
