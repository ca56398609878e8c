/*
 * Checks the WAV reader from the header to the samples. Most tests build a file byte by byte in a
 * scratch folder, open it through Open or OpenBytes, look at the stream's state and format, and
 * compare the frames with the stored integers times kInt16Factor. Two fake readers record how
 * other encodings are handed on, through globals, and have to be unregistered afterwards. Sparse
 * files reach past 4 GB without the disk space, and files made by ffmpeg are held against ffmpeg's
 * own decode.
 */
#include "audio/WavReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "FailingAllocator.h"
#include "audio/AudioStream.h"
#include "audio/SampleFormats.h"
#include "audio/TempFileAudioSource.h"
#include "audio/WavFileSource.h"

namespace {

LAudioSourceRef Open(const std::string& path) {
  LAudioSourceRef stream;
  OpenWavFileSource(&stream, U16(path).c_str());
  // Even a file that cannot be opened must give a stream object; its state says what went wrong,
  // so callers can use the result without a null check.
  EXPECT_TRUE(stream);
  return stream;
}

// The same file name is used for each call, so a stream from an earlier call should no longer be
// needed when the next one writes.
LAudioSourceRef OpenBytes(const ScratchFolder& folder, const std::string& bytes) {
  WriteBytes(folder.Native("t.wav"), bytes);
  return Open(folder.Native("t.wav"));
}

TEST(OpenWavFileSource, BrokenOrUnsupportedFilesGiveTheirStates) {
  ScratchFolder folder;
  std::string data = Chunk("data", Int16Bytes({1, 2, 3, 4}));
  std::string fmt = Chunk("fmt ", FmtBody(1, 2, 44100, 16, 0));
  // The rows fall into three groups. A damaged or implausible structure gives FormatDefaulted, a
  // readable header whose encoding nobody takes gives NoDecoder, and the tags 34, 69 and 624 give
  // UnsupportedEncoding. The NoDecoder rows need the codec hooks to be empty.
  struct Case {
    const char* what;
    std::string bytes;
    uint8_t state;
  } cases[] = {
      {"too short", "RIFF", kAudioStateFormatDefaulted},
      {"no data chunk", Riff(fmt), kAudioStateFormatDefaulted},
      {"data before fmt only", Riff(data + fmt), kAudioStateFormatDefaulted},
      {"fmt below 16 bytes", Riff(Chunk("fmt ", FmtBody(1, 2, 44100, 16).substr(0, 14)) + data),
       kAudioStateFormatDefaulted},
      {"fmt above 8192 bytes", Riff(Chunk("fmt ", FmtBody(1, 2, 44100, 16, 8200, std::string(8200, 'x'))) + data),
       kAudioStateFormatDefaulted},
      {"no channels", Riff(Chunk("fmt ", FmtBody(1, 0, 44100, 16, 0)) + data), kAudioStateFormatDefaulted},
      {"rate too high", Riff(Chunk("fmt ", FmtBody(1, 2, 196001, 16, 0)) + data), kAudioStateFormatDefaulted},
      {"negative chunk size", Riff(fmt + Chunk("LIST", "", 0x80000000) + data), kAudioStateFormatDefaulted},
      {"pre-RIFF chunk of 4", Chunk("JUNK", "abcd") + Riff(fmt + data), kAudioStateFormatDefaulted},
      {"float of 24 bits", Riff(Chunk("fmt ", FmtBody(3, 2, 44100, 24, 0)) + data), kAudioStateNoDecoder},
      {"unknown encoding", Riff(Chunk("fmt ", FmtBody(0x11, 1, 8000, 4, 2, "xx")) + data), kAudioStateNoDecoder},
      {"format 34", Riff(Chunk("fmt ", FmtBody(34, 1, 8000, 4, 0)) + data), kAudioStateUnsupportedEncoding},
      {"format 69", Riff(Chunk("fmt ", FmtBody(69, 1, 8000, 4, 0)) + data), kAudioStateUnsupportedEncoding},
      {"format 624", Riff(Chunk("fmt ", FmtBody(624, 1, 8000, 4, 0)) + data), kAudioStateUnsupportedEncoding},
      // Claims an extensible tail its 18-byte chunk does not hold: no GUID is read.
      {"short extensible", Riff(Chunk("fmt ", FmtBody(0xFFFE, 2, 44100, 16, 22)) + data), kAudioStateNoDecoder},
  };
  for (const Case& c : cases) {
    LAudioSourceRef stream = OpenBytes(folder, c.bytes);
    EXPECT_EQ(stream->state, c.state) << c.what;
    std::vector<float> out = ReadFrames(stream.get(), 3);
    // A stream that failed to open still has to be readable and give silence. The expected size is
    // taken from the output because the channel count is the stream's own choice.
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f)) << c.what;
  }
  EXPECT_EQ(Open(folder.Native("missing.wav"))->state, kAudioStateFileNotOpened);
}

TEST(OpenWavFileSource, ChunksBeforeRiffExtensibleRecordsAndOddDepthsRead) {
  ScratchFolder folder;
  // The list holds both ends of the 16-bit range, and its six samples make three stereo frames.
  std::vector<int16_t> samples = {100, -100, 32767, -32768, 5, 6};
  std::string data = Chunk("data", Int16Bytes(samples));
  // The same samples are wrapped in different headers, and each must read alike. The JUNK chunk of
  // 27 bytes and the LIST chunk of 3 have odd sizes, where RIFF puts a pad byte before the next
  // header.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"plain", Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 16, 0)) + data)},
      {"JUNK before RIFF", Chunk("JUNK", std::string(27, 'j')) + Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 16)) + data)},
      {"other chunks between", Riff(Chunk("LIST", "odd") + Chunk("fmt ", FmtBody(1, 2, 22050, 16)) +
                                    Chunk("fact", "1234") + data)},
      {"extensible PCM", Riff(Chunk("fmt ", FmtBody(0xFFFE, 2, 22050, 16, 22, ExtensibleTail(16, 3, 1))) + data)},
      // 12-bit samples are stored in 16 bits and read by the 16-bit member.
      {"12 bits", Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 12, 0)) + data)},
  };
  for (const Case& c : cases) {
    LAudioSourceRef stream = OpenBytes(folder, c.bytes);
    ASSERT_EQ(stream->state, kAudioStateUsable) << c.what;
    EXPECT_EQ(stream->sampleRate, 22050);
    EXPECT_EQ(stream->channels, 2);
    EXPECT_EQ(stream->peakBound, 32767.0f / 32768.0f);
    EXPECT_EQ(stream->GetLength(), 3) << c.what;
    EXPECT_FALSE(stream->IsLive());
    std::vector<float> out = ReadFrames(stream.get(), 3);
    // Exact equality is meant: the reader must scale by the same factor, with no further rounding
    // step.
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(out[i], samples[i] * kInt16Factor) << c.what;
  }
}

TEST(OpenWavFileSource, AReadPastTheEndGivesTheRestAsZeros) {
  ScratchFolder folder;
  std::vector<int16_t> samples(1000);
  for (int i = 0; i < 1000; ++i) samples[i] = static_cast<int16_t>(i);
  LAudioSourceRef stream = OpenBytes(folder, PcmWav(1, 8000, samples));
  // 50 frames are left from 950 on, so outputs 0 to 49 carry samples and the other 950 are zeros.
  // The position still moves by the full request, to 1950, past the length of 1000.
  stream->Seek(950);
  std::vector<float> out = ReadFrames(stream.get(), 1000);
  EXPECT_EQ(out[0], 950 * kInt16Factor);
  EXPECT_EQ(out[49], 999 * kInt16Factor);
  EXPECT_EQ(out[50], 0.0f);
  EXPECT_EQ(out[999], 0.0f);
  EXPECT_EQ(stream->GetPosition(), 1950);
}

// A codec reader that takes the file and says how it was called.
struct CodecCall {
  int calls = 0;
  uint16_t tag = 0;
  uint16_t extensionSize = 0;
  uint64_t dataSize = 0;
  bool tookFile = false;
};
// The readers are registered as plain function pointers, so what they saw and what they should
// answer is kept in globals.
CodecCall gCodec;
uint8_t gCodecResultState = kAudioStateUsable;
int gMpegCalls = 0;

void FakeCodec(LAudioSourceRef* out, LFileHandle* file, const LWaveFormat& format, const uint8_t*, uint32_t,
               uint64_t dataSize) {
  ++gCodec.calls;
  gCodec.tag = format.formatTag;
  gCodec.extensionSize = format.extensionSize;
  gCodec.dataSize = dataSize;
  // This has to be noted before the close below, which leaves the handle invalid. Setting it to
  // invalid tells the opener that the file has been taken and must not be closed a second time.
  gCodec.tookFile = *file != kInvalidFileHandle;
  PlatformCloseFile(*file);
  *file = kInvalidFileHandle;
  *out = LAudioSourceRef::CreateSilence(gCodecResultState);
}

// The state 42 serves as a marker: a stream carrying it can only have come from this reader.
void FakeMpeg(LAudioSourceRef* out, const char16_t*) {
  ++gMpegCalls;
  *out = LAudioSourceRef::CreateSilence(42);
}

TEST(OpenWavFileSource, OtherEncodingsGoToTheRegisteredCodecAndMpegToItsReader) {
  ScratchFolder folder;
  SetWavCodecReaders(&FakeCodec, &FakeMpeg);
  std::string data = Chunk("data", "0123456789");
  gCodec = {};
  gCodecResultState = kAudioStateUsable;
  // The outer tag only says "extensible"; the real one, 2, stands in the sub-format. The codec
  // must see tag 2 with no extension left, and the 10 bytes of the data chunk as its size.
  LAudioSourceRef adpcm = OpenBytes(folder, Riff(Chunk("fmt ", FmtBody(0xFFFE, 1, 8000, 4, 22, ExtensibleTail(4, 4, 2))) + data));
  EXPECT_EQ(adpcm->state, kAudioStateUsable);
  EXPECT_EQ(gCodec.calls, 1);
  EXPECT_EQ(gCodec.tag, 2);  // the sub-format named the tag
  EXPECT_EQ(gCodec.extensionSize, 0);
  EXPECT_EQ(gCodec.dataSize, 10u);
  EXPECT_TRUE(gCodec.tookFile);

  // From here the codec refuses. Tag 85 must still end in the MPEG reader's stream, while tag 0x31
  // keeps the refusal: the MPEG count staying at 1 shows that a refusal alone does not bring that
  // reader in.
  gCodecResultState = kAudioStateNoDecoder;
  LAudioSourceRef mp3 = OpenBytes(folder, Riff(Chunk("fmt ", FmtBody(85, 2, 44100, 0, 0)) + data));
  EXPECT_EQ(mp3->state, 42);
  EXPECT_EQ(gMpegCalls, 1);
  LAudioSourceRef other = OpenBytes(folder, Riff(Chunk("fmt ", FmtBody(0x31, 1, 8000, 0, 0)) + data));
  EXPECT_EQ(other->state, kAudioStateNoDecoder);
  EXPECT_EQ(gMpegCalls, 1);
  // The hooks outlive the test. Left registered, the fakes would answer for the encodings another
  // test expects to find without a decoder.
  SetWavCodecReaders(nullptr, nullptr);
}

TEST(OpenWavFileSource, ALawAndMuLawReadThroughTheRawStream) {
  ScratchFolder folder;
  // The length is given because the last code is a zero byte, which would otherwise end the string
  // after three. Four one-byte codes over two channels make two frames.
  std::string codes("\xAA\x2A\x55\x00", 4);
  for (uint16_t tag : {kWaveFormatALaw, kWaveFormatMuLaw}) {
    LAudioSourceRef stream = OpenBytes(folder, Riff(Chunk("fmt ", FmtBody(tag, 2, 8000, 8, 0)) + Chunk("data", codes)));
    ASSERT_EQ(stream->state, kAudioStateUsable);
    EXPECT_EQ(stream->peakBound, 1.0f);
    EXPECT_EQ(stream->GetLength(), 2);
    std::vector<float> out = ReadFrames(stream.get(), 2);
    for (int i = 0; i < 4; ++i) {
      auto code = static_cast<uint8_t>(codes[i]);
      EXPECT_EQ(out[i], tag == kWaveFormatALaw ? ALawToFloat(code) : MuLawToFloat(code));
    }
  }
}

TEST(LWavFileSource, AFileStillBeingWrittenFollowsItsSizeUntilTheHeaderIsFinal) {
  ScratchFolder folder;
  // The placeholder size marks a data chunk whose writer has not finished. The length then has to
  // come from the size of the file: 6 bytes of 16-bit mono are 3 frames.
  std::string head = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16, 0)) + Chunk("data", "", kWavPlaceholderDataSize));
  std::string path = folder.Native("live.wav");
  WriteBytes(path, head + Int16Bytes({1, 2, 3}));
  LAudioSourceRef stream = Open(path);
  ASSERT_EQ(stream->state, kAudioStateUsable);
  EXPECT_TRUE(stream->IsLive());
  EXPECT_EQ(stream->GetLength(), 3);
  // Eleven bytes of data hold five whole frames; the odd byte must not be counted until its other
  // half arrives.
  WriteBytes(path, head + Int16Bytes({1, 2, 3, 4, 5}) + "x");  // half a frame more
  EXPECT_EQ(stream->GetLength(), 5);
  std::vector<float> out = ReadFrames(stream.get(), 5);
  EXPECT_EQ(out[4], 5 * kInt16Factor);
  // The writer finishes: sizes become final.
  std::string final = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16, 0)) + Chunk("data", Int16Bytes({1, 2, 3, 4})));
  WriteBytes(path, final + "tail");
  // With a real size in the header the file size no longer counts: 8 bytes give 4 frames, and the
  // 4 bytes of "tail" are not read as two more. The length may thus shrink from 5 to 4.
  EXPECT_EQ(stream->GetLength(), 4);
  EXPECT_FALSE(stream->IsLive());
}

// Sparse files past 4 GB: the gigabytes are holes; only headers and the
// samples the test looks at are written.
class SparseFile {
 public:
  // The file is created empty or cut to nothing, and the handle stays open for the object's life,
  // so a test can go on writing while a stream reads the same file.
  explicit SparseFile(const std::string& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd_, 0);
  }
  ~SparseFile() {
    if (fd_ >= 0) close(fd_);
  }
  void At(uint64_t offset, const std::string& bytes) {
    // pwrite takes an absolute offset, so pieces can be placed in any order. Writing past the end
    // grows the file, and the gap reads as zeros.
    ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
  }
  void Size(uint64_t size) { ASSERT_EQ(ftruncate(fd_, static_cast<off_t>(size)), 0); }

 private:
  std::string path_;
  int fd_ = -1;
};

// The first 38 bytes are 12 of RIFF and WAVE, 8 of chunk header and 18 of format. The 8-byte data
// header makes 46, the base of the offsets in the tests below. Its size field is set to firstSize
// although no samples follow here.
std::string Fmt5ChannelHeader(uint32_t firstSize) {
  // 46-byte header as the writer makes it: 5 channels of 16 bits, 10-byte frames.
  return Riff(Chunk("fmt ", FmtBody(1, 5, 48000, 16, 0))).substr(0, 38) + Chunk("data", "", firstSize);
}

// The five channels hold consecutive values, so a read that is off by even one sample shows up.
// The casts are needed because the sums are int, which a braced list of int16_t does not accept.
std::string Frame(int16_t base) {
  return Int16Bytes({base, static_cast<int16_t>(base + 1), static_cast<int16_t>(base + 2),
                     static_cast<int16_t>(base + 3), static_cast<int16_t>(base + 4)});
}

void ExpectFrame(const std::vector<float>& out, size_t frame, int16_t base) {
  for (int c = 0; c < 5; ++c) EXPECT_EQ(out[frame * 5 + c], (base + c) * kInt16Factor) << frame << " " << c;
}

TEST(LWavFileSource, ASparseFileBeyond4GBReadsAcrossItsDataChunksAndSeeksExactly) {
  ScratchFolder folder;
  std::string path = folder.Native("big.wav");
  // Neither large chunk size needs to be a multiple of the 10-byte frame, so frames may cross from
  // one chunk into the next. Each further chunk starts with its own 8-byte header, which must not
  // be read as samples.
  const uint64_t first = kWavFirstChunkLimit, second = kWavFurtherChunkLimit, third = 40;
  const uint64_t chunk2 = 46 + first, chunk3 = chunk2 + 8 + second;
  {
    SparseFile f(path);
    // Setting the full size first makes the file one large hole; the writes after it fill in only
    // small parts.
    f.Size(chunk3 + 8 + third);
    std::string head = Fmt5ChannelHeader(static_cast<uint32_t>(first));
    ASSERT_EQ(head.size(), 46u);
    f.At(0, head);
    f.At(chunk2, Chunk("data", "", second));
    f.At(chunk3, Chunk("data", "", third));
    // Frame 429496725 straddles the first boundary: 6 bytes before it, 4 after.
    std::string straddle = Frame(500);
    // The 16 bytes before the second header are one whole frame of 10 and the first 6 bytes of the
    // straddling one. Its last 4 bytes follow after the 8 header bytes, and then comes the next
    // whole frame.
    f.At(chunk2 - 16, Frame(400) + straddle.substr(0, 6));
    f.At(chunk2 + 8, straddle.substr(6) + Frame(600));
    // A frame well inside the second chunk, for the seek.
    f.At(chunk2 + 8 + 4 + 10 * 1000, Frame(700));
    // The last whole frame, inside the third chunk.
    const uint64_t lastFrame = (first + second + third) / 10 - 1;
    // The offset is counted from the start of the third chunk's samples. Up to 9 bytes may be left
    // over after the last whole frame, so it starts between 21 and 30 bytes into the 40, and the
    // unsigned subtraction cannot wrap.
    f.At(chunk3 + 8 + (lastFrame * 10 - first - second), Frame(800));
  }
  LAudioSourceRef stream = Open(path);
  ASSERT_EQ(stream->state, kAudioStateUsable);
  // The cast relies on the state checked just before: a usable PCM file is read by this class, a
  // failed one need not be.
  auto* wav = static_cast<LWavFileSource*>(stream.get());
  EXPECT_EQ(wav->DataChunkCount(), 3u);
  EXPECT_FALSE(stream->IsLive());
  const int64_t total = static_cast<int64_t>((first + second + third) / 10);
  EXPECT_EQ(stream->GetLength(), total);

  const int64_t straddling = static_cast<int64_t>(first / 10);
  // Three frames in one read cover the last whole frame of the first chunk, the split one and the
  // first whole frame of the second.
  stream->Seek(straddling - 1);
  std::vector<float> out = ReadFrames(stream.get(), 3);
  ExpectFrame(out, 0, 400);
  ExpectFrame(out, 1, 500);
  ExpectFrame(out, 2, 600);

  // The frame of 600s is number straddling + 1 and starts 4 bytes into the second chunk. The frame
  // of 700s lies 1000 frames after it, hence 1001.
  stream->Seek(straddling + 1001);
  out = ReadFrames(stream.get(), 1);
  ExpectFrame(out, 0, 700);
  EXPECT_EQ(stream->GetPosition(), straddling + 1002);

  stream->Seek(total - 1);
  // One frame is left and two are asked for, so the second must be silence.
  out = ReadFrames(stream.get(), 2);
  ExpectFrame(out, 0, 800);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(out[5 + c], 0.0f);
}

TEST(LWavFileSource, ARecordingPast4GBIsFollowedIntoItsGrowingSecondChunk) {
  ScratchFolder folder;
  std::string path = folder.Native("rec.wav");
  const uint64_t chunk2 = 46 + kWavFirstChunkLimit;
  SparseFile f(path);
  f.At(0, Fmt5ChannelHeader(kWavPlaceholderDataSize));
  // The first chunk is filled exactly to its limit and nothing follows. Its last 6 bytes are no
  // whole frame yet, so the length is the limit divided by 10, rounded down.
  f.Size(chunk2);
  LAudioSourceRef stream = Open(path);
  ASSERT_EQ(stream->state, kAudioStateUsable);
  EXPECT_TRUE(stream->IsLive());
  const int64_t firstFrames = static_cast<int64_t>(kWavFirstChunkLimit / 10);
  EXPECT_EQ(stream->GetLength(), firstFrames);
  // The writer crosses the limit: a "data" header of size 0, then samples.
  std::string straddle = Frame(500);
  // The 6 bytes at the end of the first chunk, the 4 after the new header and the 10 of the next
  // frame make 20 bytes, two more frames. The header's size of 0 must not be believed while the
  // file grows.
  f.At(chunk2 - 6, straddle.substr(0, 6));
  f.At(chunk2, Chunk("data", "", 0) + straddle.substr(6) + Frame(600));
  EXPECT_EQ(stream->GetLength(), firstFrames + 2);
  EXPECT_TRUE(stream->IsLive());
  stream->Seek(firstFrames);
  std::vector<float> out = ReadFrames(stream.get(), 2);
  ExpectFrame(out, 0, 500);
  ExpectFrame(out, 1, 600);
}

// Every stored type ffmpeg writes reads to the values of ffmpeg's own
// decode, converted by the documented formulas.
struct FfmpegCase {
  // Names the fixture file and the failing case in messages.
  const char* name;
  const char* codec;     // ffmpeg's encoder for the fixture
  const char* decodeAs;  // the raw format ffmpeg decodes it to
  int channels;
  int rate;
};

std::vector<float> ExpectedFromRaw(const FfmpegCase& c, const std::string& raw) {
  std::vector<float> want;
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  std::string as = c.decodeAs;
  if (as == "u8") {
    // Unsigned 8-bit audio has its zero at 128: 0 becomes -1.0, 128 becomes 0.0 and 255 becomes
    // 0.9921875.
    for (size_t i = 0; i < raw.size(); ++i) want.push_back(static_cast<float>(static_cast<int>(p[i]) - 128) / 128.0f);
  } else if (as == "s16le") {
    // ffmpeg's scaling for every 16-bit value, G.711's decoded ones too.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      int16_t v;
      // memcpy reads the value without needing an aligned address. The bytes are taken in host
      // order, so the "le" formats expect a little-endian machine.
      std::memcpy(&v, p + i, 2);
      want.push_back(static_cast<float>(v) / 32768.0f);
    }
  } else if (as == "s32le") {
    for (size_t i = 0; i + 3 < raw.size(); i += 4) {
      int32_t v;
      std::memcpy(&v, p + i, 4);
      // The conversion to float rounds to 24 significant bits, and dividing by a power of two adds
      // no error. 24-bit fixtures come through here too: ffmpeg keeps them in the upper bits of
      // 32, so they fit a float exactly.
      want.push_back(static_cast<float>(v) / 2147483648.0f);
    }
  } else if (as == "f32le") {
    want.resize(raw.size() / 4);
    std::memcpy(want.data(), p, want.size() * 4);
  } else if (as == "f64le") {
    for (size_t i = 0; i + 7 < raw.size(); i += 8) {
      double v;
      std::memcpy(&v, p + i, 8);
      // The only rounding is the one from double to float, and the reader has to make the same
      // one.
      want.push_back(static_cast<float>(v));
    }
  }
  return want;
}

TEST(OpenWavFileSource, FilesWrittenByFfmpegReadToTheValuesFfmpegDecodes) {
  REQUIRE_TOOL("ffmpeg");
  const FfmpegCase cases[] = {
      {"u8", "pcm_u8", "u8", 1, 22050},
      {"s16", "pcm_s16le", "s16le", 2, 44100},
      {"s24", "pcm_s24le", "s32le", 2, 48000},
      {"s32", "pcm_s32le", "s32le", 1, 32000},
      {"f32", "pcm_f32le", "f32le", 2, 44100},
      {"f64", "pcm_f64le", "f64le", 1, 16000},
      {"alaw", "pcm_alaw", "s16le", 1, 8000},
      {"mulaw", "pcm_mulaw", "s16le", 2, 8000},
      {"s16_6ch", "pcm_s16le", "s16le", 6, 48000},
  };
  for (const FfmpegCase& c : cases) {
    // A clipping sine with a little noise on each channel, 0.3 s.
    std::string exprs;
    // Channel ch gets a tone of 220 + 110 * ch Hz and its own random generator, so swapped
    // channels would differ. The "|" separates channels in aevalsrc, and the peak of 1.2 drives
    // the integer formats into their limits while the float formats keep it.
    for (int ch = 0; ch < c.channels; ++ch) {
      exprs += (ch ? "|" : "") + std::string("1.2*sin(2*PI*") + std::to_string(220 + 110 * ch) + "*t)+0.05*random(" +
               std::to_string(ch) + ")";
    }
    std::string fixture = FfmpegFixture(std::string("ffmpeg_") + c.name + ".wav",
                                        "-f lavfi -i \"aevalsrc='" + exprs + "':s=" + std::to_string(c.rate) +
                                            ":d=0.3\" -c:a " + c.codec);
    bool ok = false;
    // ffmpeg decodes the fixture to headerless samples on stdout, which gives the expected values
    // without our reader taking part.
    std::string raw = RunCommand("ffmpeg -nostdin -loglevel error -i '" + fixture + "' -f " + c.decodeAs + " -c:a pcm_" +
                                     c.decodeAs + " -",
                                 &ok);
    ASSERT_TRUE(ok) << c.name;
    std::vector<float> want = ExpectedFromRaw(c, raw);
    ASSERT_EQ(want.size() % c.channels, 0u);
    int64_t frames = static_cast<int64_t>(want.size() / c.channels);
    ASSERT_GT(frames, 0);

    LAudioSourceRef stream = Open(fixture);
    ASSERT_EQ(stream->state, kAudioStateUsable) << c.name;
    EXPECT_EQ(stream->channels, c.channels) << c.name;
    EXPECT_EQ(stream->sampleRate, c.rate) << c.name;
    EXPECT_EQ(stream->GetLength(), frames) << c.name;
    std::vector<float> got = ReadFrames(stream.get(), frames);
    ASSERT_EQ(got.size(), want.size());
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ here. It also
    // reports one failure per file instead of one per sample.
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * 4), 0) << c.name;
  }
}

TEST(OpenTempWavFileSource, ReadsTheFileAndDeletesItWhenReleased) {
  ScratchFolder folder;
  std::string path = folder.Native("Temp1.wav");
  WriteBytes(path, PcmWav(2, 11025, {1, 2, 3, 4}));
  LAudioSourceRef stream;
  OpenTempWavFileSource(&stream, U16(path).c_str());
  ASSERT_EQ(stream->state, kAudioStateUsable);
  EXPECT_EQ(stream->sampleRate, 11025);
  EXPECT_EQ(stream->channels, 2);
  // The temporary stream reports a bound of 16, where the plain reader gives 32767 / 32768 for
  // 16-bit files.
  EXPECT_EQ(stream->peakBound, 16.0f);
  EXPECT_EQ(stream->GetLength(), 2);
  EXPECT_FALSE(stream->Control(kAudioControlWrapPosition, nullptr, 0));
  // Positions come back unchanged, even a negative one.
  EXPECT_EQ(stream->MapPosition(-7, 3), -7);
  std::vector<float> out = ReadFrames(stream.get(), 2);
  EXPECT_EQ(out[3], 4 * kInt16Factor);
  EXPECT_TRUE(Exists(path));
  // Two references now share the stream. Clearing the first must leave the file in place; it goes
  // when the last one is cleared.
  LAudioSourceRef copy = stream;
  stream.Clear();
  EXPECT_TRUE(Exists(path));
  copy.Clear();
  EXPECT_FALSE(Exists(path));

  // A file that cannot be read still gives a stream, carrying the state.
  LAudioSourceRef missing;
  OpenTempWavFileSource(&missing, folder.Path("none.wav").c_str());
  EXPECT_EQ(missing->state, kAudioStateFileNotOpened);
}

}  // namespace

namespace {

TEST(LWavFileSource, ReadsNeedNoAllocation) {
  ScratchFolder folder;
  std::vector<int16_t> samples(40000);
  // The products run up to 279993 and are cut to 16 bits, so the samples take both signs and
  // neighbouring frames differ.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7);
  WriteBytes(folder.Native("a.wav"), PcmWav(2, 44100, samples));
  // Opening and sizing the output come before the allocator is made to fail, since both may
  // allocate. Only the read and the length query run under it.
  LAudioSourceRef stream = Open(folder.Native("a.wav"));
  ASSERT_EQ(stream->state, kAudioStateUsable);
  std::vector<float> out(samples.size());
  {
    FailingAllocator none(0);  // every checked allocation fails from here on
    stream->Read(out.data(), 20000);
    EXPECT_EQ(stream->GetLength(), 20000);
  }
  // The samples are checked after the block ends, when allocation works again, so that a failure
  // can be reported.
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(out[i], samples[i] * kInt16Factor) << i;
}

}  // namespace
