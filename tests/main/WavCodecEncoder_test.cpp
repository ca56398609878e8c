// Coded WAV files written through libavcodec's encoders, judged by FFmpeg's
// own tools: ffprobe must see the codec, rate, channels and length we
// asked for, and ffmpeg's decode must match the sine we encoded (after the
// encoder delay, for MP3) to within what each codec can keep.
#include "audio/files/WavCodecEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "audio/AcmFormats.h"
#include "audio/AudioTransfer.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/files/AcmWavFileWriter.h"
#include "media/fallback/WavCodecSource.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/MemoryStreams.h"
#include "tests/base/RecordingSink.h"

namespace {

// 440 Hz left, 660 Hz right: a swap of the channels shows.
float Sine(int32_t rate, int64_t f, int c) {
  // The value depends on nothing but rate, frame and channel, so Snr can compute the source again
  // instead of keeping a copy of it.
  double hz = c == 0 ? 440.0 : 660.0;
  return static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(f) / rate));
}

// Reads one value from ffprobe's "key=value" lines. In "channels=2" the key has 8 characters, so
// the value starts at 9 and runs to the line's end. A missing key gives an empty string, and a
// last line without a newline is taken to its end.
std::string Field(const std::string& probe, const std::string& key) {
  size_t at = probe.find(key + "=");
  if (at == std::string::npos) return "";
  size_t end = probe.find('\n', at);
  return probe.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// The signal-to-noise ratio in dB of decoded channel c against the source,
// at the lag in 0 .. maxLag (the decoder's extra leading frames) where a
// window of the two matches best.
double Snr(const std::vector<int16_t>& decoded, int channels, int c, int32_t rate, int64_t frames, int maxLag) {
  const int64_t have = static_cast<int64_t>(decoded.size()) / channels;
  auto at = [&](int64_t f) { return static_cast<double>(decoded[static_cast<size_t>(f * channels + c)]); };
  int best = 0;
  double bestProduct = -1e300;
  // The window starts at the middle of the signal, away from the codec's start and the padded end.
  // It is at most 4096 frames; a source of 8037 frames gets 2009.
  const int64_t window = std::min<int64_t>(4096, frames / 4);
  // The bound keeps the window, moved by the lag, inside the decoded frames. If not even lag 0
  // fits, the lag stays 0.
  for (int lag = 0; lag <= maxLag && frames / 2 + window + lag <= have; ++lag) {
    double product = 0.0;
    // The sum of products is largest where the two waves line up. On a tie the smaller lag is
    // kept.
    for (int64_t f = frames / 2; f < frames / 2 + window; ++f) product += Sine(rate, f, c) * at(f + lag);
    if (product > bestProduct) bestProduct = product, best = lag;
  }
  double signal = 0.0, noise = 0.0;
  // Only frames present on both sides are compared. A decode that is too short is therefore not
  // punished here; the test checks the length separately.
  for (int64_t f = 0; f < std::min(frames, have - best); ++f) {
    // Brings the source, which lies within -1 to 1, to the scale of the 16-bit samples.
    double s = Sine(rate, f, c) * 32767.0;
    signal += s * s;
    noise += (s - at(f + best)) * (s - at(f + best));
  }
  // The lower limit on the noise avoids a division by zero when the match is exact. Noise of a
  // thousandth of the signal's energy gives 30 dB.
  return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

class WavCodecEncoder : public ::testing::Test {
 protected:
  // These hooks are shared by the whole process: the first supplies the encoder, the second the
  // file writer built on it, the third the way back in. TearDown clears all three so that later
  // tests do not inherit them.
  void SetUp() override {
    SetAcmStreamOpener(OpenWavCodecEncoder);
    SetWavCodecWriter(CreateAcmWavFileWriter);
    SetWavCodecReaders(Reader, nullptr);
  }
  void TearDown() override {
    SetAcmStreamOpener(nullptr);
    SetWavCodecWriter(nullptr);
    SetWavCodecReaders(nullptr, nullptr);
  }
  static void Reader(LAudioSourceRef* out, LFileHandle* file, const LWaveFormat& format, const uint8_t* fmt,
                     uint32_t fmtSize, uint64_t dataSize) {
    // The fixed part of the format block takes 18 bytes and the codec's own data follows. The size
    // is compared before subtracting, since unsigned arithmetic would wrap for a 16-byte block.
    // The smaller of what is there and what is declared counts: 40 bytes with 32 declared leave
    // 22.
    uint32_t extra = fmtSize > 18 ? std::min<uint32_t>(fmtSize - 18, format.extensionSize) : 0;
    OpenWavCodecSource(out, file, format.formatTag, format.channels, format.sampleRate, format.blockAlign,
                       format.bitsPerSample, fmt + 18, extra, dataSize);
  }
  ScratchFolder folder;
};

TEST_F(WavCodecEncoder, EachFormatIsReadBackByFfmpeg) {
  // A block size or byte rate of 0 leaves that choice to the writer. A maxLag of 0 demands that
  // the first decoded frame be the first one encoded; only MP3 is allowed leading frames.
  struct Case {
    const char* name;
    uint16_t tag;
    uint32_t rate;
    uint16_t channels;
    uint16_t blockAlign;
    uint32_t bytesPerSecond;
    const char* codec;  // as ffprobe names it
    double minSnr;      // dB, per channel
    int maxLag;
  };
  const Case cases[] = {
      // The encoders are deterministic: these floors sit some 5 dB below
      // what each gives, far above what a swapped channel, a lost block or
      // a wrong sample layout leaves (below 0 dB).
      {"ima", 0x0011, 22050, 2, 0, 0, "adpcm_ima_wav", 25.0, 0},
      {"ima512", 0x0011, 11025, 1, 512, 0, "adpcm_ima_wav", 24.0, 0},
      {"msadpcm", 0x0002, 44100, 2, 0, 0, "adpcm_ms", 32.0, 0},
      {"alaw", 0x0006, 8000, 1, 0, 0, "pcm_alaw", 32.0, 0},
      {"mulaw", 0x0007, 16000, 2, 0, 0, "pcm_mulaw", 32.0, 0},
      {"gsm", 0x0031, 8000, 1, 0, 0, "gsm_ms", 20.0, 0},
      {"mp3", 0x0055, 44100, 2, 0, 16000, "mp3", 14.0, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At 11025 Hz this makes 11062 frames. A mono IMA block of 512 bytes holds 1017, so ten blocks
    // are full and the last has only 892 to carry.
    const int64_t frames = c.rate + 37;  // not a whole number of codec blocks
    std::string path = folder.Native(std::string(c.name) + ".wav");
    LWaveFormat format;
    format.formatTag = c.tag;
    format.sampleRate = c.rate;
    format.channels = c.channels;
    format.blockAlign = c.blockAlign;
    format.bytesPerSecond = c.bytesPerSecond;
    LAudioTransferJob job;
    job.title = u"Encoding";
    int32_t rate = static_cast<int32_t>(c.rate);
    job.source = LAudioSourceRef(new LFunctionSource(rate, static_cast<uint8_t>(c.channels), frames,
                                                     [rate](int64_t f, int ch) { return Sine(rate, f, ch); }));
    CreateWavWriterForFormat(&job.sink, U16(path).c_str(), format);
    // The sink was made by the general factory, so the cast proves that it chose the coded writer
    // for this tag. The pointer is borrowed from the job and must not be used once the job is
    // released.
    auto* writer = dynamic_cast<LAcmWavFileWriter*>(job.sink.get());
    ASSERT_NE(writer, nullptr);
    ASSERT_FALSE(job.sink->flags & kAudioSinkFailed) << U8(writer->ErrorText());
    RecordingSink progress;
    ASSERT_EQ(TransferAudio(&progress, &job), 0);
    // Finish has to succeed before the job is released, and ffprobe opens the file only after
    // both.
    ASSERT_TRUE(writer->Finish()) << U8(writer->ErrorText());
    ReleaseAudioTransferJob(&job);

    std::string probe = RunFfprobe("-show_entries stream=codec_name,sample_rate,channels,duration -of default=nw=1", path);
    // With the section wrappers switched off, each line of a clean answer holds an equals sign. A
    // line without one is a message from ffprobe and fails the case.
    for (size_t at = 0, end; (end = probe.find('\n', at)) != std::string::npos; at = end + 1)
      EXPECT_NE(probe.substr(at, end - at).find('='), std::string::npos) << "ffprobe complains: " << probe;
    EXPECT_EQ(Field(probe, "codec_name"), c.codec) << probe;
    EXPECT_EQ(Field(probe, "sample_rate"), std::to_string(c.rate)) << probe;
    EXPECT_EQ(Field(probe, "channels"), std::to_string(c.channels)) << probe;
    // The tolerance leaves room for a padded last block and for MP3's extra frames; 2500 of those
    // at 44100 Hz are about 0.06 s.
    EXPECT_NEAR(std::atof(Field(probe, "duration").c_str()), static_cast<double>(frames) / c.rate, 0.1) << probe;

    bool decodedOk = false;
    std::string pcm = RunCommand("ffmpeg -nostdin -v error -i '" + path + "' -f s16le -c:a pcm_s16le -", &decodedOk);
    EXPECT_TRUE(decodedOk);
    std::vector<int16_t> decoded(pcm.size() / 2);
    std::memcpy(decoded.data(), pcm.data(), decoded.size() * 2);
    // At least as many, not exactly as many: a codec with fixed blocks fills up the last one, and
    // MP3 adds frames in front.
    EXPECT_GE(static_cast<int64_t>(decoded.size()) / c.channels, frames);
    // Our own reader takes the file too (MP3 goes to the MPEG reader, not
    // registered here).
    if (c.tag != 0x0055) {
      LAudioSourceRef ours;
      OpenWavFileSource(&ours, U16(path).c_str());
      EXPECT_EQ(ours->state, 0);
      EXPECT_EQ(ours->channels, c.channels);
      EXPECT_GE(ours->GetLength(), frames);
    }
    for (int ch = 0; ch < c.channels; ++ch) {
      // Each channel is measured against its own tone, so one good channel cannot hide a bad one.
      EXPECT_GE(Snr(decoded, c.channels, ch, rate, frames, c.maxLag), c.minSnr) << "channel " << ch;
    }
  }
  // One file for each case means that no temporary file was left behind.
  EXPECT_EQ(FolderNames(folder.Native()).size(), std::size(cases));
}

TEST_F(WavCodecEncoder, RefusedFormatsNameTheReasonAndLeaveTheOldFile) {
  struct Case {
    uint16_t tag;
    uint32_t rate;
    uint16_t channels;
    uint16_t blockAlign;
    const char16_t* error;
  };
  // In order: a tag without an encoder, a rate and channel count GSM does not take, an impossible
  // block size, and too many channels.
  const Case cases[] = {
      {0x0161, 44100, 2, 0, u"No encoder is available for wave format 0x0161."},
      {0x0031, 44100, 2, 0, u"The GSM 6.10 encoder cannot take 44100 Hz with 2 channel(s)."},
      {0x0011, 22050, 1, 7, u"The IMA ADPCM encoder cannot make blocks of 7 bytes."},
      {0x0002, 22050, 3, 0, u"The Microsoft ADPCM encoder cannot take 22050 Hz with 3 channel(s)."},
  };
  // This file stands at the very path the writers are given, so a refused one that opened or
  // replaced it would show.
  WriteBytes(folder.Native("old.wav"), "the user's file");
  for (const Case& c : cases) {
    LWaveFormat format;
    format.formatTag = c.tag;
    format.sampleRate = c.rate;
    format.channels = c.channels;
    format.blockAlign = c.blockAlign;
    LAcmWavFileWriter writer(folder.Path("old.wav").c_str(), format);
    // The refusal is known as soon as the writer is constructed, before any audio is sent to it.
    EXPECT_TRUE(writer.flags & kAudioSinkFailed);
    EXPECT_EQ(std::u16string(writer.ErrorText()), c.error);
    // Finish must report the failure as well, and must not put anything in the old file's place.
    EXPECT_FALSE(writer.Finish());
  }
  EXPECT_EQ(ReadBytes(folder.Native("old.wav")), "the user's file");
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"old.wav"});
}

TEST_F(WavCodecEncoder, TheCodecListsOfferWhatTheEncodersWrite) {
  SetAcmFormatLister(ListWavCodecFormats);
  // The lister is needed only while the list is filled; the lookups below work from the list
  // alone, after the lister is gone.
  LAcmCodecList list;
  EnumerateAcmCodecs(&list);
  SetAcmFormatLister(nullptr);
  LStrList codecs;
  GetAcmCodecNames(list, &codecs);
  std::vector<std::u16string> names(codecs.items, codecs.items + codecs.count);
  // The order matters as much as the names, because the codec numbers used below are positions in
  // this list: 1 is Microsoft ADPCM, 4 IMA ADPCM, 5 GSM and 6 MP3.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"PCM Uncompressed", u"Microsoft ADPCM", u"A-law", u"\u00B5-law",
                                                 u"IMA ADPCM", u"GSM 6.10", u"MPEG Layer-3"}));
  const size_t counts[] = {18, 8, 8, 8, 8, 1, 14};
  for (size_t codec = 0; codec < names.size(); ++codec) {
    LStrList formats;
    GetAcmFormatNames(list, static_cast<int>(codec), &formats);
    EXPECT_EQ(formats.count, counts[codec]) << U8(names[codec]);
    // Every listed format is found again under its own indices.
    for (uint32_t i = 0; i < formats.count; ++i) {
      LWaveFormat f;
      ASSERT_TRUE(GetAcmFormat(list, static_cast<int>(codec), static_cast<int>(i), &f));
      int foundCodec = -1, foundIndex = -1;
      // Going from indices to format and back also rules out duplicates: two equal formats would
      // lead to the same index, and one of them would fail.
      ASSERT_TRUE(FindAcmFormat(list, f, &foundCodec, &foundIndex)) << U8(formats.items[i]);
      EXPECT_EQ(foundCodec, static_cast<int>(codec));
      EXPECT_EQ(foundIndex, static_cast<int>(i)) << U8(formats.items[i]);
    }
  }
  // IMA ADPCM at 22050 Hz in stereo: blocks of 1024 bytes hold 1017 frames.
  LStrList ima;
  GetAcmFormatNames(list, 4, &ima);
  ASSERT_EQ(ima.count, 8u);
  EXPECT_EQ(std::u16string(ima.items[5]), u"22050 Hz, 4 Bit, Stereo");
  LWaveFormat f;
  ASSERT_TRUE(GetAcmFormat(list, 4, 5, &f));
  EXPECT_EQ(f.formatTag, 0x0011);
  // Each channel has a 4-byte header that already holds one sample. The other 1016 bytes carry two
  // samples each, 2032 in all or 1016 per channel, which makes 1017 frames with the first.
  EXPECT_EQ(f.blockAlign, 1024);
  EXPECT_EQ(f.bitsPerSample, 4);
  // The integer division rounds down, to 22201 bytes per second.
  EXPECT_EQ(f.bytesPerSecond, 22050u * 1024 / 1017);
  // The two extra bytes hold the number of samples per block.
  EXPECT_EQ(f.extensionSize, 2);
  // Microsoft ADPCM carries its coefficient table: 32 extra bytes.
  ASSERT_TRUE(GetAcmFormat(list, 1, 7, &f));
  EXPECT_EQ(f.formatTag, 0x0002);
  // Two bytes give the samples per block, two the number of coefficient pairs, and seven pairs of
  // 4 bytes make up the other 28.
  EXPECT_EQ(f.extensionSize, 32);
  LStrList mp3;
  GetAcmFormatNames(list, 6, &mp3);
  ASSERT_GE(mp3.count, 6u);
  EXPECT_EQ(std::u16string(mp3.items[5]), u"128 kBit/s, 44100 Hz, Stereo");
  LStrList gsm;
  GetAcmFormatNames(list, 5, &gsm);
  // The single entry agrees with the refusal above of GSM at 44100 Hz in stereo.
  ASSERT_EQ(gsm.count, 1u);
  EXPECT_EQ(std::u16string(gsm.items[0]), u"8000 Hz, Mono");
  // A format no codec lists.
  f.sampleRate = 12345;
  int codec = -1, index = -1;
  // Apart from the rate, f is still the Microsoft ADPCM format fetched above, so the lookup has to
  // compare the rate and not just the tag.
  EXPECT_FALSE(FindAcmFormat(list, f, &codec, &index));
}

}  // namespace
