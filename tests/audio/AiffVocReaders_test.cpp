/*
 * Checks the AIFF and Creative Voice readers on files built byte by byte, then on files made by
 * sox and ffmpeg. For AIFF, Comm makes a body, BeChunk wraps it with id and size, and Form wraps
 * the chunks; VOC files are a VocHeader followed by VocBlocks. OpenBytes writes the result to a
 * scratch folder and opens it, and the stream's state tells whether it is usable or why it was
 * refused. The last test compares whole decoded files with ffmpeg's output, sample for sample.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioStream.h"
#include "audio/files/AiffReader.h"
#include "audio/files/VocFileSource.h"

namespace {

using LOpener = void (*)(LAudioSourceRef*, const char16_t*);

// Writes the highest byte first: PutBE(0x0102, 2) gives 01 02.
std::string PutBE(uint64_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The size field counts the body alone. An odd body gets a zero byte after it that the size leaves
// out, which keeps the next chunk on an even offset.
std::string BeChunk(const char* id, const std::string& body) {
  std::string c = std::string(id, 4) + PutBE(body.size(), 4) + body;
  if (body.size() & 1) c += '\0';
  return c;
}

// A COMM body: channels, frames, bits, the 80-bit rate bytes, then the
// compression type when given.
std::string Comm(int channels, uint32_t frames, int bits, const std::string& rate, const std::string& type = "") {
  return PutBE(channels, 2) + PutBE(frames, 4) + PutBE(bits, 2) + rate + type;
}
// An 80-bit extended float: exponent 0x400E less the bias 0x3FFF is 15, which makes the leading
// mantissa bits 0xAC44 the whole number 44100. The length 10 is passed because the zeros would
// otherwise end the string.
const std::string k44100("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);

std::string Form(const char* type, const std::string& chunks) {
  // The FORM size covers the four type letters as well as the chunks, hence the + 4.
  return "FORM" + PutBE(chunks.size() + 4, 4) + type + chunks;
}

LAudioSourceRef OpenBytes(ScratchFolder& folder, const std::string& name, const std::string& bytes, LOpener open) {
  WriteBytes(folder.Native(name), bytes);
  LAudioSourceRef stream;
  open(&stream, folder.Path(name).c_str());
  return stream;
}

TEST(AiffReader, FormatsAndRefusals) {
  ScratchFolder folder;
  // Eight zero bytes for offset and block size come before the sound data. The four bytes after
  // them are one stereo 16-bit frame, 0x0102 and 0x0304.
  std::string ssnd = BeChunk("SSND", PutBE(0, 8) + std::string("\x01\x02\x03\x04", 4));
  LAudioSourceRef s = OpenBytes(folder, "a.aiff", Form("AIFF", BeChunk("COMM", Comm(2, 1, 16, k44100)) + ssnd),
                                OpenAiffFileSource);
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_EQ(s->sampleRate, 44100);
  EXPECT_EQ(s->channels, 2);
  EXPECT_EQ(s->peakBound, 32767.0f / 32768.0f);
  std::vector<float> big = ReadFrames(s.get(), 1);
  EXPECT_EQ(big[0], 0x0102 * kInt16Factor);

  s = OpenBytes(folder, "b.aifc", Form("AIFC", BeChunk("COMM", Comm(2, 1, 16, k44100, "sowt\0\0")) + ssnd),
                OpenAiffFileSource);
  ASSERT_EQ(s->state, kAudioStateUsable);
  // The same bytes 01 02 now read as 0x0201, 513 instead of 258, because of the "sowt" type.
  EXPECT_EQ(ReadFrames(s.get(), 1)[0], 0x0201 * kInt16Factor);  // little-endian

  // State 7 answers a well-formed file whose compression or sample width is not taken, here ima4
  // and 12 bits. State 3 answers a broken structure: sound before COMM, a wrong outer id, a chunk
  // size of 0x80000000, or a COMM body of 10 bytes where 18 are needed.
  struct LCase {
    const char* name;
    std::string bytes;
    uint8_t state;
  } cases[] = {
      {"ima.aifc", Form("AIFC", BeChunk("COMM", Comm(1, 1, 16, k44100, std::string("ima4\0\0", 6))) + ssnd), 7},
      {"twelve.aiff", Form("AIFF", BeChunk("COMM", Comm(1, 1, 12, k44100)) + ssnd), 7},
      {"ssndfirst.aiff", Form("AIFF", ssnd + BeChunk("COMM", Comm(1, 1, 16, k44100))), 3},
      {"notform.aiff", "RIFF" + PutBE(4, 4) + "AIFF", 3},
      {"huge.aiff", Form("AIFF", std::string("JUNK") + PutBE(0x80000000u, 4)), 3},
      {"shortcomm.aiff", Form("AIFF", BeChunk("COMM", std::string(10, '\1')) + ssnd), 3},
      // An exponent that would shift by more than 31 places, and no channels.
      {"badrate.aiff", Form("AIFF", BeChunk("COMM", Comm(1, 1, 16, std::string("\x40\x40\xAC\x44\0\0\0\0\0\0", 10))) + ssnd), 3},
      {"nochan.aiff", Form("AIFF", BeChunk("COMM", Comm(0, 1, 16, k44100)) + ssnd), 3},
  };
  for (const LCase& c : cases) {
    EXPECT_EQ(OpenBytes(folder, c.name, c.bytes, OpenAiffFileSource)->state, c.state) << c.name;
  }
  // A file that cannot be opened still yields a stream object, so its state can be read without a
  // null check.
  LAudioSourceRef missing;
  OpenAiffFileSource(&missing, folder.Path("none.aiff").c_str());
  EXPECT_EQ(missing->state, kAudioStateFileNotOpened);
}

// The text and its 0x1A take 20 bytes and the three fields 6, which gives the header size 26. The
// last field is the check value, the inverted version plus 0x1234: 0xFEF5 + 0x1234 keeps 0x1129 in
// 16 bits.
std::string VocHeader() {
  std::string h = "Creative Voice File\x1A";
  PutLE(h, 26, 2);
  PutLE(h, 0x010A, 2);
  PutLE(h, 0x1129, 2);
  return h;
}
// One type byte, then the body length in three bytes, lowest first.
std::string VocBlock(int type, const std::string& body) {
  std::string b(1, static_cast<char>(type));
  PutLE(b, body.size(), 3);
  return b + body;
}

TEST(VocFileSource, BlocksRepeatsSilenceAndRefusals) {
  ScratchFolder folder;
  std::string pcm;
  for (int i = 0; i < 1000; ++i) pcm += static_cast<char>(i & 0xFF);
  // Rate byte 0x9C is 156, and 1000000 / (256 - 156) gives 10000 Hz; the zero after it selects
  // plain 8-bit samples. The final zero byte is the block type that ends the file.
  LAudioSourceRef s = OpenBytes(folder, "a.voc", VocHeader() + VocBlock(1, std::string("\x9C\0", 2) + pcm) + '\0',
                                OpenVocFileSource);
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_EQ(s->sampleRate, 10000);
  EXPECT_EQ(s->channels, 1);
  EXPECT_EQ(ReadFrames(s.get(), 2)[1], (1 - 128) / 128.0f);

  // Extended block: mode 1 gives stereo and the rate 256000000 / ((65536 - D) × 2).
  std::string ext;
  // 256000000 / 44100 is cut to 5804, so D is 59732. The rate read back is 256000000 / 11608 =
  // 22053, not 22050, and it replaces the one in the sound block that follows.
  PutLE(ext, 65536 - 256000000 / (22050 * 2), 2);
  ext += std::string("\0\x01", 2);
  s = OpenBytes(folder, "b.voc", VocHeader() + VocBlock(8, ext) + VocBlock(1, std::string("\xA6\0", 2) + pcm),
                OpenVocFileSource);
  EXPECT_EQ(s->channels, 2);
  EXPECT_EQ(s->sampleRate, 256000000 / ((256000000 / (22050 * 2)) * 2));

  // A silence of length field 999, then a repeat of count 2 around 1000
  // frames (the repeat-end block, of size 0, ends the walk).
  std::string count;
  PutLE(count, 2, 2);
  std::string silence;
  // The length field holds one less than the frame count: 999 means 1000 silent frames.
  PutLE(silence, 999, 2);
  silence += '\x9C';
  s = OpenBytes(folder, "c.voc",
                VocHeader() + VocBlock(3, silence) + VocBlock(6, count) + VocBlock(1, std::string("\x9C\0", 2) + pcm) +
                    VocBlock(7, ""),
                OpenVocFileSource);
  ASSERT_EQ(s->state, kAudioStateUsable);
  // A repeat count of 2 plays the block three times, so the length is 1000 + 3 × 1000.
  EXPECT_EQ(s->GetLength(), 4000);
  // 333 does not divide 1000, so reads cross the borders between silence and repeats. This
  // unbroken read is then the reference for the samples after the seek.
  std::vector<float> all = ReadToEnd(s.get(), 333);
  s->Seek(3500);
  std::vector<float> at = ReadFrames(s.get(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(at[i], all[3500 + i]);
  EXPECT_EQ(at[0], ((500 & 0xFF) - 128) / 128.0f);  // third pass, offset 500
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(all[i], 0.0f);

  std::string fifty;
  // Fifty one-sample blocks, refused with a state of their own, 8, although each block is well
  // formed.
  for (int i = 0; i < 50; ++i) fifty += VocBlock(1, std::string("\x9C\0\x80", 3));
  std::string variant = VocHeader();
  // Overwrites nine bytes in place, so the header keeps its length and just the text differs.
  std::memcpy(&variant[6], "_VOC_File", 9);
  // A type 9 block begins with 12 bytes of format data: a 3-byte body is too short for them, and
  // twelve zeros give a rate of 0. Both are refused with state 3.
  struct LCase {
    const char* name;
    std::string bytes;
    uint8_t state;
  } cases[] = {
      {"fifty.voc", VocHeader() + fifty, 8},
      {"variant.voc", variant + VocBlock(1, std::string("\x9C\0\x80", 3)), 5},
      {"nosound.voc", VocHeader() + '\0', 3},
      {"notvoc.voc", std::string(40, 'x'), 3},
      {"shortnine.voc", VocHeader() + VocBlock(9, "abc"), 3},
      {"zerorate.voc", VocHeader() + VocBlock(9, std::string(12, '\0') + "ab"), 3},
  };
  for (const LCase& c : cases) EXPECT_EQ(OpenBytes(folder, c.name, c.bytes, OpenVocFileSource)->state, c.state) << c.name;
  LAudioSourceRef missing;
  OpenVocFileSource(&missing, folder.Path("none.voc").c_str());
  EXPECT_EQ(missing->state, kAudioStateFileNotOpened);
}

// Files from real tools read to the samples ffmpeg decodes from them. scale
// maps ffmpeg's 16-bit output to our floats; 0 compares 32-bit floats.
TEST(AiffVocReaders, MatchFfmpegOnRealFiles) {
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("sox");
  // The channels differ in tone and level, so a swap of left and right would show.
  std::string source = FfmpegFixture("aiffvoc_src.wav",
                                     "-f lavfi -i \"aevalsrc=0.8*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=22050:d=1\" "
                                     "-c:a pcm_s16le");
  // For 8-bit files ffmpeg scales a sample up by 256 while the reader divides it by 128: sample 64
  // is 16384 there and 0.5 here, and 0.5 / (1 / 128 / 256) is 16384 again.
  struct LCase {
    const char* name;
    std::string make;
    LOpener open;
    double scale;
  } cases[] = {
      {"sox16.aiff", "sox '" + source + "' -t aiff \"$OUT\"", OpenAiffFileSource, 1.0 / 32768},
      {"sox8.aiff", "sox '" + source + "' -b 8 -t aiff \"$OUT\"", OpenAiffFileSource, 1.0 / 128 / 256},
      {"sox16.voc", "sox '" + source + "' -t voc \"$OUT\"", OpenVocFileSource, 1.0 / 32768},
      {"sox8.voc", "sox '" + source + "' -b 8 -c 1 -t voc \"$OUT\"", OpenVocFileSource, 1.0 / 128 / 256},
      {"ff_sowt.aifc", "ffmpeg -nostdin -loglevel error -i '" + source + "' -c:a pcm_s16le -f aiff \"$OUT\"",
       OpenAiffFileSource, 1.0 / 32768},
      {"ff_fl32.aifc", "ffmpeg -nostdin -loglevel error -i '" + source + "' -c:a pcm_f32be -f aiff \"$OUT\"",
       OpenAiffFileSource, 0},
  };
  for (const LCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = ShellFixture(c.name, c.make);
    bool ok = false;
    std::string decoded = RunCommand("ffmpeg -nostdin -loglevel error -i '" + file + "' -f " +
                                         (c.scale ? "s16le -c:a pcm_s16le" : "f32le -c:a pcm_f32le") + " -",
                                     &ok);
    ASSERT_TRUE(ok);
    LAudioSourceRef stream;
    c.open(&stream, U16(file).c_str());
    ASSERT_EQ(stream->state, kAudioStateUsable);
    std::vector<float> ours = ReadToEnd(stream.get(), 4000);
    size_t width = c.scale ? 2 : 4;
    // Equal sizes are required before the loop, since it copies from decoded at offsets taken from
    // the length of ours.
    ASSERT_EQ(ours.size() * width, decoded.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      if (c.scale) {
        int16_t expect;
        std::memcpy(&expect, decoded.data() + 2 * i, 2);
        ASSERT_EQ(std::lround(ours[i] / c.scale), expect) << i;
      } else {
        float expect;
        std::memcpy(&expect, decoded.data() + 4 * i, 4);
        ASSERT_EQ(ours[i], expect) << i;
      }
    }
  }
}

}  // namespace
