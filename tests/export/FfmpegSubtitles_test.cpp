// The FFmpeg writer's subtitle streams: text and SSA entries become
// Matroska subtitle tracks with their names and timings, DVD bitmaps a
// dvd_subtitle stream of the VOB; an event after the last picture is not
// written, and a container without subtitles goes without them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/mux/FfmpegWriter.h"
#include "export/settings/CodecNames.h"

namespace {

// Feeds hand-made subtitle events to the writer along with a short run of pictures, then reads the
// tracks back with ffprobe and ffmpeg. A test fills a list with one entry per wanted stream and
// gives it to the fixture's Write, which opens the writer, attaches the list, writes the header
// and sends the pictures that drive the events out by their times. The writer marks events in the
// same list as written, so the tests check both the file and the list. Only video is opened, so
// subtitle streams follow directly after stream 0.
LFfmpegSubtitleEvent TextEvent(int64_t start, int64_t duration, const char16_t* text) {
  LFfmpegSubtitleEvent e;
  e.startMs = start;
  e.durationMs = duration;
  e.text = text;
  return e;
}

// Write stops at the first step that fails and returns false. The stream count is set only once
// the header has been written.
class FfmpegSubtitles : public ::testing::Test {
 protected:
  // frames pictures at 25 fps through a writer of the settings.
  bool Write(const LExportSettings& s, const std::string& file, int32_t w, int32_t h, int32_t frames,
             LFfmpegSubtitleList* list, int32_t* streams) {
    LFfmpegWriter writer(s);
    if (!writer.SetOutputFile(U16(file).c_str())) return false;
    LVideoFormat format;
    format.image.Set(kPixelI420, w, h);
    format.frameRate = 25.0;
    LVideoFormat accepted;
    if (!writer.OpenVideo(format, &accepted)) return false;
    // The list must be there before the header, which is where the streams are fixed. It is passed
    // by pointer because the tests read the written marks from it afterwards.
    writer.SetSubtitles(list);
    if (!writer.WriteHeader()) return false;
    *streams = writer.SubtitleStreamCount();
    for (int32_t n = 0; n < frames; ++n) {
      LVideoFrame frame;
      MakeTestFrame(&frame, accepted.image.width, accepted.image.height, n * 40, n);
      if (!writer.WriteVideoFrame(frame)) return false;
    }
    // Finishes the file before returning, so callers can probe it straight away.
    return writer.Finish(false) == 0;
  }
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
};

TEST_F(FfmpegSubtitles, TextAndSsaBecomeNamedMatroskaTracksWithTheirTimes) {
  LFfmpegSubtitleList list(2);
  list[0].kind = kFfmpegSubtitleText;
  list[0].name = u"English";
  list[0].events = {};
  list[0].events.push_back(TextEvent(200, 700, u"Hello\nworld"));
  list[0].events.push_back(TextEvent(600, 300, u"Caf\u00e9"));
  // Thirty pictures end with one at 29 x 40 = 1160 ms, so an event at 5000 ms never comes due.
  list[0].events.push_back(TextEvent(5000, 500, u"after the end"));
  list[1].kind = kFfmpegSubtitleSsa;
  list[1].name = u"Styled";
  list[1].events.push_back(TextEvent(400, 400, u"{\\i1}slanted{\\i0}"));
  LExportSettings s(kOutputMkv, nullptr);
  s.SetDefaults();
  s.videoCodec = kCodecMpeg4;
  const std::string file = folder_.Native("subs.mkv");
  int32_t streams = 0;
  ASSERT_TRUE(Write(s, file, 160, 120, 30, &list, &streams));
  EXPECT_EQ(streams, 2);
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name:stream_tags=title -of csv=p=0", file),
            "mpeg4\nsubrip,English\nass,Styled\n");
  // Ends are start plus duration: 200 + 700 and 600 + 300 both give 900 ms, so the two entries
  // overlap and are still kept apart. The line feed in the text comes back as CR LF.
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -map 0:s:0 -f srt -"),
            "1\n00:00:00,200 --> 00:00:00,900\nHello\r\nworld\n\n2\n00:00:00,600 --> 00:00:00,900\nCaf\u00e9\n\n");
  const std::string ass = RunShell("ffmpeg -v error -i '" + file + "' -map 0:s:1 -f ass -");
  // Only the dialogue line is looked for, since the output also has header and style sections. The
  // override tags must come through unchanged, and 400 + 400 gives the end at 0.80.
  EXPECT_NE(ass.find("Dialogue: 0,0:00:00.40,0:00:00.80,Default,,0,0,0,,{\\i1}slanted{\\i0}"), std::string::npos)
      << ass;
  EXPECT_TRUE(list[0].events[0].written);
  EXPECT_FALSE(list[0].events[2].written) << "after the last picture";
}

TEST_F(FfmpegSubtitles, ATextStreamWritesOneEventAPictureAndSsaAllThatAreDue) {
  LFfmpegSubtitleList list(2);
  list[0].kind = kFfmpegSubtitleText;
  list[1].kind = kFfmpegSubtitleSsa;
  // Both streams get the same three events, all due at 0, so a difference in the result comes from
  // the kind of stream alone.
  for (LFfmpegSubtitleEntry& entry : list)
    for (const char16_t* text : {u"one", u"two", u"three"}) entry.events.push_back(TextEvent(0, 1000, text));
  LExportSettings s(kOutputMkv, nullptr);
  s.SetDefaults();
  s.videoCodec = kCodecMpeg4;
  int32_t streams = 0;
  ASSERT_TRUE(Write(s, folder_.Native("two.mkv"), 160, 120, 2, &list, &streams));
  ASSERT_EQ(streams, 2);
  // Two pictures, at 0 and 40 ms: one text event each, every SSA event at once.
  EXPECT_TRUE(list[0].events[0].written);
  EXPECT_TRUE(list[0].events[1].written);
  // The third text event would need a third picture, so a short clip can end with due text
  // unwritten.
  EXPECT_FALSE(list[0].events[2].written);
  for (const LFfmpegSubtitleEvent& e : list[1].events) EXPECT_TRUE(e.written);
}

TEST_F(FfmpegSubtitles, DvdBitmapsBecomeADvdSubtitleStream) {
  LFfmpegSubtitleList list(1);
  list[0].kind = kFfmpegSubtitleBitmap;
  LFfmpegSubtitleEvent e;
  e.startMs = 80;
  e.durationMs = 400;
  // The margins and the bitmap fill the 720 x 576 picture exactly: 720 - 60 - 60 = 600 wide and
  // 576 - 500 - 20 = 56 high.
  e.left = e.right = 60;
  e.top = 500;
  e.bottom = 20;
  e.imageWidth = 600;
  e.imageHeight = 56;
  e.imageStride = 600;
  e.image.assign(600 * 56, 0);
  // Leaves a border of index 0 and fills the inside with vertical stripes: x from 20 to 39 gets 2,
  // from 40 to 79 gets 1, and so on.
  for (int32_t y = 10; y < 46; ++y)
    for (int32_t x = 20; x < 580; ++x) e.image[size_t(y) * 600 + size_t(x)] = (x / 40) % 2 ? 1 : 2;
  list[0].events.push_back(std::move(e));
  list[0].events.push_back(LFfmpegSubtitleEvent{});  // no pixels: skipped
  // 200 ms lies within the 25 pictures, so this event does come due and its skipping is really
  // exercised.
  list[0].events.back().startMs = 200;
  LExportSettings s(kOutputDvd, nullptr);
  s.SetDefaults();
  s.vobPal = true;
  int32_t streams = 0;
  ASSERT_TRUE(Write(s, folder_.Native("VIDEO.VOB"), 720, 576, 25, &list, &streams));
  EXPECT_EQ(streams, 1);
  // The name is taken from the folder because a DVD export may rename its output; the count is
  // checked before the first name is used.
  std::vector<std::string> names = FolderNames(folder_.Native());
  ASSERT_EQ(names.size(), 1u);
  const std::string vob = folder_.Native(names[0]);
  EXPECT_EQ(RunFfprobe("-select_streams s -show_entries stream=codec_name -of csv=p=0", vob), "dvd_subtitle\n");
  // The event's start, 80 ms after the first picture.
  const double video = std::stod(RunFfprobe("-select_streams v -show_entries stream=start_time -of csv=p=0", vob));
  // Both times are read and subtracted because the VOB's clock need not start at zero. stod takes
  // the first number only, which is the one bitmap's packet.
  const double subtitle =
      std::stod(RunFfprobe("-select_streams s -show_entries packet=pts_time -of csv=p=0", vob));
  EXPECT_NEAR(subtitle - video, 0.08, 0.001);
}

TEST_F(FfmpegSubtitles, AContainerWithoutSubtitlesGoesWithoutThem) {
  LFfmpegSubtitleList list(1);
  list[0].kind = kFfmpegSubtitleText;
  list[0].events.push_back(TextEvent(0, 500, u"not here"));
  LExportSettings s(kOutputAvi, nullptr);
  s.SetDefaults();
  s.aviFfmpegType = 0;
  const std::string file = folder_.Native("plain.avi");
  // Starts at -1 so that the 0 below must have come from the writer.
  int32_t streams = -1;
  ASSERT_TRUE(Write(s, file, 160, 120, 5, &list, &streams));
  EXPECT_EQ(streams, 0);
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_type -of csv=p=0", file), "video\n");
}

}  // namespace
