// Damaged project texts: each gives a clear result (0 with a repaired
// project, or 2) and never crashes, hangs or allocates without bound.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <cmath>

#include "ProjectLoadDoubles.h"
#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "project/Handles.h"
#include "project/Project.h"
#include "project/file/ProjectFileReader.h"

namespace {

// Each list starts with its count, and handles tie the records together: track clip 20 lies on
// track 2, shows clip 6 and is linked to 21. The tests edit this text by searching for exact
// pieces such as "clips=6", "trackclips=5" or "h=8&type=2". If a piece is changed here, find
// returns npos and replace or insert throws, so the tests must change along with it.
const char kProject[] =
    "version=13\nhindex=60\n"
    "folders=2\nh=40&name=Videos&hfolder=0&type=3&selected=1\nh=41&name=Sub&hfolder=40\n"
    "clips=6&relativepaths=0\n"
    "h=1&type=6&name=S&in=0&out=20000\n"
    "h=4&type=6&name=S2&selected=0\n"
    "h=5&type=5&name=snd&hlinked=6&in=0&out=9000&path=%2Fm%2Fv.mp4\n"
    "h=6&type=3&name=vid&hlinked=5&in=0&out=9000&path=%2Fm%2Fv.mp4\n"
    "h=7&type=4&name=T&in=0&out=5000\n"
    "h=8&type=2&name=pic&in=0&out=3000&path=%2Fm%2Fi.png\n"
    "tracks=4\nh=2&type=1&name=V&hsequence=1\nh=3&type=2&name=A&hsequence=1\n"
    "h=9&type=1&name=V&hsequence=4\nh=12&type=2&name=A&hsequence=4\n"
    "trackclips=5\n"
    "h=20&type=7&horiginalclip=6&offset=0&in=0&out=9000&hlinked=21&htrack=2\n"
    "h=21&type=7&horiginalclip=5&offset=0&in=0&out=9000&hlinked=20&htrack=3\n"
    "h=22&type=7&horiginalclip=7&offset=9000&in=0&out=5000&htrack=2\n"
    "h=23&type=7&horiginalclip=4&offset=14000&in=0&out=1000&htrack=2\n"
    "h=24&type=7&horiginalclip=8&offset=0&in=0&out=3000&htrack=9\n"
    "subtitletracks=1\nh=0&name=&subtitlechannels=1&hsequence=1\nh=0&name=ch\nsubtitleclips=1\nhsubtitletrack=3&offset=5\n"
    "transitions=1\ndata=&hclipa=20&hclipb=22&kqdurationa=500&kqdurationb=500&kqduration=1000&type=2&htrack=2\n"
    "effectchains=2\nsize=0&speedchangef=2.0&hclip=22\nsize=1&type0=5&preset0=Soft&data0=a%3D1&hclip=8\n"
    "groups=1\nmembers=2&hmember0=20&hmember1=22&hsequence=1\n"
    "bookmarks=2\nname=m&position=5&color=1&hsequence=1\nname=n&position=5&color=1&htrack=22\n"
    "exportdialog=1\nvideooutput=1&resizetype=1\r\n"
    "tags=1\nTitle=A\nwizardused=1\ncacheid=99\n";

// Each line keeps its newline, and a last line without one is kept too, so joining the pieces
// gives back the exact text.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    line += c;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class ProjectFileDamageTest : public ProjectLoadTest {
 protected:
  void SetUp() override {
    ProjectLoadTest::SetUp();
    // The two paths used in kProject, with %2F decoded to a slash. The double answers for them, so
    // no such files need to exist.
    load.media[u"/m/v.mp4"] = {kClipVideo, 9000, true};
    load.media[u"/m/i.png"] = {kClipImage, 3000, false};
  }
  // Loads the text; the result must be a clear code and the handle counter
  // must stand above every handle the project holds.
  void Load(const std::string& text) {
    // Starts every text from a fresh counter. A high value left by an earlier load would hide a
    // handle that the reader failed to count.
    ResetHandleCounterForTesting();
    LProject p;
    const int32_t result = Read(p, text);
    EXPECT_TRUE(result == 0 || result == 2) << text;
    const LHandle counter = ReadHandleCounter();
    for (const LClip* c = p.GetCurrentState()->clips; c; c = c->next) {
      EXPECT_LT(c->GetHandle(), counter + 1);
      // Only sequences have tracks, and the cast below relies on this check.
      if (c->GetType() != kClipSequence) continue;
      for (const LTrack* t = static_cast<const LSequence*>(c)->GetTracks(); t; t = t->next) {
        EXPECT_LE(t->GetHandle(), counter);
        for (const LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip()) EXPECT_LE(tc->GetHandle(), counter);
      }
    }
  }
};

// The baseline for the other tests: if the whole text were already refused, the damaged ones would
// prove little. The cache id stands on the last line, so its value shows that reading got to the
// end.
TEST_F(ProjectFileDamageTest, TheIntactTextLoads) {
  LProject p;
  ASSERT_EQ(Read(p, kProject), 0);
  EXPECT_TRUE(p.FindTrackClip(23));
  EXPECT_EQ(p.cacheId, 99);
}

TEST_F(ProjectFileDamageTest, TruncatedAtEveryLineAndInsideLines) {
  const std::string whole = kProject;
  // Cuts advance by 7 characters, or by 1 from a newline so that the next text ends just after it.
  // The first text is empty and cut may equal size(), where whole[cut] is the terminating null, a
  // valid read.
  for (size_t cut = 0; cut <= whole.size(); cut += (whole[cut] == '\n' ? 1 : 7)) Load(whole.substr(0, cut));
}

TEST_F(ProjectFileDamageTest, HugeCountsStopAtTheEndOfTheText) {
  const std::vector<std::string> lines = SplitLines(kProject);
  // Matches lines that start with a lowercase word and a number. Besides the list counts this
  // takes in lines such as "hindex=60" and "cacheid=99", which get the huge value too.
  const std::regex count("^([a-z]+)=[0-9]+(.*)\n$");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!std::regex_match(lines[i], count) || lines[i].find('&') < lines[i].find('=')) continue;
    // The first number of these lines is a handle or the format version, not a count.
    if (lines[i].rfind("h=", 0) == 0 || lines[i].rfind("version", 0) == 0) continue;
    std::string text;
    // Only the first number changes: "clips=6&relativepaths=0" becomes
    // "clips=4000000000&relativepaths=0". The value is past the signed 32-bit range but fits an
    // unsigned one.
    for (size_t k = 0; k < lines.size(); ++k)
      text += k == i ? std::regex_replace(lines[k], std::regex("=[0-9]+"), "=4000000000", std::regex_constants::format_first_only)
                     : lines[k];
    Load(text);
  }
}

TEST_F(ProjectFileDamageTest, DuplicatedLinesAreRefused) {
  const std::vector<std::string> lines = SplitLines(kProject);
  for (size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].rfind("h=", 0) != 0) continue;
    std::string text;
    // The count stays as it was, so the list also shifts. With h=7 doubled, the six counted clips
    // are 1, 4, 5, 6, 7 and 7, and the line of clip 8 is left over where the tracks should begin.
    for (size_t k = 0; k < lines.size(); ++k) text += k == i ? lines[k] + lines[k] : lines[k];
    Load(text);
  }
  // A second clip line with a taken handle makes no second clip.
  std::string text = kProject;
  // Here the count is raised as well, so every clip line is read as one and only the repeated
  // handle is wrong.
  text.replace(text.find("clips=6"), 7, "clips=7");
  text.insert(text.find("h=8&type=2"), "h=7&type=4&name=Other\n");
  LProject p;
  ASSERT_EQ(Read(p, text), 0);
  int sevens = 0;
  // Walks the list itself, since a lookup by handle returns a single clip and would not reveal a
  // second. The name check then shows that the earlier line wins.
  for (const LClip* c = p.GetCurrentState()->clips; c; c = c->next) sevens += c->GetHandle() == 7;
  EXPECT_EQ(sevens, 1);
  EXPECT_EQ(std::string(LUtf8Buf(p.FindMediaClip(7)->name.c_str()).text), "T");
}

TEST_F(ProjectFileDamageTest, SequencesNestedInACycleAreCut) {
  std::string text = kProject;
  // S2 (handle 4) already lies in S; S placed in S2 would close a cycle, and S in itself too.
  text.replace(text.find("trackclips=5"), 12, "trackclips=7");
  // Inserted after the five existing records, so clip 23, which puts S2 into S, is already there.
  // Clip 25 puts S on track 9 of S2 and clip 26 puts S on its own track 2. Only these two may be
  // dropped, and the load still succeeds.
  text.insert(text.find("subtitletracks"),
              "h=25&type=7&horiginalclip=1&offset=0&in=0&out=10&htrack=9\n"
              "h=26&type=7&horiginalclip=1&offset=0&in=0&out=10&htrack=2\n");
  LProject p;
  ASSERT_EQ(Read(p, text), 0);
  EXPECT_TRUE(p.FindTrackClip(23));
  EXPECT_FALSE(p.FindTrackClip(25));
  EXPECT_FALSE(p.FindTrackClip(26));
}

TEST_F(ProjectFileDamageTest, NumbersOutOfRangeAndOddSpeeds) {
  // Integers beyond 64 bits in both directions, the largest signed 64-bit value, the special
  // floating-point words, a double near the upper limit, a negative zero and a hexadecimal form.
  const char* values[] = {"99999999999999999999999", "-99999999999999999999", "9223372036854775807", "nan",
                          "inf", "-inf", "1e308", "-0", "0x7fffffff"};
  const std::regex number("=([0-9]+)");
  for (const char* v : values) {
    SCOPED_TRACE(v);
    // Every number of the text after the header, one at a time would be
    // slow; all of them at once, and every speed.
    std::string text = kProject;
    const size_t body = text.find("folders=");
    // Replaces only the digits right after an equals sign, so "speedchangef=2.0" keeps its ".0"
    // and turns into text like "nan.0". That is why the speed is also replaced as a whole below.
    std::string tail = std::regex_replace(text.substr(body), number, std::string("=") + v);
    Load(text.substr(0, body) + tail);
    std::string speeds = kProject;
    speeds.replace(speeds.find("speedchangef=2.0"), 16, std::string("speedchangef=") + v);
    Load(speeds);
    LProject p;
    ASSERT_EQ(Read(p, speeds), 0);
    // The effect chain with the speed belongs to track clip 22. Whatever the text said, the
    // magnitude must end between 0.01 and 100, which rules out zero as well. The sign is left open
    // by fabs.
    const double s = p.FindTrackClip(22)->GetEffectChain().GetSpeed();
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_GE(std::fabs(s), 0.01);
    EXPECT_LE(std::fabs(s), 100.0);
  }
}

// Fuzzed texts once made in + out and out - in overflow while the clip
// record was read; the times are bounded as they are read.
TEST_F(ProjectFileDamageTest, ClipTimesPastTheSignedRangeAreBounded) {
  // The values sit at the edges: 9223372036854775807 is the largest signed 64-bit number,
  // 9223372036854775808 is one more, and 18446744073709551615 is the largest unsigned one.
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"h=7&type=4&name=T&in=0&out=5000", "h=7&type=4&name=T&in=9223372036854775807&out=5000"},
      {"h=7&type=4&name=T&in=0&out=5000", "h=7&type=4&name=T&in=0&out=9223372036854775808"},
      {"h=7&type=4&name=T&in=0&out=5000", "h=7&type=4&name=T&in=9223372036854775807&out=9223372036854775808"},
      {"offset=9000&in=0&out=5000", "offset=9000&in=9223372036854775807&out=9223372036854775808"},
      {"h=1&type=6&name=S&in=0&out=20000", "h=1&type=6&name=S&in=9223372036854775807&out=18446744073709551615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = kProject;
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    LProject p;
    ASSERT_EQ(Read(p, text), 0);
    // All three clips are checked in every case, though only one is damaged. Clip 22 lies on a
    // track and needs the other lookup. In and out are bounded one by one; their order is not
    // checked.
    for (LHandle h : {LHandle{1}, LHandle{7}, LHandle{22}}) {
      const LClip* clip = h == 22 ? p.FindTrackClip(h) : p.FindMediaClip(h);
      ASSERT_TRUE(clip);
      EXPECT_GE(clip->GetIn(), 0);
      EXPECT_LE(clip->GetIn(), kMaxClipTime);
      EXPECT_GE(clip->GetOut(), 0);
      EXPECT_LE(clip->GetOut(), kMaxClipTime);
      const int64_t thumbnail = clip->GetThumbnailTime();
      EXPECT_GE(thumbnail, 0);
      EXPECT_LE(thumbnail, kMaxClipTime);
    }
  }
}

TEST_F(ProjectFileDamageTest, AFifoAsCoverPictureOrMediaNeverBlocks) {
  ScratchFolder scratch;
  const std::string fifo = scratch.Native("pipe.png");
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here. A reader that simply opened the path would hang, so a failure can show as a test that
  // does not end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string text = kProject;
  text.replace(text.find("Title=A"), 7, "IMAGE=" + fifo + "&Title=A");
  text.replace(text.find("%2Fm%2Fi.png"), 12, fifo);
  LProject p;
  ASSERT_EQ(Read(p, text), 0);
  // The picture clip is dropped and the cover path stays empty, but the project as a whole still
  // loads with result 0.
  EXPECT_FALSE(p.FindMediaClip(8));
  EXPECT_TRUE(p.GetCurrentState()->coverCopyPath.IsEmpty());
}

}  // namespace
