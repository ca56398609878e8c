// ffmpeg judges the files we write: its readers find one packet per cue at
// our times in our SRT and SSA, and the WebVTT and ASS files it makes from
// our SRT load in our readers with the same times and texts. (Its WebVTT
// reader returns nothing for files with STYLE blocks, which ours always
// write, so WebVTT is judged this way round.)
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "SubtitleTestSupport.h"
#include "text/subtitles/SrtFile.h"
#include "text/subtitles/SsaFile.h"
#include "text/subtitles/VttFile.h"

namespace {

using namespace subtitle_test;

// Sends one small table of cues through our writers and outside programs and compares the times
// and texts that come back. Fill turns the table into a track, WriteFile hands a fresh file to a
// writer, and Packets and Ffmpeg run the tools on it. The ffmpeg program must be on the search
// path. Times are in milliseconds and exact for SubRip and WebVTT; the SubStation formats store
// centiseconds, so those may be off by up to 10.
struct Expected {
  int64_t start, length;
  const char16_t* text;
};

// Starts must rise, because packets are matched to this table by index. The values cover a line
// break, a time past one hour, a length that is no whole centisecond and text beyond ASCII.
const Expected kCues[] = {
    {1000, 2500, u"Hello"},
    {4000, 1234, u"two\r\nlines"},
    {3723004, 1996, u"caf\u00e9 & (done)"},
};

void Fill(LSubtitleTrack* track) {
  for (const Expected& e : kCues) {
    LSubtitleClip* cue = AddCue(track, e.start, e.length, e.text);
    // The cue at 4000 is the bold one, and the check on WebVTT weights looks for that same start.
    cue->style.TextWeight = e.start == 4000 ? 700 : 400;
  }
}

// Must return void for ASSERT to compile; a failed ASSERT leaves this helper, not the calling
// test. The file is closed before returning, so the tools find it complete.
template <typename Writer>
void WriteFile(const std::u16string& path, Writer write) {
  LFileHandle file = PlatformCreateFile(path.c_str(), kFileAccessWrite, 0, kFileCreateAlways);
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_TRUE(write(file));
  PlatformCloseFile(file);
}

// "pts_time,duration_time" per packet, in milliseconds.
std::vector<std::pair<int64_t, int64_t>> Packets(const std::string& file) {
  std::istringstream in(RunFfprobe("-show_packets -of csv=p=0 -show_entries packet=pts_time,duration_time", file));
  std::vector<std::pair<int64_t, int64_t>> out;
  std::string line;
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    // Rounds rather than cuts off, because a decimal such as 1.234 has no exact double and the
    // product may fall just below 1234.
    out.push_back({std::llround(std::atof(line.substr(0, comma).c_str()) * 1000.0),
                   std::llround(std::atof(line.substr(comma + 1).c_str()) * 1000.0)});
  }
  return out;
}

int Ffmpeg(const std::string& in, const std::string& out) {
  // -nostdin keeps ffmpeg off the terminal and -y lets it overwrite without asking. The paths
  // stand in single quotes, so they must not contain one.
  const std::string command = "ffmpeg -nostdin -v error -y -i '" + in + "' '" + out + "'";
  return std::system(command.c_str());
}

// Drops text in braces, nested ones included: "{x}two" gives "two". Depth rises before the copy
// and falls after it, so both braces go too. A closing brace without an opening one is kept.
std::u16string WithoutOverrides(const std::u16string& text) {
  std::u16string out;
  int depth = 0;
  for (char16_t c : text) {
    if (c == u'{') ++depth;
    if (depth == 0) out.push_back(c);
    if (c == u'}' && depth > 0) --depth;
  }
  return out;
}

TEST(SubtitleJudges, FfprobeFindsOnePacketPerCueAtOurTimes) {
  ScratchFolder folder;
  LSubtitleTrack track;
  Fill(&track);
  WriteFile(folder.Path("ours.srt"), [&](LFileHandle f) { return WriteSrtFile(track, f); });
  WriteFile(folder.Path("ours.ssa"), [&](LFileHandle f) { return WriteSsaFile(track, f, 1920, 1080, u"t", u"a"); });
  const auto srt = Packets(folder.Native("ours.srt"));
  const auto ssa = Packets(folder.Native("ours.ssa"));
  ASSERT_EQ(srt.size(), std::size(kCues));
  ASSERT_EQ(ssa.size(), std::size(kCues));
  for (size_t i = 0; i < std::size(kCues); ++i) {
    EXPECT_EQ(srt[i].first, kCues[i].start);
    EXPECT_EQ(srt[i].second, kCues[i].length);
    EXPECT_NEAR(ssa[i].first, kCues[i].start, 10);
    // Compares ends instead of lengths: start and end are rounded separately, so a length can
    // carry both errors.
    EXPECT_NEAR(ssa[i].first + ssa[i].second, kCues[i].start + kCues[i].length, 10);
  }
}

TEST(SubtitleJudges, WebVttAndAssMadeByFfmpegFromOurSrtLoadTheSame) {
  ScratchFolder folder;
  LSubtitleTrack track;
  Fill(&track);
  WriteFile(folder.Path("ours.srt"), [&](LFileHandle f) { return WriteSrtFile(track, f); });
  ASSERT_EQ(Ffmpeg(folder.Native("ours.srt"), folder.Native("theirs.vtt")), 0);
  ASSERT_EQ(Ffmpeg(folder.Native("ours.srt"), folder.Native("theirs.ass")), 0);

  LSubtitleTrack vtt, ass;
  int32_t vttCount = 0, assCount = 0;
  ASSERT_TRUE(ReadVttFile(&vtt, folder.Path("theirs.vtt").c_str(), &vttCount));
  ASSERT_TRUE(ReadSsaFile(&ass, folder.Path("theirs.ass").c_str(), &assCount));
  ASSERT_EQ(vttCount, 3);
  ASSERT_EQ(assCount, 3);
  const auto v = Cues(vtt), a = Cues(ass);
  for (size_t i = 0; i < std::size(kCues); ++i) {
    // With three cues, i = 0 picks element 2, the last cue of the file.
    const Expected& e = kCues[std::size(kCues) - 1 - i];  // read cues come in reverse
    EXPECT_EQ(v[i]->offset, e.start);
    EXPECT_EQ(v[i]->length, e.length);
    EXPECT_EQ(TextOf(*v[i]), e.text);
    EXPECT_EQ(v[i]->style.TextWeight, e.start == 4000 ? 700 : 400);
    EXPECT_NEAR(a[i]->offset, e.start, 10);
    EXPECT_NEAR(a[i]->offset + a[i]->length, e.start + e.length, 10);
    // ASS carries bold as codes in braces, and our reader leaves these in the text.
    EXPECT_EQ(WithoutOverrides(TextOf(*a[i])), e.text);
  }
}

}  // namespace
