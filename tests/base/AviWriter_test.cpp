/*
 * Drives the AVI writer through Begin, a run of samples and Finish, then compares the bytes it
 * left behind with offsets worked out by hand. The fixture joins a configured writer to an
 * in-memory sink, and settings changed by a test go in before Begin, when the header space is laid
 * out. Once Finish has patched the header and indexes, the tests take the output apart chunk by
 * chunk. The last test writes a real file instead and compares what ffprobe reports about it.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AviFiles.h"
#include "Ffprobe.h"
#include "RiffBytes.h"
#include "ScratchFolder.h"

namespace {

// An output that keeps the bytes of small writes and only counts large
// ones, so a file of gigabytes costs no memory or disk. Bytes of large
// writes read back as zeros.
class SparseSink : public LByteStream {
 public:
  // Writes of exactly this size are still kept. The 10000000-byte frames of the large-file test
  // exceed it, while chunk headers and indexes must arrive in smaller writes to be readable
  // afterwards.
  static constexpr uint64_t kKeepLimit = 1 << 20;

  int32_t Write(const void* data, uint64_t n, uint64_t* done) override {
    if (n <= kKeepLimit) writes_.push_back({pos_, std::string(static_cast<const char*>(data), n)});
    pos_ += n;
    // Rewriting earlier bytes after a seek back leaves the size alone; it grows only when a write
    // ends past the old end.
    if (pos_ > size_) size_ = pos_;
    if (done) *done = n;
    return kStreamOk;
  }
  int32_t Seek(int64_t move, uint32_t origin, uint64_t* position) override {
    pos_ = static_cast<uint64_t>(SeekTarget(move, origin, pos_, size_));
    if (position) *position = pos_;
    return kStreamOk;
  }
  uint64_t size() const { return size_; }
  std::string Read(uint64_t at, uint64_t n) const {
    std::string out(n, '\0');
    // Writes are replayed in the order they were made, so a header patched later covers the
    // placeholder stored first at the same position.
    for (const auto& w : writes_) {
      // Copies the overlap of the stored write and the requested range. For an 8-byte write at 100
      // and Read(104, 10), from is 104 and to is 108, so four bytes go to the start of out, taken
      // from byte 4 of the write.
      uint64_t from = w.first > at ? w.first : at;
      uint64_t to = w.first + w.second.size() < at + n ? w.first + w.second.size() : at + n;
      if (from < to) std::memcpy(&out[from - at], w.second.data() + (from - w.first), to - from);
    }
    return out;
  }
  // Allocates the full logical size, so it suits small outputs; the large-file test reads short
  // ranges instead.
  std::string All() const { return Read(0, size_); }

 private:
  std::vector<std::pair<uint64_t, std::string>> writes_;
  uint64_t pos_ = 0;
  uint64_t size_ = 0;
};

constexpr uint32_t kStrfSize = 40;
constexpr uint64_t kHeaderSize = kStrfSize + 16216;  // video only
// RIFF header 12, hdrl list header 12, avih 8 + 56 and strl list header 12 add up to 100.
constexpr uint64_t kVideoStrh = 100;
// The stream header takes 8 + 56 bytes from 100, so strf starts at 164 and its data at 172; the
// super index comes after that data.
constexpr uint64_t kVideoIndx = 172 + kStrfSize;
// The audio strl list starts at 16244, where the movi list would start without audio, and its
// 12-byte list header puts strh at 16256.
constexpr uint64_t kAudioStrh = 16204 + kStrfSize + 12;

// A writer over a sparse sink, ready for Begin, with a 1/30 s time base.
struct AviFixture {
  // Must stay declared before writer, because members are initialized in declaration order and
  // writer is built from this pointer.
  SparseSink* sink = new SparseSink;
  LAviWriter writer{sink};

  explicit AviFixture(bool audio = false) {
    writer.SetVideoFormat(RgbFrames(16, 16));
    writer.timeScale = 1;
    writer.timeRate = 30;
    writer.hasAudio = audio;
    if (audio) writer.SetAudioFormat(Pcm(44100), nullptr);
    writer.ready = true;
  }
  ~AviFixture() { sink->Release(); }

  // Time counts thirtieths of a second, the same unit as the stream's time base, so time i lands
  // on frame i.
  bool Frame(int64_t time, const std::string& data, bool key = true) {
    LContainerSample s;
    s.time = time;
    s.num = 1;
    s.den = 30;
    s.flags = key ? kContainerSampleKey : 0;
    s.data = data.data();
    s.size = static_cast<int64_t>(data.size());
    return writer.WriteSample(&s, 0);
  }
  bool Audio(int64_t time, const std::string& data) {
    LContainerSample s;
    s.time = time;
    s.num = 1;
    s.den = 30;
    s.data = data.data();
    s.size = static_cast<int64_t>(data.size());
    return writer.WriteSample(&s, 1);
  }
};

// A 16 by 16 frame of 24 bits is 768 bytes, so all ten chunks have the same size and the offsets
// can be worked out by hand. Frames 0 and 5 are key frames, which lets both indexes show the flag
// set and clear.
TEST(AviWriter, TenFramesMakeOneRiffPartWithIdx1) {
  AviFixture avi;
  ASSERT_TRUE(avi.writer.Begin());
  std::string frame(768, 'v');
  for (int i = 0; i < 10; i++) ASSERT_TRUE(avi.Frame(i, frame, i % 5 == 0));
  ASSERT_TRUE(avi.writer.Finish());
  std::string b = avi.sink->All();

  EXPECT_EQ(RiffIds(RiffChunks(b, 0, b.size())), "RIFF:AVI ");
  EXPECT_EQ(U32At(b, 4), b.size() - 8);
  std::vector<RiffChunk> top = RiffChunks(b, 12, b.size());
  ASSERT_EQ(RiffIds(top), "LIST:hdrl LIST:movi idx1");
  // The list's size counts from byte 20, after its id and size fields, up to the movi list at
  // 16244, which gives 16224.
  EXPECT_EQ(top[0].size, kHeaderSize - 32);
  EXPECT_EQ(top[1].offset, kHeaderSize - 12);
  EXPECT_EQ(RiffIds(RiffChunks(b, 24, kHeaderSize - 12)), "avih LIST:strl");

  // avih and the video stream header.
  EXPECT_EQ(U32At(b, 32), 33333u) << "microseconds per frame";
  EXPECT_EQ(U32At(b, 44), 0x10810u);
  EXPECT_EQ(U32At(b, 56), 1u) << "streams";
  EXPECT_EQ(U32At(b, 64), 16u);
  EXPECT_EQ(U32At(b, 68), 16u);
  EXPECT_EQ(b.substr(kVideoStrh + 8, 4), "vids");
  EXPECT_EQ(U32At(b, kVideoStrh + 28), 1u);
  EXPECT_EQ(U32At(b, kVideoStrh + 32), 30u);
  EXPECT_EQ(U32At(b, kVideoStrh + 40), 10u) << "dwLength";
  // Room for the largest chunk with its 8-byte header.
  EXPECT_EQ(U32At(b, kVideoStrh + 44), 768u + 8);

  // The movi list: ten frames, then the standard index turned into filler.
  std::vector<RiffChunk> movi = RiffChunks(b, top[1].offset + 12, top[1].offset + 8 + top[1].size);
  ASSERT_EQ(movi.size(), 11u);
  for (int i = 0; i < 10; i++) EXPECT_EQ(movi[i].id + std::to_string(movi[i].size), "00dc768");
  EXPECT_EQ(movi[10].id, "JUNK");
  // Each entry takes 8 bytes, an offset and a size, after 24 bytes of fixed fields. The super
  // index states the same chunk as 32 more than the entries, because it counts the 8-byte chunk
  // header too.
  EXPECT_EQ(movi[10].size, 10u * 8 + 24);

  // The super index sits in filler too and points at the former ix00.
  EXPECT_EQ(b.substr(kVideoIndx, 4), "JUNK");
  // 24 bytes of fixed fields leave 16000 for entries of 16 bytes, so there is room for 1000 index
  // chunks per stream.
  EXPECT_EQ(U32At(b, kVideoIndx + 4), 16024u);
  EXPECT_EQ(U32At(b, kVideoIndx + 12), 1u) << "entries in use";
  EXPECT_EQ(U64At(b, kVideoIndx + 32), movi[10].offset);
  EXPECT_EQ(U32At(b, kVideoIndx + 40), 10u * 8 + 32);
  EXPECT_EQ(U32At(b, kVideoIndx + 44), 10u) << "duration";
  uint64_t ix = movi[10].offset;
  EXPECT_EQ(U64At(b, ix + 20), movi[0].offset) << "base";
  EXPECT_EQ(U32At(b, ix + 32), 8u) << "first entry: the data after the base's header";
  // Entries start at ix + 32, offset first and size second, so the second size is at ix + 44. Its
  // top bit marks a frame that is not a key frame.
  EXPECT_EQ(U32At(b, ix + 36 + 8), 768u | 0x80000000u) << "second frame is not a key frame";

  // idx1: absolute chunk offsets, key flags.
  ASSERT_EQ(top[2].size, 160u);
  for (int i = 0; i < 10; i++) {
    uint64_t e = top[2].offset + 8 + 16 * i;
    EXPECT_EQ(b.substr(e, 4), "00dc");
    EXPECT_EQ(U32At(b, e + 4), i % 5 == 0 ? 0x10u : 0u);
    EXPECT_EQ(U32At(b, e + 8), movi[i].offset);
    EXPECT_EQ(U32At(b, e + 12), 768u);
  }
}

// Stamps count units of num/den seconds, while a stream frame lasts timeScale/timeRate seconds. A
// size of 0 stands for an empty chunk that fills a skipped frame.
struct GapCase {
  uint32_t timeScale, timeRate;
  int32_t num, den;
  std::vector<int64_t> times;
  std::string sizes;  // chunk sizes in the movi list
};

// In the second case stamp 12012 is 12012/90000 s, four frames of 1001/30000 s, so frame 3 is
// missing and one empty chunk precedes the last sample. In the third, 40 ms is frame 1 and 119 ms
// is 2.975 frames, rounded to 3, which leaves frame 2 empty.
TEST(AviWriter, GapsInTimeStampsBecomeEmptyFrames) {
  const GapCase cases[] = {
      {1, 30, 1, 30, {0, 1, 4}, "3 3 0 0 3"},
      {1001, 30000, 1, 90000, {0, 3003, 6006, 12012}, "3 3 3 0 3"},
      {1, 25, 1, 1000, {0, 40, 119, 161}, "3 3 0 3 3"},  // 119 ms rounds to frame 3, 161 to 4
      {1, 30, 1, 30, {0, 0, 1}, "3 3 3"},                // a repeated stamp still gets its frame
  };
  for (const GapCase& c : cases) {
    AviFixture avi;
    avi.writer.timeScale = c.timeScale;
    avi.writer.timeRate = c.timeRate;
    ASSERT_TRUE(avi.writer.Begin());
    for (int64_t t : c.times) {
      LContainerSample s;
      s.time = t;
      s.num = c.num;
      s.den = c.den;
      s.flags = kContainerSampleKey;
      s.data = "abc";
      s.size = 3;
      ASSERT_TRUE(avi.writer.WriteSample(&s, 0));
    }
    ASSERT_TRUE(avi.writer.Finish());
    std::string b = avi.sink->All();
    std::string sizes;
    for (const RiffChunk& chunk : RiffChunks(b, kHeaderSize, b.size())) {
      // The range also covers the index filler and idx1, so chunks with other ids are passed over.
      if (chunk.id == "00dc") sizes += (sizes.empty() ? "" : " ") + std::to_string(chunk.size);
    }
    EXPECT_EQ(sizes, c.sizes) << c.timeScale << "/" << c.timeRate << " in " << c.num << "/" << c.den;
  }
}

TEST(AviWriter, SamplesAreRefusedOutsideTheirLimits) {
  AviFixture avi;
  LContainerSample s;
  s.data = "x";
  s.size = 1;
  EXPECT_FALSE(avi.writer.WriteSample(&s, 0)) << "before Begin";
  ASSERT_TRUE(avi.writer.Begin());
  EXPECT_FALSE(avi.writer.Begin()) << "twice";
  EXPECT_FALSE(avi.writer.WriteSample(&s, 1)) << "no audio stream";
  EXPECT_FALSE(avi.writer.WriteSample(&s, 2));
  s.size = 0;
  EXPECT_TRUE(avi.writer.WriteSample(&s, 0)) << "empty samples are ignored";
  // Success for an empty sample must not mean a frame was counted, or the stream length and time
  // stamps would shift.
  EXPECT_EQ(avi.writer.frameCount, 0);
}

// Past 1000000000 bytes the idx1 chunk closes the first part and the file
// goes on in RIFF AVIX parts with the OpenDML index.
TEST(AviWriter, LargeFilesContinueInAvixParts) {
  AviFixture avi;
  ASSERT_TRUE(avi.writer.Begin());
  // 150 of these make 1.5 GB, enough to pass the limit once. The sink drops their contents and
  // keeps their positions.
  std::string frame(10000000, '\0');
  for (int i = 0; i < 150; i++) ASSERT_TRUE(avi.Frame(i, frame));
  ASSERT_TRUE(avi.writer.Finish());
  const SparseSink& sink = *avi.sink;
  auto at = [&](uint64_t offset, uint64_t n) { return sink.Read(offset, n); };

  std::string head = at(0, kHeaderSize);
  uint32_t firstSize = U32At(head, 4);
  // The limit is tested between samples, so the part may overshoot by a frame and its indexes; two
  // frames of slack allow for that.
  ASSERT_LT(firstSize, 1000000000u + 2 * frame.size()) << "the part ends at the first sample past the limit";
  EXPECT_EQ(head.substr(kVideoIndx, 4), "indx");
  EXPECT_EQ(U32At(head, kVideoStrh + 40), 150u);

  // The first part: header, movi, then idx1 right behind the movi list.
  uint32_t moviSize = U32At(head, kHeaderSize - 8);
  // The list's size field is at kHeaderSize - 8 and counts from the four bytes after it, so this
  // is the first byte behind the list.
  uint64_t idx1 = kHeaderSize - 4 + moviSize;
  std::string idx1Head = at(idx1, 8);
  EXPECT_EQ(idx1Head.substr(0, 4), "idx1");
  uint32_t legacyFrames = U32At(idx1Head, 4) / 16;
  EXPECT_GT(legacyFrames, 90u);
  EXPECT_LT(legacyFrames, 150u);
  EXPECT_EQ(idx1 + 8 + U32At(idx1Head, 4), firstSize + 8ull) << "idx1 ends the first part";

  // The AVIX part fills the rest of the file.
  uint64_t second = firstSize + 8ull;
  std::string avix = at(second, 24);
  EXPECT_EQ(avix.substr(0, 4) + avix.substr(8, 4) + avix.substr(12, 4) + avix.substr(20, 4), "RIFFAVIXLISTmovi");
  EXPECT_EQ(second + 8 + U32At(avix, 4), sink.size());
  // The form type takes 4 bytes and the list header 8; a difference of exactly 12 shows that the
  // movi list fills the part, with no idx1 behind it.
  EXPECT_EQ(U32At(avix, 16), U32At(avix, 4) - 12);

  // Every super-index entry names an ix00 chunk; together they index every frame.
  uint32_t superCount = U32At(head, kVideoIndx + 12);
  ASSERT_GE(superCount, 1u);
  uint64_t frames = 0;
  uint64_t lastFrame = 0;
  for (uint32_t i = 0; i < superCount; i++) {
    uint64_t entry = kVideoIndx + 32 + 16 * i;
    uint64_t ix = U64At(head, entry);
    std::string ixHead = at(ix, 32);
    EXPECT_EQ(ixHead.substr(0, 4), "ix00");
    uint32_t n = U32At(ixHead, 12);
    EXPECT_EQ(U32At(head, entry + 12), n);
    std::string entries = at(ix + 32, 8ull * n);
    uint64_t base = U64At(ixHead, 20);
    for (uint32_t k = 0; k < n; k++) {
      // Entry offsets are 32-bit and relative to the index chunk's 64-bit base. They point at the
      // frame data, so the chunk id is 8 bytes earlier.
      uint64_t data = base + U32At(entries, 8 * k);
      EXPECT_EQ(at(data - 8, 4), "00dc");
      // Strictly rising positions show that no frame is indexed twice, so the total of 150 means
      // each was found once.
      EXPECT_GT(data, lastFrame);
      lastFrame = data;
    }
    frames += n;
  }
  EXPECT_EQ(frames, 150u);
  EXPECT_GT(lastFrame, second) << "the last frames lie in the AVIX part";
}

// Before the 15001st frame the full video index and the audio entries so
// far are written as index chunks and fill the first super-index entries.
TEST(AviWriter, FullStandardIndexIsFlushedWithTheAudioIndex) {
  AviFixture avi(true);
  ASSERT_TRUE(avi.writer.Begin());
  // The bound is inclusive: 15001 frames. The last one forces the flush and is then the only entry
  // in the new video index, hence stdCount 1.
  for (int i = 0; i <= 15000; i++) {
    ASSERT_TRUE(avi.Frame(i, "v"));
    ASSERT_TRUE(avi.Audio(i, "aaaa"));
  }
  EXPECT_EQ(avi.writer.video.superCount, 1u);
  EXPECT_EQ(avi.writer.audio.superCount, 1u);
  EXPECT_EQ(avi.writer.video.stdCount, 1u);
  ASSERT_TRUE(avi.writer.Finish());
  std::string b = avi.sink->All();
  // The audio stream adds a list header of 12, strh of 64, strf of 8 + 18 and a super index of 8 +
  // 16024 bytes, 16134 in all.
  const uint64_t header = kHeaderSize + 16134;
  EXPECT_EQ(U32At(b, 56), 2u) << "streams";
  EXPECT_EQ(RiffIds(RiffChunks(b, 12, b.size())), "LIST:hdrl LIST:movi idx1");
  EXPECT_EQ(U32At(b, 16), header - 32);

  uint64_t ix00 = U64At(b, kVideoIndx + 32);
  EXPECT_EQ(U32At(b, kVideoIndx + 40), 15000u * 8 + 32);
  EXPECT_EQ(U32At(b, kVideoIndx + 44), 15000u);
  EXPECT_EQ(b.substr(ix00, 4), "JUNK") << "a single-part file keeps them as filler";
  EXPECT_EQ(U32At(b, ix00 + 4), 15000u * 8 + 24);
  EXPECT_EQ(U32At(b, ix00 + 8), 0x01000002u) << "two longs per entry, index of chunks";
  EXPECT_EQ(U32At(b, ix00 + 12), 15000u);
  EXPECT_EQ(b.substr(ix00 + 16, 4), "00dc");

  uint64_t audioIndx = kAudioStrh + 64 + 8 + 18;
  uint64_t ix01 = U64At(b, audioIndx + 32);
  EXPECT_EQ(ix01, ix00 + 8 + 15000 * 8 + 24) << "right after the video index";
  EXPECT_EQ(b.substr(ix01 + 16, 4), "01wb");
  EXPECT_EQ(U32At(b, ix01 + 12), 15000u);
  EXPECT_EQ(U32At(b, audioIndx + 44), 15000u) << "duration in blocks";
  EXPECT_EQ(b.substr(ix01 + 8 + 15000 * 8 + 24, 4), "00dc") << "the 15001st frame follows";

  EXPECT_EQ(b.substr(kAudioStrh + 8, 4), "auds");
  EXPECT_EQ(U32At(b, kAudioStrh + 28), 4u);
  // Scale is the block of 4 bytes and rate the bytes per second, 44100 * 4, so their quotient is
  // 44100 blocks a second.
  EXPECT_EQ(U32At(b, kAudioStrh + 32), 176400u);
  EXPECT_EQ(U32At(b, kAudioStrh + 40), 15001u) << "blocks of audio";
}

TEST(AviWriter, AudioIsCutIntoBlocksOfTheBlockSize) {
  AviFixture avi(true);
  avi.writer.audioBlockSize = 4608;
  ASSERT_TRUE(avi.writer.Begin());
  std::string piece(3000, 'a');
  for (int i = 0; i < 4; i++) ASSERT_TRUE(avi.Audio(i, piece));
  // The pieces collect to 3000, 6000, 9000 and 12000 bytes. The second and fourth each complete a
  // block of 4608, and 2784 bytes stay pending until Finish.
  EXPECT_EQ(avi.writer.audioChunkCount, 2);
  ASSERT_TRUE(avi.writer.Finish());
  std::string b = avi.sink->All();
  std::string sizes;
  for (const RiffChunk& c : RiffChunks(b, kHeaderSize + 16134, b.size())) {
    if (c.id == "01wb") sizes += std::to_string(c.size) + " ";
  }
  EXPECT_EQ(sizes, "4608 4608 2784 ") << "the last partial block is written at the end";
}

struct Mp3Case {
  int32_t rate;
  uint32_t scale, dwRate;
};

// An MP3 frame holds 1152 samples, or 576 at 22050 Hz. 1152/44100 and 576/22050 both reduce to
// 32/1225, and 1152/48000 to 3/125. Rate 0 gives no such duration and must still produce a usable
// time base.
TEST(AviWriter, CompressedAudioTimeBaseIsTheFrameDuration) {
  const Mp3Case cases[] = {{44100, 32, 1225}, {22050, 32, 1225}, {48000, 3, 125}, {0, 1, 15}};
  for (const Mp3Case& c : cases) {
    AviFixture avi(true);
    LWaveFormatEx mp3;
    mp3.wFormatTag = 0x55;
    mp3.nChannels = 2;
    mp3.nSamplesPerSec = static_cast<uint32_t>(c.rate);
    mp3.nBlockAlign = 1;
    mp3.cbSize = 12;
    const uint8_t extra[12] = {1, 0, 2, 0, 0, 0, 0x80, 1, 1, 0, 0x71, 5};
    avi.writer.SetAudioFormat(mp3, extra);
    avi.writer.audioFixedRate = false;
    avi.writer.compressedSampleRate = c.rate;
    ASSERT_TRUE(avi.writer.Begin());
    ASSERT_TRUE(avi.Audio(0, std::string(417, 'm')));
    ASSERT_TRUE(avi.Audio(1, std::string(418, 'm')));
    ASSERT_TRUE(avi.writer.Finish());
    std::string b = avi.sink->All();
    const uint64_t strh = kAudioStrh;
    EXPECT_EQ(U32At(b, strh + 28), c.scale) << c.rate;
    EXPECT_EQ(U32At(b, strh + 32), c.dwRate) << c.rate;
    EXPECT_EQ(U32At(b, strh + 40), 2u) << "one per frame";
    EXPECT_EQ(U32At(b, strh + 48), 0xFFFFFFFFu);
    EXPECT_EQ(U32At(b, strh + 52), 0u);
    // The 18 bytes of the wave format plus the 12 extra bytes counted by cbSize.
    EXPECT_EQ(U32At(b, strh + 64 + 4), 30u) << "strf size";
    // The caller passed 1; the writer stores 1152 in its place at each of these rates.
    EXPECT_EQ(U16At(b, strh + 64 + 8 + 12), 1152) << "nBlockAlign as stored";
  }
}

TEST(AviWriter, OddCodecDataIsPaddedInTheHeader) {
  AviFixture avi;
  avi.writer.SetCodecData("xyz", 3);
  ASSERT_TRUE(avi.writer.Begin());
  avi.writer.SetCodecData("later", 5);  // too late: the header is reserved
  ASSERT_TRUE(avi.Frame(0, "f"));
  ASSERT_TRUE(avi.writer.Finish());
  std::string b = avi.sink->All();
  // 40 header bytes plus 3 of codec data. The pad byte is not counted here, but it does take
  // space: the strl size below includes 44, and without it the chunks after strf would start at an
  // odd offset.
  EXPECT_EQ(U32At(b, 164 + 4), 43u);
  EXPECT_EQ(U32At(b, 172), 43u) << "biSize";
  EXPECT_EQ(b.substr(172 + 40, 3), "xyz");
  EXPECT_EQ(U32At(b, 92), 16108u + 44) << "strl list size";
  EXPECT_EQ(RiffIds(RiffChunks(b, 100, 88 + 8 + U32At(b, 92))), "strh strf JUNK");
  EXPECT_EQ(RiffIds(RiffChunks(b, 12, b.size())), "LIST:hdrl LIST:movi idx1");
}

// ffprobe, an independent reader, judges the written files.
TEST(AviWriter, FfprobeReadsTheFramesAndTheAudio) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteTestAvi(folder.Path("out.avi"), 16, 8, 25, 10, 48000));
  std::string native = folder.Native("out.avi");
  EXPECT_EQ(RunFfprobe("-count_frames -select_streams v -show_entries stream=codec_name,width,height,nb_frames,"
                       "nb_read_frames -of default=nw=1",
                       native),
            "codec_name=rawvideo\nwidth=16\nheight=8\nnb_frames=10\nnb_read_frames=10\n");
  // Ten frames at 25 a second last 0.4 s, and 0.4 * 48000 gives 19200; for PCM the stream length
  // counts sample blocks, not chunks.
  EXPECT_EQ(RunFfprobe("-select_streams a -show_entries stream=codec_name,sample_rate,channels,nb_frames "
                       "-of default=nw=1",
                       native),
            "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\nnb_frames=19200\n");
}

}  // namespace
