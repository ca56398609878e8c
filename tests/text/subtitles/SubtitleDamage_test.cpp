// Damaged subtitle files, one per hazard: every reader ends, keeps what is
// sound and stays within its bounds.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "SubtitleTestSupport.h"
#include "text/subtitles/SrtFile.h"
#include "text/subtitles/SsaFile.h"
#include "text/subtitles/SubtitleText.h"
#include "text/subtitles/VttFile.h"

namespace {

using namespace subtitle_test;

// Feeds broken input to the SubRip, SubStation Alpha and WebVTT readers and checks the limits that
// must hold whatever they make of it. Hazards builds the inputs in memory; the main test decodes
// the bytes of each one and gives the same text to all three readers, whatever format it was meant
// for. The exact number of cues is checked just for SubRip, and where the table states it. Two
// further tests cover the limit on cues and the kinds and sizes of file that a load refuses.
std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Right for ASCII alone, where the high byte is zero. The braces make a string of two characters;
// round brackets would pick the constructor that takes a count and a character.
std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

struct Hazard {
  const char* name;
  // A std::string carries its own length, so NUL bytes inside the data survive.
  std::string bytes;
  int32_t srtCues = -1;  // -1: any number
};

std::vector<Hazard> Hazards() {
  std::vector<Hazard> h;
  h.push_back({"only CRs", std::string(1 << 20, '\r'), 0});
  h.push_back({"only LFs", std::string(1 << 20, '\n'), 0});
  h.push_back({"only <", std::string(1 << 20, '<'), 0});
  h.push_back({"cue of <<<>>>", "1\n00:00:00,000 --> 00:00:01,000\n" + std::string(1 << 19, '<') +
                                    std::string(1 << 19, '>') + "\n", 1});
  h.push_back({"digit line without an end", "12345", 0});
  // Twenty nines are more than 64 bits can hold, so the digits cannot simply be added up.
  h.push_back({"twenty-digit fields", "1\n00000000000000000001:00:00,000 --> 99999999999999999999:00:00,000\nx\n", 0});
  // The start stops at its "-"; the end is read from the first digit on.
  h.push_back({"signed stamps", "1\n-00:00:01,000 --> -00:00:02,000\nx\n", 1});
  // The length would be 2000 - 5000 = -3000, and a cue must have a length above 0.
  h.push_back({"end before start", "1\n00:00:05,000 --> 00:00:02,000\nx\n", 0});
  // As written the start lies after the end, yet one cue is expected, and the checks below hold it
  // to kMaxSubtitleTime and a positive length.
  h.push_back({"largest stamps", "1\n999999999:999999999:999999999,999999999 --> 999999999:00:00,000\nx\n", 1});
  // The cue number does not fit 64 bits, but its line must still open a cue.
  h.push_back({"number overflow", "99999999999999999999999\n00:00:00,000 --> 00:00:01,000\nx\n", 1});
  // The length is given because the first NUL would otherwise end the literal. It is split after
  // \xFE because the 1 would be read as a further hex digit.
  h.push_back({"UTF-16 odd tail", std::string("\xFF\xFE" "1\0\n\0" "x", 7), 0});
  h.push_back({"UTF-16 BOM only", "\xFE\xFF", 0});
  // These bytes are not valid UTF-8, but bad text must not cost the cue its timing.
  h.push_back({"overlong UTF-8", "1\n00:00:00,000 --> 00:00:01,000\n\xC0\xAF\xE0\x80\xAF\n", 1});
  h.push_back({"UTF-8 surrogate", "1\n00:00:00,000 --> 00:00:01,000\n\xED\xA0\x80\n", 1});
  // Without a mark the zero bytes are left out in decoding, and plain ASCII remains.
  h.push_back({"BOM-less UTF-16", Utf16Le("1\n0:0:0,0 --> 0:0:1,0\nx\n"), 1});
  h.push_back({"ssa lower-case dialogue", "dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,x\n" + Repeat("dialogue:\n", 1000)});
  h.push_back({"ssa huge play height", "PlayResY: 99999999999\nPlayResY: 999999999\nStyle: A,F,999999999,0\n"});
  h.push_back({"ssa font size 0", "[V4 Styles]\nStyle: A,F,0,1,2,3,4,0,0,1,5,5,2,0,0,0,0,0\n"
                                  "Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,x\n"});
  // Gives 20001 style lines with different names; the number of styles reported must stay within
  // kMaxSsaStyles.
  h.push_back({"ssa many styles", Repeat("Style: S,F,10,1,2,3,4,0,0,1,5,5,2,0,0,0,0,0\n", 1) + [] {
                 std::string s;
                 for (int i = 0; i < 20000; ++i) s += "Style: S" + std::to_string(i) + ",F,10,1,2,3,4,0,0,1,5,5,2,0,0,0,0,0\n";
                 return s;
               }()});
  h.push_back({"ssa short lines", "Style: A\nStyle: A,F\nStyle: A,F,10,1\nDialogue:\nDialogue: 0\nDialogue: 0,1:2:3.4\n"
                                  "Dialogue: 0,1:2:3.4,1:2:3.5,A,,1,2\n"});
  h.push_back({"vtt style without an end", "WEBVTT\nSTYLE\n::cue(#" + std::string(100000, 'x')});
  h.push_back({"vtt note without an end", "WEBVTT\n\nNOTE"});
  h.push_back({"vtt many LF style blocks", "WEBVTT\n\n" + Repeat("STYLE\n::cue(#a) { color: #FF0000;}\n\n", 50000)});
  h.push_back({"vtt huge settings", "WEBVTT\n\n00:01.000 --> 00:02.000 line:99999999999% position:-99999999999999"
                                    " align:" + std::string(5000, 'r') + "\nx\n"});
  h.push_back({"vtt only <", "WEBVTT\n\n00:01.000 --> 00:02.000\n" + std::string(1 << 20, '<') + "\n"});
  return h;
}

TEST(SubtitleDamage, EveryReaderEndsOnEveryHazardAndKeepsWhatIsSound) {
  for (const Hazard& hazard : Hazards()) {
    std::u16string text;
    DecodeSubtitleBytes(reinterpret_cast<const unsigned char*>(hazard.bytes.data()), hazard.bytes.size(), &text);
    LSubtitleTrack srt, ssa, vtt;
    const int32_t srtCount = ReadSrtText(&srt, text, LTextStyle());
    // The default of -1 leaves the count open; the bounds below still apply.
    if (hazard.srtCues >= 0) {
      EXPECT_EQ(srtCount, hazard.srtCues) << hazard.name;
    }
    int32_t count = 0, styles = 0;
    // The results of this reader and the next are ignored, since refusing the input is as good as
    // reading it. What counts is that the calls return and the cues kept are within bounds.
    ReadSsaText(&ssa, text, LTextStyle(), &count, &styles);
    EXPECT_LE(styles, kMaxSsaStyles) << hazard.name;
    ReadVttText(&vtt, text, LTextStyle(), &count);
    for (const LSubtitleTrack* t : {&srt, &ssa, &vtt}) {
      for (const LSubtitleClip* cue : Cues(*t)) {
        EXPECT_GT(cue->length, 0) << hazard.name;
        EXPECT_GE(cue->offset, 0) << hazard.name;
        EXPECT_LE(cue->offset, kMaxSubtitleTime) << hazard.name;
        EXPECT_GE(cue->style.TextHeightPercent, 1) << hazard.name;
        EXPECT_LE(cue->style.TextHeightPercent, 100) << hazard.name;
        EXPECT_GE(cue->hmargin, 0) << hazard.name;
        EXPECT_LE(cue->vmargin, 100) << hazard.name;
      }
    }
  }
}

TEST(SubtitleDamage, ALoadStopsAtTheCueBound) {
  // Ten cues more than the limit, each 1 ms long and without text. SubRip cues count even when
  // empty, so the reader has to stop at the limit itself.
  const std::string many = Repeat("1\n0:0:0,0 --> 0:0:0,1\n\n", kMaxSubtitleCues + 10);
  // Widening byte by byte is right because the text is pure ASCII.
  std::u16string text(many.begin(), many.end());
  LSubtitleTrack track;
  EXPECT_EQ(ReadSrtText(&track, text, LTextStyle()), kMaxSubtitleCues);
}

TEST(SubtitleDamage, OnlyRegularFilesWithinTheSizeBoundAreRead) {
  ScratchFolder folder;
  const std::string fifo = folder.Native("pipe.srt");
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
  // test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LSubtitleTrack track;
  int32_t count = 0;
  EXPECT_FALSE(ReadSrtFile(&track, folder.Path("pipe.srt").c_str(), &count)) << "a pipe is refused, not waited on";
  EXPECT_FALSE(ReadVttFile(&track, folder.Path("").c_str(), &count)) << "a folder is refused";

  LFileHandle big = PlatformCreateFile(folder.Path("big.srt").c_str(), kFileAccessWrite, 0, kFileCreateAlways);
  ASSERT_NE(big, kInvalidFileHandle);
  // One byte over the limit. Setting the size avoids writing the data, and the content does not
  // matter because the size alone must rule the file out.
  ASSERT_TRUE(PlatformSetFileSize(big, kMaxSubtitleFileBytes + 1));
  PlatformCloseFile(big);
  EXPECT_FALSE(ReadSsaFile(&track, folder.Path("big.srt").c_str(), &count));
}

}  // namespace
