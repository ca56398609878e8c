/*
 * Writes WAV files into a scratch folder through audio sinks, then checks the raw bytes at fixed
 * header offsets and the samples as the reader or the ffmpeg tools return them. A sink finishes
 * its file when its last reference goes, so a test ends an inner block, calls Clear or drops the
 * returned temporary before it looks at final sizes. The chunk limits and the codec writer are
 * static state shared by all tests, and a test that changes them puts the defaults back.
 */
#include "audio/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/AudioStream.h"
#include "audio/WavFileSource.h"
#include "audio/WavReader.h"

namespace {

// memcpy lets the offset be unaligned. The bytes are taken in host order, which suits the file's
// little-endian fields on a little-endian machine, and at + 4 must not pass the end of the string.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Checks only that a sink came back, which also holds for a writer that failed: the zero-channel
// case gets its sink here and then reads the flag. A caller that ignores the result closes the
// file at once and leaves a bare header.
LAudioSinkRef MakeWriter(const ScratchFolder& folder, const char* name, int32_t rate, uint8_t channels, int32_t bits) {
  LAudioSinkRef sink;
  CreateWavFileWriter(&sink, folder.Path(name).c_str(), rate, channels, bits);
  EXPECT_TRUE(sink);
  return sink;
}

// Takes the narrow string from Native and widens it, while the writers take the string from Path.
// The state is left for the caller to check.
LAudioSourceRef OpenPath(const std::string& path) {
  LAudioSourceRef stream;
  OpenWavFileSource(&stream, U16(path).c_str());
  return stream;
}

// Frames of a ramp through the whole range and beyond it.
std::vector<float> Ramp(int frames, int channels) {
  std::vector<float> v(static_cast<size_t>(frames) * channels);
  // The index counts samples, not frames, so the channels of one frame differ. Ten samples would
  // run from -1.2 in steps of 0.24 up to 0.96; 1.2 itself is not reached.
  for (size_t i = 0; i < v.size(); ++i) v[i] = -1.2f + 2.4f * static_cast<float>(i) / static_cast<float>(v.size());
  return v;
}

// Gives what an integer file can keep of a sample: 1.1 comes back as 1.0, while 0.3 is unchanged.
float Clip(float x) { return std::fmax(-1.0f, std::fmin(1.0f, x)); }

// Restores the real chunk limits when a test that changed them ends.
struct ChunkLimits {
  // Both limits count bytes. A zero selects the real limit for that argument alone.
  ChunkLimits(uint64_t first, uint64_t further) { LWavFileWriter::SetChunkLimitsForTesting(first, further); }
  // Also runs when an ASSERT returns early from the test, so small limits don't reach the tests
  // after it.
  ~ChunkLimits() { LWavFileWriter::SetChunkLimitsForTesting(0, 0); }
};

TEST(LWavFileWriter, EmptyAndTinyFilesHaveTheirExactSizes) {
  ScratchFolder folder;
  // The returned reference dies at the end of this statement, which closes the file before it is
  // read.
  MakeWriter(folder, "empty.wav", 44100, 2, 16);
  std::string empty = ReadBytes(folder.Native("empty.wav"));
  // 12 bytes of RIFF and WAVE, 8 + 18 for the fmt chunk and 8 for the data chunk's header make 46.
  ASSERT_EQ(empty.size(), 46u);
  EXPECT_EQ(empty.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 46 - 8 = 38.
  EXPECT_EQ(U32At(empty, 4), 38u);
  EXPECT_EQ(empty.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(U32At(empty, 16), 18u);
  EXPECT_EQ(U32At(empty, 24), 44100u);
  // Bytes per second: 44100 frames of 2 channels with 2 bytes each.
  EXPECT_EQ(U32At(empty, 28), 176400u);
  EXPECT_EQ(empty.substr(38, 4), "data");
  EXPECT_EQ(U32At(empty, 42), 0u);

  {
    LAudioSinkRef tiny = MakeWriter(folder, "tiny.wav", 8000, 1, 8);
    float three[3] = {-1.0f, 0.0f, 1.0f};
    tiny->Write(three, 3);
    EXPECT_EQ(tiny->framesWritten, 3);
  }
  std::string tiny = ReadBytes(folder.Native("tiny.wav"));
  ASSERT_EQ(tiny.size(), 50u);  // header, 3 samples, a pad byte
  EXPECT_EQ(U32At(tiny, 42), 3u);
  // 38 plus the 3 data bytes; the pad byte enters neither size field.
  EXPECT_EQ(U32At(tiny, 4), 41u);
  // 8-bit samples are unsigned around 0x80, and 1.0 is held at 0xFF. The explicit length is needed
  // because the literal begins with a zero byte.
  EXPECT_EQ(tiny.substr(46), std::string("\x00\x80\xFF\x00", 4));
}

TEST(LWavFileWriter, HeadersNameTheMemberAndAnExistingFileStartsAfresh) {
  ScratchFolder folder;
  // The old content is far longer than a header, so any of it left behind would show in the size
  // check.
  WriteBytes(folder.Native("old.wav"), std::string(1 << 20, 'o'));
  // Requested depths go up to the next whole byte, so 12 is stored as 16 and 20 as 24, and 99 is
  // held at 32.
  struct Case {
    int32_t bits;
    uint16_t tag, storedBits;
  } cases[] = {{4, 1, 8}, {12, 1, 16}, {20, 1, 24}, {32, 1, 32}, {99, 1, 32}};
  for (const Case& c : cases) {
    MakeWriter(folder, "old.wav", 48000, 3, c.bits);
    std::string bytes = ReadBytes(folder.Native("old.wav"));
    ASSERT_EQ(bytes.size(), 46u) << c.bits;
    EXPECT_EQ(bytes[20], c.tag);
    EXPECT_EQ(static_cast<uint8_t>(bytes[34]), c.storedBits);
    // Bytes per frame over three channels: 24-bit samples give 24 / 8 * 3 = 9.
    EXPECT_EQ(static_cast<uint8_t>(bytes[32]), c.storedBits / 8 * 3);
  }
  LAudioSinkRef floats;
  CreateFloatWavFileWriter(&floats, folder.Path("f.wav").c_str(), 48000, 2);
  floats.Clear();
  std::string bytes = ReadBytes(folder.Native("f.wav"));
  EXPECT_EQ(bytes[20], 3);
  EXPECT_EQ(bytes[34], 32);
}

TEST(LWavFileWriter, WhileOpenTheFileReadsAsLiveAndAfterwardsAsFinal) {
  ScratchFolder folder;
  LAudioSinkRef sink = MakeWriter(folder, "rec.wav", 16000, 2, 16);
  std::vector<float> ramp = Ramp(1000, 2);
  sink->Write(ramp.data(), 400);
  // Opened while the sink still writes. This one reader stays open to the end, so its later
  // answers must follow the file.
  LAudioSourceRef reader = OpenPath(folder.Native("rec.wav"));
  ASSERT_EQ(reader->state, kAudioStateUsable);
  EXPECT_TRUE(reader->IsLive());
  EXPECT_EQ(reader->GetLength(), 400);
  // The pointer moves by samples but the count is in frames: 400 stereo frames are 800 samples.
  sink->Write(ramp.data() + 800, 600);
  EXPECT_EQ(reader->GetLength(), 1000);
  EXPECT_TRUE(reader->IsLive());
  // Closing the sink is what turns the file from live to final, even for a reader that is already
  // open.
  sink.Clear();
  EXPECT_EQ(reader->GetLength(), 1000);
  EXPECT_FALSE(reader->IsLive());
  std::vector<float> out = ReadFrames(reader.get(), 1000);
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_NEAR(out[i], Clip(ramp[i]), 1.0f / 32767.0f) << i;
  }
}

TEST(LWavFileWriter, FloatsWrittenReadBackBitForBit) {
  ScratchFolder folder;
  std::vector<float> in = Ramp(5000, 3);
  // Would become zero if a step on the way flushed denormals.
  in[7] = 1e-40f;  // a denormal
  in[8] = 3.5f;    // beyond full scale: a float file keeps it
  {
    LAudioSinkRef sink;
    CreateFloatWavFileWriter(&sink, folder.Path("f.wav").c_str(), 96000, 3);
    sink->Write(in.data(), 5000);
  }
  LAudioSourceRef reader = OpenPath(folder.Native("f.wav"));
  ASSERT_EQ(reader->state, kAudioStateUsable);
  EXPECT_EQ(reader->peakBound, 16.0f);
  std::vector<float> out = ReadFrames(reader.get(), 5000);
  // Compares bits, since a float comparison would take 0.0 and -0.0 as equal.
  EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * 4), 0);
}

TEST(LWavFileWriter, TruncateCutsTheFileAndWritingGoesOnFromThere) {
  ScratchFolder folder;
  std::vector<float> ramp = Ramp(5000, 2);
  std::string path = folder.Native("cut.wav");
  LAudioSinkRef sink = MakeWriter(folder, "cut.wav", 22050, 2, 24);
  sink->Write(ramp.data(), 5000);
  sink->Truncate(9000);  // past the end: nothing
  EXPECT_EQ(sink->framesWritten, 5000);
  sink->Truncate(1000);
  EXPECT_EQ(sink->framesWritten, 1000);
  // The file is cut at once, with the sink still open. A frame is 2 channels of 3 bytes.
  EXPECT_EQ(ReadBytes(path).size(), 46u + 1000 * 6);
  // Ramp frames 4000 to 4999 land behind frame 999, so frame 1999 of the file is ramp frame 4999.
  sink->Write(ramp.data() + 4000 * 2, 1000);
  sink.Clear();
  LAudioSourceRef reader = OpenPath(path);
  ASSERT_EQ(reader->GetLength(), 2000);
  std::vector<float> out = ReadFrames(reader.get(), 2000);
  EXPECT_NEAR(out[1999 * 2 + 1], Clip(ramp[4999 * 2 + 1]), 1e-6f);
  EXPECT_NEAR(out[999 * 2], Clip(ramp[999 * 2]), 1e-6f);

  LAudioSinkRef again = MakeWriter(folder, "neg.wav", 22050, 1, 16);
  again->Write(ramp.data(), 10);
  // A negative length counts as 0 and leaves just the header.
  again->Truncate(-5);
  EXPECT_EQ(again->framesWritten, 0);
  EXPECT_EQ(ReadBytes(folder.Native("neg.wav")).size(), 46u);
}

TEST(LWavFileWriter, FurtherDataChunksBeginWhereTheLimitsSay) {
  ScratchFolder folder;
  ChunkLimits limits(100, 60);  // bytes of the first and of each further chunk
  std::string path = folder.Native("chunks.wav");
  std::vector<float> ramp = Ramp(160, 1);
  {
    LAudioSinkRef sink = MakeWriter(folder, "chunks.wav", 8000, 1, 16);
    auto* writer = static_cast<LWavFileWriter*>(sink.get());
    EXPECT_EQ(writer->FileOffsetOfDataByte(100), 146u);  // a boundary is the end of its chunk
    // Each chunk passed adds an 8-byte header: byte 101 lies at 46 + 8 + 101 = 155, byte 161 at 46
    // + 16 + 161 = 223.
    EXPECT_EQ(writer->FileOffsetOfDataByte(101), 155u);
    EXPECT_EQ(writer->FileOffsetOfDataByte(160), 214u);
    EXPECT_EQ(writer->FileOffsetOfDataByte(161), 223u);
    sink->Write(ramp.data(), 30);   // 60 bytes
    // This write crosses the limit at byte 100, so 40 of its bytes end the first chunk and 60 go
    // to the second.
    sink->Write(ramp.data() + 30, 50);  // to byte 160: fills chunk 1, all of chunk 2
    // While writing, a further chunk's size reads 0: still growing.
    std::string growing = ReadBytes(path);
    EXPECT_EQ(growing.substr(146, 4), "data");
    EXPECT_EQ(U32At(growing, 150), 0u);
    // The first chunk keeps its placeholder size while the sink is open, although it is already
    // full.
    EXPECT_EQ(U32At(growing, 42), kWavPlaceholderDataSize);
    sink->Write(ramp.data() + 80, 80);  // 160 bytes more: 60, 60, 40
    // Cut inside the fifth chunk, then at the end of the fourth, then write on.
    sink->Truncate(150);
    // Frame 150 is byte 300, which leaves 20 bytes in the fifth chunk.
    EXPECT_EQ(ReadBytes(path).size(), writer->FileOffsetOfDataByte(300));
    sink->Truncate(140);
    // Frame 140 is byte 280 = 100 + 3 * 60, the end of the fourth chunk, so the fifth chunk's
    // header has to go as well.
    EXPECT_EQ(ReadBytes(path).size(), 46u + 100 + 3 * (8 + 60));
    sink->Write(ramp.data() + 140, 20);
  }
  std::string bytes = ReadBytes(path);
  // 320 data bytes: 100 | 60 | 60 | 60 | 40.
  ASSERT_EQ(bytes.size(), 46u + 320 + 4 * 8);
  EXPECT_EQ(U32At(bytes, 42), 100u);
  // The RIFF size covers the first data chunk only, 38 + 100; the further chunks lie behind it.
  EXPECT_EQ(U32At(bytes, 4), 138u);
  size_t at = 146;
  for (uint32_t size : {60u, 60u, 60u, 40u}) {
    EXPECT_EQ(bytes.substr(at, 4), "data");
    EXPECT_EQ(U32At(bytes, at + 4), size);
    at += 8 + size;
  }
  LAudioSourceRef reader = OpenPath(path);
  ASSERT_EQ(reader->state, kAudioStateUsable);
  EXPECT_EQ(static_cast<LWavFileSource*>(reader.get())->DataChunkCount(), 5u);
  EXPECT_FALSE(reader->IsLive());
  ASSERT_EQ(reader->GetLength(), 160);
  std::vector<float> out = ReadFrames(reader.get(), 160);
  for (int i = 0; i < 160; ++i) {
    ASSERT_NEAR(out[i], Clip(ramp[i]), 1.0f / 32767.0f) << i;
  }
  // Frame 79 ends at byte 160, the last of chunk 2, and frame 80 is the first of chunk 3.
  reader->Seek(79);  // across the chunk-2/3 boundary
  out = ReadFrames(reader.get(), 2);
  EXPECT_NEAR(out[1], ramp[80], 1.0f / 32767.0f);
}

TEST(LWavFileWriter, TheFirstChunkIsCappedAndTheFrameOffsetsFollowTheRealLimits) {
  ScratchFolder folder;
  ChunkLimits limits(0xD8, 0);  // a first chunk of 0xD8 bytes, the real further limit
  {
    LAudioSinkRef sink = MakeWriter(folder, "cap.wav", 8000, 1, 8);
    // One byte per frame, so the first chunk fills up and 100 bytes are left for a second.
    std::vector<float> zeros(0xD8 + 100, 0.0f);
    sink->Write(zeros.data(), static_cast<int64_t>(zeros.size()));
  }
  std::string bytes = ReadBytes(folder.Native("cap.wav"));
  EXPECT_EQ(U32At(bytes, 42), 0xD8u);
  EXPECT_EQ(U32At(bytes, 4), 0xD8u + 38);
  EXPECT_EQ(bytes.substr(46 + 0xD8, 4), "data");
  EXPECT_EQ(U32At(bytes, 46 + 0xD8 + 4), 100u);

  // The real limits must be back before the next writer is used; the guard's destructor then
  // merely repeats this.
  LWavFileWriter::SetChunkLimitsForTesting(0, 0);
  LAudioSinkRef real = MakeWriter(folder, "real.wav", 8000, 1, 8);
  auto* writer = static_cast<LWavFileWriter*>(real.get());
  // With 38 header bytes the first limit gives a RIFF size of 0xFFFFFFFE, which still fits 32
  // bits. Only offsets are computed here, so no huge file is written.
  const uint64_t first = 0xFFFFFFD8, further = 0xFFFFFFF0;
  EXPECT_EQ(writer->FileOffsetOfDataByte(first), 46 + first);
  // 0x10000000E is 46 + 0xFFFFFFD8 plus the 8 bytes of the second chunk's header.
  EXPECT_EQ(writer->FileOffsetOfDataByte(first + 1), 0x10000000Eull + 1);
  EXPECT_EQ(writer->FileOffsetOfDataByte(first + further), 0x10000000Eull + further);
  uint64_t c = further + 1;
  EXPECT_EQ(writer->FileOffsetOfDataByte(first + c), (c - further) + 0x10000000Eull + 0xFFFFFFF8ull);
  c = 5 * further + 7;
  // Five full further chunks each take their limit plus a header, 0xFFFFFFF8 bytes, and the target
  // is byte 7 of the sixth.
  EXPECT_EQ(writer->FileOffsetOfDataByte(first + c), (c - 5 * further) + 0x10000000Eull + 5 * 0xFFFFFFF8ull);
}

TEST(LWavFileWriter, FailuresSetTheFailedFlagAndLoseNothingElse) {
  ScratchFolder folder;
  LAudioSinkRef noFolder;
  CreateWavFileWriter(&noFolder, folder.Path("missing/x.wav").c_str(), 44100, 2, 16);
  EXPECT_TRUE(noFolder->flags & kAudioSinkFailed);
  float frame[2] = {0.5f, 0.5f};
  // Nothing is asserted after these two calls: a failed sink just has to survive them.
  noFolder->Write(frame, 1);
  noFolder->Truncate(0);

  LAudioSinkRef noChannels = MakeWriter(folder, "zero.wav", 44100, 0, 16);
  EXPECT_TRUE(noChannels->flags & kAudioSinkFailed);
  // The count is raised to 1, so frame arithmetic on the failed sink has no zero to deal with.
  EXPECT_EQ(noChannels->channels, 1);
  EXPECT_FALSE(MakeWriter(folder, "good.wav", 44100, 2, 16)->flags & kAudioSinkFailed);
}

int gCodedWriters = 0;
// Passed as a plain function pointer, so it counts its calls in a global. It copies the rate to
// show that the format arrived.
void FakeCodedWriter(LAudioSinkRef* out, const char16_t*, const LWaveFormat& format) {
  ++gCodedWriters;
  *out = CreateNullAudioSink();
  (*out)->sampleRate = static_cast<int32_t>(format.sampleRate);
}

TEST(CreateWavWriterForFormat, PcmAndFloatAreOursEverythingElseGoesToTheCodecWriter) {
  ScratchFolder folder;
  LWaveFormat format;
  format.formatTag = kWaveFormatPcm;
  format.channels = 2;
  format.sampleRate = 32000;
  format.bitsPerSample = 24;
  LAudioSinkRef sink;
  CreateWavWriterForFormat(&sink, folder.Path("a.wav").c_str(), format);
  sink.Clear();
  EXPECT_EQ(ReadBytes(folder.Native("a.wav"))[34], 24);

  format.formatTag = kWaveFormatIeeeFloat;
  format.bitsPerSample = 32;
  CreateWavWriterForFormat(&sink, folder.Path("b.wav").c_str(), format);
  sink.Clear();
  EXPECT_EQ(ReadBytes(folder.Native("b.wav"))[20], 3);

  format.bitsPerSample = 64;  // double floats: a codec's business
  CreateWavWriterForFormat(&sink, folder.Path("c.wav").c_str(), format);
  // No codec writer is registered yet, so the result is a failed sink and no file is created.
  EXPECT_TRUE(sink->flags & kAudioSinkFailed);
  EXPECT_FALSE(Exists(folder.Native("c.wav")));
  SetWavCodecWriter(&FakeCodedWriter);
  format.formatTag = 0x11;
  CreateWavWriterForFormat(&sink, folder.Path("d.wav").c_str(), format);
  EXPECT_EQ(gCodedWriters, 1);
  EXPECT_EQ(sink->sampleRate, 32000);
  // The registration is static and would otherwise outlive this test.
  SetWavCodecWriter(nullptr);
}

// The judges: ffprobe reads our files, ffmpeg decodes our 16-bit samples to
// exactly what we wrote.
TEST(LWavFileWriter, FfprobeReadsOurFilesAndFfmpegDecodesOurSamplesExactly) {
  REQUIRE_TOOL("ffprobe");
  REQUIRE_TOOL("ffmpeg");
  ScratchFolder folder;
  struct Case {
    const char* name;
    int32_t bits;
    bool isFloat;
    const char* codec;
  } cases[] = {{"u8.wav", 8, false, "pcm_u8"},
               {"s16.wav", 16, false, "pcm_s16le"},
               {"s24.wav", 24, false, "pcm_s24le"},
               {"s32.wav", 32, false, "pcm_s32le"},
               {"f32.wav", 32, true, "pcm_f32le"}};
  std::vector<float> ramp = Ramp(12345, 2);
  for (const Case& c : cases) {
    {
      LAudioSinkRef sink;
      if (c.isFloat) {
        CreateFloatWavFileWriter(&sink, folder.Path(c.name).c_str(), 44100, 2);
      } else {
        CreateWavFileWriter(&sink, folder.Path(c.name).c_str(), 44100, 2, c.bits);
      }
      sink->Write(ramp.data(), 12345);
    }
    bool ok = false;
    std::string probe = RunCommand("ffprobe -v error -select_streams a:0 -show_entries "
                                   "stream=codec_name,sample_rate,channels,duration_ts -of default=nw=1 '" +
                                       folder.Native(c.name) + "'",
                                   &ok);
    ASSERT_TRUE(ok) << c.name;
    EXPECT_NE(probe.find(std::string("codec_name=") + c.codec), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
    // The stream's time base is one sample frame, so the duration equals the frames written.
    EXPECT_NE(probe.find("duration_ts=12345"), std::string::npos) << probe;
  }
  bool ok = false;
  std::string decoded = RunCommand("ffmpeg -nostdin -loglevel error -i '" + folder.Native("s16.wav") +
                                       "' -f s16le -c:a pcm_s16le -",
                                   &ok);
  ASSERT_TRUE(ok);
  std::vector<int16_t> want(ramp.size());
  for (size_t i = 0; i < ramp.size(); ++i) {
    // Rounds halves away from zero, then clamps: -2.6 becomes -3.1 and truncates to -3, while 1.1
    // scales to 36044.8 and is held at 32767.
    double y = std::trunc(static_cast<double>(ramp[i]) * 32768.0 + std::copysign(0.5, ramp[i]));
    want[i] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, y)));
  }
  // Must come before memcmp, which would read past a shorter output.
  ASSERT_EQ(decoded.size(), want.size() * 2);
  EXPECT_EQ(std::memcmp(decoded.data(), want.data(), decoded.size()), 0);
}

}  // namespace
