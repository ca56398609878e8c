// Decoded cache entries: the ".aud" stream's reads around its ends, cached
// segment lists, peak bytes, and a WAV decoded into the cache judged by
// ffmpeg and sox.
#include <cmath>
#include <cstring>

#include "AudioCacheTestSupport.h"
#include "audio/WavReader.h"
#include "audio/cache/AudFileSource.h"
#include "audio/cache/AudioCacheDecode.h"
#include "audio/cache/CachedAudioSource.h"
#include "audio/cache/PeakBytes.h"
#include "audio/cache/WaveformPeakReader.h"

namespace {

// Gives every sample its own value, never 0, and exact as a float because it is a small whole
// number over 65536. Frame 0 on the left is 1 / 65536, so real audio can't pass for silence.
float Index(int64_t f, int c) { return static_cast<float>(f * 2 + c + 1) / 65536.0f; }

TEST_F(AudioCacheTest, AudStreamReadsSilenceAfterTheEndAndBeforeTheStart) {
  uint16_t id = MakeEntry(1000, 2, Index);
  LAudioSourceRef stream(new LAudFileSource(id, 48000, 2, 1.0f, false));
  ASSERT_EQ(stream->state, kAudioStateUsable);
  EXPECT_EQ(stream->GetLength(), 1000);
  stream->Seek(700);
  // Only 300 frames are left after 700, so samples 0 to 599 are audio and the other 700 frames are
  // zeros. The position still moves by the full 1000.
  std::vector<float> tail = ReadFrames(stream.get(), 1000);
  EXPECT_EQ(tail[0], Index(700, 0));
  EXPECT_EQ(tail[299 * 2 + 1], Index(999, 1));
  for (size_t i = 600; i < tail.size(); ++i) ASSERT_EQ(tail[i], 0.0f) << i;
  EXPECT_EQ(stream->GetPosition(), 1700);

  // A negative position is kept, not clamped: 100 silent frames fill samples 0 to 199, then frames
  // 0 to 49 of the entry follow.
  stream->Seek(-100);
  std::vector<float> head = ReadFrames(stream.get(), 150);
  for (size_t i = 0; i < 200; ++i) ASSERT_EQ(head[i], 0.0f) << i;
  EXPECT_EQ(head[200], Index(0, 0));
  EXPECT_EQ(head[299], Index(49, 1));

  // No entry was made under this id, so the source is built but carries an error state.
  LAudioSourceRef missing(new LAudFileSource(uint16_t{900}, 48000, 2, 1.0f, false));
  EXPECT_EQ(missing->state, kAudioStateAudFileMissing);
}

TEST_F(AudioCacheTest, CachedSegmentsPlayInOrderWithGainAndSilence) {
  uint16_t a = MakeEntry(1000, 1, Index);
  uint16_t b = MakeEntry(600, 1, [](int64_t f, int) { return -static_cast<float>(f) / 1024.0f; });
  // Each segment gives an id, a frame count, a gain and a start frame within the entry. The last
  // one plays frames 100 to 599 of b at half level, and the whole list is 1000 + 200 + 500 = 1700
  // frames.
  LAudioSegment segments[3] = {{a, 1000, 1.0f, 0}, {kAudioCacheSilentId, 200, 1.0f, 0}, {b, 500, 0.5f, 100}};
  LAudioSourceRef stream(new LCachedAudioSource(segments, 3, 48000, 1));
  EXPECT_EQ(stream->GetLength(), 1700);
  std::vector<float> all = ReadFrames(stream.get(), 1800);
  EXPECT_EQ(all[999], Index(999, 0));
  EXPECT_EQ(all[1000], 0.0f);
  EXPECT_EQ(all[1199], 0.0f);
  // The first frame of the third segment is frame 100 of b, which shows that the start offset and
  // the gain are both applied.
  EXPECT_EQ(all[1200], -100.0f / 1024.0f * 0.5f);
  EXPECT_EQ(all[1699], -599.0f / 1024.0f * 0.5f);
  EXPECT_EQ(all[1700], 0.0f);
  EXPECT_EQ(stream->GetPosition(), 1800);

  stream->Seek(1000);  // a segment's end stays in it; the next read moves on
  EXPECT_EQ(ReadFrames(stream.get(), 1)[0], 0.0f);
  stream->Seek(1200);
  EXPECT_EQ(ReadFrames(stream.get(), 1)[0], -100.0f / 1024.0f * 0.5f);
  stream->Seek(5);
  EXPECT_EQ(ReadFrames(stream.get(), 1)[0], Index(5, 0));
  EXPECT_EQ(GetAudioCacheUseCount(a), 3);  // the allocation's, the list's and the open file's
  // Destroying the source gives back both of its holds and leaves the one from the allocation.
  stream.Reset();
  EXPECT_EQ(GetAudioCacheUseCount(a), 1);
}

// Inserting never overwrites: audio behind the position moves back. At 250 the old segment becomes
// 250 frames from its start and 750 frames from frame 250, with the new one between them. A
// position outside the list adds silence to cover the gap, 30 frames for -30 and 100 frames for
// 1100.
TEST(AudioSegments, InsertSplitsAtPositionsAndPadsWithSilence) {
  const std::vector<LAudioSegment> one = {{7, 1000, 1.0f, 0}};
  const std::vector<LAudioSegment> other = {{9, 40, 1.0f, 0}};
  struct Case {
    int64_t position;
    std::vector<LAudioSegment> expected;
  } cases[] = {
      {250, {{7, 250, 1.0f, 0}, {9, 40, 1.0f, 0}, {7, 750, 1.0f, 250}}},
      {0, {{9, 40, 1.0f, 0}, {7, 1000, 1.0f, 0}}},
      {-30, {{9, 40, 1.0f, 0}, {kAudioCacheSilentId, 30, 1.0f, 0}, {7, 1000, 1.0f, 0}}},
      {1000, {{7, 1000, 1.0f, 0}, {9, 40, 1.0f, 0}}},
      {1100, {{7, 1000, 1.0f, 0}, {kAudioCacheSilentId, 100, 1.0f, 0}, {9, 40, 1.0f, 0}}},
  };
  for (const Case& c : cases) {
    // The insert changes the list in place, so every case starts from a new copy.
    std::vector<LAudioSegment> list = one;
    InsertSegmentsAt(&list, c.position, other);
    ASSERT_EQ(list.size(), c.expected.size()) << c.position;
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].id, c.expected[i].id) << c.position << " " << i;
      EXPECT_EQ(list[i].frameCount, c.expected[i].frameCount) << c.position << " " << i;
      EXPECT_EQ(list[i].startFrame, c.expected[i].startFrame) << c.position << " " << i;
    }
  }
}

TEST_F(AudioCacheTest, LoadingAnEntryChecksItsLengthAndAppliesTheStoredGain) {
  uint16_t id = MakeEntry(1000, 2, Index);
  LAudioSegment segment;
  int32_t rate = 0, channels = 0;
  // The entry holds 1000 frames; a caller that expects 999 is refused, since its idea of the audio
  // no longer fits the files.
  EXPECT_FALSE(LoadCacheEntrySegment(id, 999, &segment, &rate, &channels));
  // The level is stored as a percentage, so 50.0 comes back as a gain of 0.5.
  ASSERT_TRUE(WriteAudioInfoGainLevel(id, 50.0, 0.3f));
  ASSERT_TRUE(LoadCacheEntrySegment(id, 1000, &segment, &rate, &channels));
  EXPECT_EQ(segment.gain, 0.5f);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(channels, 2);
}

TEST(PeakBytes, EncodeScaleAndMerge) {
  // The level is multiplied by 255 and cut, not rounded: 0.25 gives 63.75 and so 63. Values above
  // 1 stop at 255, NaN becomes 0, and 0.002 gives 1, so very quiet audio can still be told from
  // silence.
  struct Case {
    float value;
    uint8_t byte;
  } cases[] = {{0.0f, 0}, {0.25f, 63}, {0.5f, 127}, {1.0f, 255}, {3.0f, 255}, {0.002f, 1}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(EncodePeakByte(c.value), c.byte) << c.value;
  uint8_t bytes[2] = {200, 200};
  // Scaling stops at the top of the byte: 200 * 2 would be 400 and becomes 255. Each call changes
  // one byte only.
  ScalePeakBytes(bytes, 2.0f, 1);
  ScalePeakBytes(bytes + 1, 0.5f, 1);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 100);
  // Each block holds a pair for the left channel and then one for the right. Merging takes the
  // larger of each half: {10, 50} and {30, 20} become {30, 50}.
  const uint8_t stereo[8] = {10, 50, 30, 20, 0, 0, 7, 9};
  uint8_t merged[4];
  MergePeakChannels(stereo, 2, 2, merged);
  EXPECT_EQ(std::vector<uint8_t>(merged, merged + 4), (std::vector<uint8_t>{30, 50, 7, 9}));
}

TEST_F(AudioCacheTest, PeakFileHoldsOnePairPerChannelAndBlock) {
  // Samples between -0.5 and 0.25 on the left, the right silent but for the last block.
  uint16_t id = MakeEntry(1000, 2, [](int64_t f, int c) {
    // Alternates between both levels, so every block has the same highest and lowest sample.
    if (c == 0) return f % 2 ? 0.25f : -0.5f;
    return f >= 768 ? 0.002f : 0.0f;
  });
  std::string grf = Bytes(id, ".grf");
  // 1000 frames fill three blocks of 256 and part of a fourth; 4 blocks * 2 channels * 2 bytes
  // make 16.
  ASSERT_EQ(grf.size(), 16u);
  // In each pair the positive peak comes first and the size of the negative one second: 0.25 gives
  // 63 and -0.5 gives 127. The right channel's only sound is in the last block, which begins at
  // frame 768.
  const uint8_t expected[16] = {63, 127, 0, 0, 63, 127, 0, 0, 63, 127, 0, 0, 63, 127, 1, 0};
  EXPECT_EQ(std::memcmp(grf.data(), expected, 16), 0);
}

TEST_F(AudioCacheTest, TruncationCutsSamplesAndPeaks) {
  uint16_t id = AllocAudioCacheId();
  {
    // The writer lives in its own scope because its release finishes the files, and the checks
    // below read them.
    LAudioSinkRef writer(new LAudioCacheWriter(8000, 1, id, nullptr));
    std::vector<float> loud(600, 0.9f), quiet(100, 0.1f);
    writer->Write(loud.data(), 600);
    // Frame 300 lies 44 frames into block 1, so the cut goes through the middle of a block and the
    // next write carries on inside it.
    writer->Truncate(300);
    writer->Write(quiet.data(), 100);
  }
  // 300 frames kept plus 100 written after the cut.
  EXPECT_EQ(GetAudioCacheFrameCount(id), 400);
  std::string grf = Bytes(id, ".grf");
  // 400 mono frames touch two blocks, with two bytes each.
  ASSERT_EQ(grf.size(), 4u);
  EXPECT_EQ(static_cast<uint8_t>(grf[0]), 229);  // block 0: 0.9
  EXPECT_EQ(static_cast<uint8_t>(grf[2]), 25);   // block 1 restarted: 0.1 only
}

TEST_F(AudioCacheTest, NoFilesAreMadeWithoutAnId) {
  LAudioSinkRef writer(new LAudioCacheWriter(8000, 1, kAudioCacheNoId, nullptr));
  // A writer that can't work is still built; callers have to look at the failed flag before they
  // count on its output.
  EXPECT_TRUE(writer->flags & kAudioSinkFailed);
  LAudioSinkRef noChannels(new LAudioCacheWriter(8000, 0, AllocAudioCacheId(), nullptr));
  EXPECT_TRUE(noChannels->flags & kAudioSinkFailed);
  // The channel count is raised to 1 even on failure, so code that divides by it doesn't meet a
  // zero.
  EXPECT_EQ(noChannels->channels, 1);
}

TEST_F(AudioCacheTest, TooLittleFreeSpaceCachesNothing) {
  // Makes the cache believe that just 50 MiB are free, which is under what it wants to keep.
  gCacheFreeBytes = 50u << 20;
  uint16_t id = AllocAudioCacheId();
  LAudioSourceRef source(MakeSampleSource(8000, 1, std::vector<float>(100, 0.1f)));
  int64_t frames = -1;
  EXPECT_EQ(ProcessAudioIntoCache(nullptr, source, id, &frames), 2);
  // The check has to come before any file is created, so a refusal leaves nothing to clean up.
  EXPECT_FALSE(Exists(id, ".aud"));
}

// A decoder that finds its true length only as it reads: a header that
// counted the encoder's padding (too long), one that missed frames (too
// short), and none at all (a length one block ahead of the reads).
class LLengthFoundLateSource final : public LFunctionSource {
 public:
  // The first argument is how many frames really exist, the second the length claimed at the
  // start; a negative one means that no length was claimed.
  LLengthFoundLateSource(int64_t frames, int64_t declared)
      : LFunctionSource(8000, 2, frames, [](int64_t f, int c) { return Index(f, c); }), declared(declared) {}
  int64_t GetLength() override {
    // Always reports up to 1000 frames beyond the reads, so a caller that asks for the length once
    // would stop far too early.
    if (declared < 0) return std::min(position + 1000, frames);
    // Known once the decode is within a block of the end.
    return position + 8192 >= std::min(declared, frames) ? frames : declared;
  }
  int64_t declared;
};

TEST_F(AudioCacheTest, TheEntryHoldsTheLengthTheSourceFindsAtItsEnd) {
  // One length too long, one too short and one unknown; all three have to end as the same 20000
  // frames.
  for (int64_t declared : {int64_t{21000}, int64_t{18000}, int64_t{-1}}) {
    SCOPED_TRACE(declared);
    LAudioSourceRef source(new LLengthFoundLateSource(20000, declared));
    uint16_t id = AllocAudioCacheId();
    int64_t frames = 0;
    ASSERT_EQ(ProcessAudioIntoCache(nullptr, source, id, &frames), 0);
    EXPECT_EQ(frames, 20000);
    EXPECT_EQ(GetAudioCacheFrameCount(id), 20000);
    LAudioSourceRef stream(new LAudFileSource(id, 8000, 2, 1.0f, false));
    // The last two frames are the ones that would be lost, or turned into silence, if the declared
    // length were followed.
    stream->Seek(19998);
    std::vector<float> tail = ReadFrames(stream.get(), 2);
    EXPECT_EQ(tail, (std::vector<float>{Index(19998, 0), Index(19998, 1), Index(19999, 0), Index(19999, 1)}));
    ReleaseAudioCacheId(id);
  }
}

// Judge: a 48 kHz stereo WAV made by ffmpeg, decoded into the cache, reads
// back as ffmpeg's own float samples, and its loudest peak byte is sox's
// maximum amplitude within one step.
TEST_F(AudioCacheTest, WavDecodedIntoTheCacheMatchesFfmpegAndSox) {
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("sox");
  std::string wav = FfmpegFixture("cache-48k-stereo.wav",
                                  "-f lavfi -i \"aevalsrc=0.6*sin(2*PI*440*t)|0.3*sin(2*PI*1000*t):s=48000:d=2\" "
                                  "-c:a pcm_s16le");
  bool ok = false;
  std::string reference = RunCommand("ffmpeg -nostdin -loglevel error -i '" + wav + "' -f f32le -", &ok);
  ASSERT_TRUE(ok);
  // sox prints its statistics to the error stream, so that is redirected into the captured text.
  std::string stat = RunCommand("sox '" + wav + "' -n stat 2>&1", &ok);
  ASSERT_TRUE(ok);
  size_t at = stat.find("Maximum amplitude:");
  ASSERT_NE(at, std::string::npos);
  // Skips the 18 characters of the label; atof passes over the spaces in front of the number.
  double maxAmplitude = std::atof(stat.c_str() + at + 18);

  LAudioSourceRef source;
  OpenWavFileSource(&source, U16(wav).c_str());
  ASSERT_EQ(source->state, kAudioStateUsable);
  uint16_t id = GetOrCreateAudioCacheId(nullptr, U16(wav).c_str(), source);
  ASSERT_NE(id, kAudioCacheNoId);
  // Looking the path up again has to find the entry just made, not decode the file a second time.
  EXPECT_EQ(GetAudioCacheId(U16(wav).c_str(), 0), id);

  std::string aud = Bytes(id, ".aud");
  // The ".aud" file is bare interleaved floats without a header, so it can be compared byte for
  // byte in size with ffmpeg's raw output. Equal sizes also keep the loop below within both
  // buffers.
  ASSERT_EQ(aud.size(), reference.size());
  const float* ours = reinterpret_cast<const float*>(aud.data());
  const float* theirs = reinterpret_cast<const float*>(reference.data());
  double worst = 0;
  for (size_t i = 0; i < aud.size() / 4; ++i) worst = std::max(worst, std::fabs(double(ours[i]) - theirs[i]));
  // Allows a difference of one 16-bit step.
  EXPECT_LE(worst, 1.0 / 32768.0);

  std::string grf = Bytes(id, ".grf");
  int largest = 0;
  for (char c : grf) largest = std::max(largest, static_cast<int>(static_cast<uint8_t>(c)));
  // A peak byte is cut down to a whole number, so it may lie up to one step below the true
  // maximum.
  EXPECT_NEAR(largest / 255.0, maxAmplitude, 1.0 / 255.0);
}

}  // namespace

namespace {

TEST_F(AudioCacheTest, PeaksOfSegmentsReduceIntoColumns) {
  // Block k of the entry holds the level (k + 1) / 10 on the left, half of it on the right.
  uint16_t id = MakeEntry(2560, 2, [](int64_t f, int c) {
    // A block is 256 frames, so 2560 frames give ten blocks with levels from 0.1 to 1.0. The right
    // channel is negative, which puts it in the second half of a pair.
    float v = static_cast<float>(f / 256 + 1) / 10.0f;
    return c ? -v / 2 : v;
  });
  std::vector<LAudioSegment> segments = {{id, 1024, 2.0f, 100}, {kAudioCacheSilentId, 512, 1.0f, 0}};
  std::vector<uint8_t> pairs;
  LPeakReadOptions options{true, true};
  // 1536 frames make 6 blocks. There are two bytes per block although the entry is stereo, because
  // the channels are merged: the positive peak comes from the left and the negative one from the
  // right.
  ASSERT_EQ(ReadSegmentPeaks(segments, 2, 0, 1536, options, &pairs), 6);
  // A segment starting 100 frames in reads from block 0; gains double the bytes.
  EXPECT_EQ(pairs[0], EncodePeakByte(static_cast<float>(EncodePeakByte(0.1f)) * 0.003921569f * 2.0f));
  // The stored byte is turned back into a level by 1 / 255, multiplied by the gain and encoded
  // again, so the expected value has to go through the same two cuts.
  EXPECT_EQ(pairs[1], EncodePeakByte(static_cast<float>(EncodePeakByte(0.05f)) * 0.003921569f * 2.0f));
  EXPECT_EQ(pairs[8], 0);  // the silent segment

  std::vector<uint8_t> columns;
  // Three columns over 1536 frames cover 512 frames each, exactly two blocks, and keep the larger
  // value of each half.
  ASSERT_EQ(ReducePeakColumns(pairs, 2, 1536, 3, &columns), 3);
  EXPECT_EQ(columns[0], pairs[2]);  // the louder of blocks 0 and 1
  EXPECT_EQ(columns[2], pairs[6]);  // blocks 2 and 3
  EXPECT_EQ(columns[4], 0);         // blocks 4 and 5: silence
  // Five columns don't divide evenly, 1536 / 5 = 307.2, so a block that lies across a border
  // counts in both columns.
  ASSERT_EQ(ReducePeakColumns(pairs, 2, 1536, 5, &columns), 5);
  EXPECT_EQ(columns[0], pairs[2]);  // frames 0..306: blocks 0 and 1
  EXPECT_EQ(columns[2], pairs[4]);  // frames 307..613: block 1 again, on the border, and block 2
}

}  // namespace

namespace {

TEST_F(AudioCacheTest, ConvertingSegmentsRendersANewEntryInTheNewFormat) {
  // One second of mono audio at 8000 Hz.
  uint16_t a = MakeEntry(8000, 1, [](int64_t f, int) { return 0.25f * std::sin(static_cast<float>(f) * 0.05f); }, 8000);
  std::vector<LAudioSegment> segments = {{a, 8000, 1.0f, 0}};
  AddAudioCacheIdRef(a);  // the list's holder
  int32_t rate = 8000, channels = 1;
  // rate and channels go in as the current format and come out as the new one, and the list is
  // replaced in place by a single rendered segment.
  ASSERT_EQ(ConvertSegmentsFormat(nullptr, &segments, &rate, &channels, 16000, 2), 0);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NE(segments[0].id, a);
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(channels, 2);
  // Twice the rate gives twice the frames; the margin allows for the resampler's rounding at the
  // end.
  EXPECT_NEAR(static_cast<double>(segments[0].frameCount), 16000.0, 2.0);
  EXPECT_EQ(GetAudioCacheFrameCount(segments[0].id), segments[0].frameCount);
  // Copied out first, since the id is still needed after the release to look for the file.
  uint16_t rendered = segments[0].id;
  ReleaseAudioCacheId(rendered);  // rendered audio has no source: gone with its last holder
  EXPECT_FALSE(Exists(rendered, ".aud"));
  // The segment's files are already gone here, so success shows that a matching format returns
  // before any audio is opened.
  EXPECT_EQ(ConvertSegmentsFormat(nullptr, &segments, &rate, &channels, 16000, 2), 0);  // nothing to do
}

}  // namespace
