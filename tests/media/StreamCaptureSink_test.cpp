// The transport stream capture sink: one thread writes samples, another
// reads; a full ring holds the writer, a short ring holds the reader, Stop
// releases both. FFmpeg's "mpegts" demuxer, reading through a callback as
// the capture source does, must find the packets ffprobe finds in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "Eventually.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "media/directshow/StreamCaptureSink.h"

namespace {

// Drives LStreamCaptureSink from two threads, with Receive as the writing side and Read as the
// reading side of one ring. BytesSample wraps plain bytes as the sample type Receive takes, and
// Counting makes data whose order can be checked. The blocking tests wait until the ring reports a
// waiting thread before they act, so the wait really takes place. The last test puts the sink
// behind an FFmpeg read callback and compares the demuxed packets with ffprobe's.
class BytesSample : public LStreamSample {
 public:
  BytesSample(const uint8_t* data, int64_t n) : data_(data), n_(n) {}
  int64_t DataLength() const override { return n_; }
  const uint8_t* Data() const override { return data_; }

 private:
  // Borrowed, not copied: the buffer must outlive the sample.
  const uint8_t* data_;
  int64_t n_;
};

// Each byte is 7 more than the one before, modulo 256, so lost, repeated or shifted bytes show up
// in a comparison. A start of 3 gives 3, 10, 17 and so on, which tells two samples apart.
std::vector<uint8_t> Counting(size_t n, int start = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + i * 7);
  return v;
}

TEST(StreamCaptureSink, TakesOnlyTransportStreamsAndOffersTheStreamType) {
  LStreamCaptureSink sink;
  const LStreamMediaType ts = {kMediaTypeStream, kMediaSubtypeMpeg2Transport};
  // The null subtype is refused here although it is the very one EnumMediaTypes offers below: the
  // offer leaves the subtype open, the check does not.
  const LStreamMediaType bare = {kMediaTypeStream, kGuidNull};
  const LStreamMediaType program = {kMediaTypeStream, kMediaSubtypeMpeg2Program};
  EXPECT_TRUE(sink.CheckMediaType(&ts));
  EXPECT_FALSE(sink.CheckMediaType(&bare));
  EXPECT_FALSE(sink.CheckMediaType(&program));
  EXPECT_FALSE(sink.CheckMediaType(nullptr));
  LSingleMediaTypeEnum* types = sink.EnumMediaTypes();
  ASSERT_NE(types, nullptr);
  LStreamMediaType offered;
  ASSERT_TRUE(types->Next(&offered));
  EXPECT_TRUE(offered.major == kMediaTypeStream && offered.subtype == kGuidNull);
  // The list has exactly one entry, so the second call finds nothing.
  EXPECT_FALSE(types->Next(&offered));
  // The enumerator belongs to the caller.
  delete types;
  EXPECT_EQ(sink.Receive(nullptr), kSampleNullPointer);
  int64_t processed = -1;
  EXPECT_EQ(sink.ReceiveMultiple(nullptr, 1, &processed), kSampleNullPointer);
}

TEST(StreamCaptureSink, AShortRingHoldsTheReaderUntilAllItAskedForIsThere) {
  LStreamCaptureSink sink;
  const std::vector<uint8_t> bytes = Counting(32768);
  BytesSample first(bytes.data(), 1000);
  ASSERT_EQ(sink.Receive(&first), kSampleOk);
  std::vector<uint8_t> got(32768);
  int32_t read = -1;
  std::thread reader([&] { read = sink.Read(got.data(), 32768); });
  // Without this wait the rest could arrive before the reader asks, and the test would pass
  // without any blocking.
  ASSERT_TRUE(Eventually([&] { return sink.Ring().ReaderWaiting(); }));
  BytesSample rest(bytes.data() + 1000, 32768 - 1000);
  ASSERT_EQ(sink.Receive(&rest), kSampleOk);
  // Joining first makes it well defined to look at read and got, which the other thread writes.
  reader.join();
  EXPECT_EQ(read, 32768);
  EXPECT_EQ(got, bytes);
}

TEST(StreamCaptureSink, AFullRingHoldsTheWriterAndTheSampleGoesInWhole) {
  // A ring of 1001 bytes holds 1000. The samples of 800 and 500 bytes do not fit together, so the
  // second one must wait.
  LStreamCaptureSink sink(1001);
  const std::vector<uint8_t> a = Counting(800), b = Counting(500, 3);
  BytesSample first(a.data(), 800), second(b.data(), 500);
  ASSERT_EQ(sink.Receive(&first), kSampleOk);
  EXPECT_FALSE(sink.TakeOverflow());
  int32_t result = -1;
  std::thread writer([&] { result = sink.Receive(&second); });
  ASSERT_TRUE(Eventually([&] { return sink.Ring().WriterWaiting(); }));
  std::vector<uint8_t> got(400);
  ASSERT_EQ(sink.Read(got.data(), 200), 200);
  // 400 free: still not room for all 500.
  EXPECT_EQ(sink.Ring().Available(), 600u);
  // This leaves 400 bytes stored and 600 free, enough for the 500 the writer holds.
  ASSERT_EQ(sink.Read(got.data() + 200, 200), 200);
  writer.join();
  EXPECT_EQ(result, kSampleOk);
  // The flag is raised by the wait alone, even though no byte was lost.
  EXPECT_TRUE(sink.TakeOverflow());
  std::vector<uint8_t> all(got);
  // 400 bytes left of the first sample and 500 of the second.
  std::vector<uint8_t> tail(900);
  ASSERT_EQ(sink.Read(tail.data(), 900), 900);
  all.insert(all.end(), tail.begin(), tail.end());
  std::vector<uint8_t> want(a);
  want.insert(want.end(), b.begin(), b.end());
  EXPECT_EQ(all, want);
  // A read larger than the ring is clamped to what the ring can hold.
  std::vector<uint8_t> big(5000);
  BytesSample third(b.data(), 500);
  ASSERT_EQ(sink.Receive(&third), kSampleOk);
  ASSERT_EQ(sink.Receive(&third), kSampleOk);
  // The two samples fill the ring to its 1000 bytes. Without the clamp the read would wait for
  // 5000 bytes that can never be there at once.
  EXPECT_EQ(sink.Read(big.data(), 5000), 1000);
}

TEST(StreamCaptureSink, StopReleasesAWaitingWriterAndReaderAndASampleTooLargeIsDropped) {
  LStreamCaptureSink sink(1001);
  const std::vector<uint8_t> bytes = Counting(2000);
  BytesSample huge(bytes.data(), 1001);
  // It could never fit: dropped at once, and the reader is told.
  EXPECT_EQ(sink.Receive(&huge), kSampleOk);
  EXPECT_TRUE(sink.TakeOverflow());
  EXPECT_EQ(sink.Ring().Available(), 0u);

  // 900 + 900 is more than 1000, but each fits alone, so the second sample waits instead of being
  // dropped.
  BytesSample most(bytes.data(), 900), more(bytes.data(), 900);
  ASSERT_EQ(sink.Receive(&most), kSampleOk);
  int32_t written = -1;
  std::thread writer([&] { written = sink.Receive(&more); });
  ASSERT_TRUE(Eventually([&] { return sink.Ring().WriterWaiting(); }));
  // The reader needs an empty ring to wait on, and the first sink already holds 900 bytes.
  LStreamCaptureSink other;
  std::vector<uint8_t> buffer(32768);
  int32_t read = -1;
  std::thread reader([&] { read = other.Read(buffer.data(), 32768); });
  ASSERT_TRUE(Eventually([&] { return other.Ring().ReaderWaiting(); }));
  sink.Run();
  EXPECT_EQ(sink.Stop(), kSampleOk);
  other.Stop();
  writer.join();
  reader.join();
  EXPECT_EQ(written, kSampleStopped);
  // A released read returns 0 bytes, which ReadPacket below turns into the end of the file.
  EXPECT_EQ(read, 0);
  EXPECT_EQ(sink.GetState(), 0);
}

struct ReadContext {
  LStreamCaptureSink* sink;
  bool overflowSeen = false;
};

// The capture source's read callback: the overflow flag first, then the bytes.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* context = static_cast<ReadContext*>(opaque);
  if (context->sink->TakeOverflow()) context->overflowSeen = true;
  int32_t n = context->sink->Read(buffer, size);
  // FFmpeg expects an error code at the end of the data, not 0.
  return n > 0 ? n : AVERROR_EOF;
}

TEST(StreamCaptureSink, FfmpegReadsTheStreamThroughTheSinkAsFromTheFile) {
  ScratchFolder folder;
  const std::string file = folder.Native("in.ts");
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 "
                              "-c:v mpeg2video -f mpegts '" + file + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string ts = ReadBytes(file);
  ASSERT_GT(ts.size(), 188u * 10);
  // ffprobe's lines, without its empty lines and trailing separators.
  std::string want;
  // The fields are asked for as pts, dts and size, the same line the reader thread below writes
  // for each packet.
  std::istringstream probe(RunFfprobe("-select_streams v:0 -show_entries packet=pts,dts,size -of csv=p=0", file));
  for (std::string line; std::getline(probe, line);) {
    while (!line.empty() && (line.back() == ',' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) want += line + "\n";
  }
  ASSERT_FALSE(want.empty());

  // Null packets after the stream, so that every byte of it can be read in
  // the reader's whole pieces.
  std::string padded = ts;
  std::string null(188, '\xFF');
  // Sync byte 0x47, then packet id 0x1FFF, which demuxers skip, so the padding adds no packets to
  // the result.
  null[0] = 0x47, null[1] = 0x1F, null[2] = '\xFF', null[3] = 0x10;
  while (padded.size() < ts.size() + 3 * 32768) padded += null;

  LStreamCaptureSink sink;
  bool written = false;
  std::thread writer([&] {
    // The fixed seed repeats the same sizes in each run. Pieces of 1 to 20000 bytes ignore the
    // 188-byte packet borders.
    std::mt19937 random(7);
    size_t at = 0;
    while (at < padded.size()) {
      size_t n = std::min<size_t>(padded.size() - at, 1 + random() % 20000);
      BytesSample sample(reinterpret_cast<const uint8_t*>(padded.data()) + at, static_cast<int64_t>(n));
      // Leaving early keeps written false, which the main thread checks after joining.
      if (sink.Receive(&sample) != kSampleOk) return;
      at += n;
    }
    written = true;
  });
  std::ostringstream got;
  bool opened = false;
  std::thread reader([&] {
    ReadContext context{&sink};
    const int kBuffer = 32768;
    // The buffer must come from av_malloc because libavformat may free it and put another in its
    // place.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    AVIOContext* io = avio_alloc_context(buffer, kBuffer, 0, &context, ReadPacket, nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    if (avformat_open_input(&format, nullptr, av_find_input_format("mpegts"), nullptr) == 0) {
      opened = avformat_find_stream_info(format, nullptr) >= 0;
      AVPacket* packet = av_packet_alloc();
      while (av_read_frame(format, packet) >= 0) {
        // ffprobe was asked for the video stream only.
        if (format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
          got << packet->pts << ',' << packet->dts << ',' << packet->size << '\n';
        av_packet_unref(packet);
      }
      av_packet_free(&packet);
      avformat_close_input(&format);
    } else {
      avformat_free_context(format);
    }
    // Freed through io, since the buffer may no longer be the one allocated above. Closing the
    // input does not free an I/O context that the caller supplied.
    av_freep(&io->buffer);
    avio_context_free(&io);
  });
  writer.join();
  ASSERT_TRUE(written);
  // The reader has taken all it can and waits for a piece that never comes.
  ASSERT_TRUE(Eventually([&] { return sink.Ring().ReaderWaiting(); }));
  // Stop comes only once the reader is waiting, so the whole stream has been taken. The released
  // read then ends the file for FFmpeg, which lets it hand out the last picture and leave its
  // loop.
  sink.Stop();
  reader.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(got.str(), want);
}

}  // namespace
