// The exports the own writers take beyond H.264: MPEG-4 Part 2 and AV1 into
// Matroska, MPEG-4 Part 2 into MOV, and the plain transport stream of
// MPEG-2 with AC-3 in 188-byte packets without clip information; ffprobe
// names the codecs and ffmpeg decodes every stream.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "export/front/FileExport.h"
#include "export/front/GeneralVideoWriter.h"
#include "export/mux/EncoderChoice.h"
#include "media/components/ComponentStore.h"

namespace {

// Runs complete exports through ExportToFile and lets ffprobe and ffmpeg judge the files. Each row
// of the route table becomes one test: SettingsOf turns it into settings, GeneralWriterServes
// confirms the route, synthetic picture and sound sources feed the export, and the row's last two
// strings are what ffprobe must answer. A separate test only asks the choosing functions about
// pairs they must refuse, so its rows leave the file and ffprobe names empty.
struct LRouteRow {
  const char* name;
  const char* file;
  LOutputType type;
  int32_t videoCodec, audioCodec;
  const char* video;  // ffprobe's codec names
  const char* audio;
};

const LRouteRow kRoutes[] = {
    {"MatroskaMpeg4", "m4.mkv", kOutputMkv, kCodecMpeg4, kCodecAac, "mpeg4", "aac"},
    {"MatroskaAv1", "av1.mkv", kOutputMkv, kCodecAv1, kCodecMp3, "av1", "mp3"},
    {"MovMpeg4", "m4.mov", kOutputMov, kCodecMpeg4, kCodecAac, "mpeg4", "aac"},
    {"PlainTransportStream", "plain.m2ts", kOutputBluRay, kCodecMpeg2, kCodecAc3, "mpeg2video", "ac3"},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes, so it must stay in the namespace of LRouteRow.
void PrintTo(const LRouteRow& row, std::ostream* out) { *out << row.name; }

LExportSettings SettingsOf(const LRouteRow& row) {
  LExportSettings s(row.type, nullptr);
  // Defaults come first; called later, they could overwrite the row's codecs. Both the general and
  // the m2ts codec fields are set, so one function serves every container.
  s.SetDefaults();
  s.videoCodec = row.videoCodec;
  s.audioCodec = row.audioCodec;
  s.m2tsVideoCodec = row.videoCodec;
  s.m2tsAudioCodec = row.audioCodec;
  s.m2tsBdav = false;
  s.frameRate = 25.0;
  s.changeFrameRate = false;
  s.resize = false;
  return s;
}

class OwnWriterRoutes : public ::testing::TestWithParam<LRouteRow> {
 protected:
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
};

TEST_P(OwnWriterRoutes, TheOwnWriterWritesWhatFfprobeNames) {
  const LRouteRow& row = GetParam();
  InstallComponentStore();
  const LExportSettings settings = SettingsOf(row);
  // Without this check the export could succeed by another route and the test would prove nothing
  // about this writer.
  ASSERT_TRUE(GeneralWriterServes(settings));
  LExportContext context;
  const std::string file = folder_.Native(row.file);
  SetPath(context.outputPath, U16(file));
  // 25 frames at 25 fps last 1000 ms, matching the 48000 sound frames at 48000 Hz below.
  context.videoSource.Attach(new LTestFrameSource(320, 240, 25.0, 25, 1000, kPixelI420));
  context.audioSource = LAudioSourceRef(new LTestAudioSource(48000, 2, 48000, 0.25f));
  context.settings = settings;
  LTestProgress progress;
  ASSERT_EQ(ExportToFile(progress, context), 0) << std::string(context.errorText, context.errorText + 60);
  // A transport stream lists its streams once more under its program.
  const std::string video = std::string(row.video) + "\n320\n25\n";
  EXPECT_EQ(RunFfprobe("-select_streams v -count_packets -show_entries stream=codec_name,width,nb_read_packets "
                       "-of default=nw=1:nk=1",
                       file)
                .substr(0, video.size()),
            video);
  const std::string audio = std::string(row.audio) + "\n";
  EXPECT_EQ(RunFfprobe("-select_streams a -show_entries stream=codec_name -of csv=p=0", file).substr(0, audio.size()),
            audio);
  // With -v error ffmpeg prints nothing but errors, and 2>&1 captures them, so empty output means
  // the file decoded without complaint.
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "");
  EXPECT_EQ(FolderNames(folder_.Native()), std::vector<std::string>{row.file}) << "no clip information beside it";
  if (row.type == kOutputBluRay) {
    EXPECT_EQ(ReadBytes(file).size() % 188, 0u);
    EXPECT_EQ(RunFfprobe("-show_entries format=format_name -of csv=p=0", file), "mpegts\n");
  }
}

// The row name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Routes, OwnWriterRoutes, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<LRouteRow>& info) { return std::string(info.param.name); });

TEST(OwnWriterRoutesChoice, EachContainerTakesOnlyThePairsItServes) {
  LRouteRow webmAv1{"", "", kOutputWebm, kCodecAv1, kCodecVorbis, "", ""};
  EXPECT_FALSE(UsesMatroskaWriter(SettingsOf(webmAv1))) << "WebM takes VP8 or VP9";
  LRouteRow plainH264{"", "", kOutputBluRay, kCodecH264, kCodecAc3, "", ""};
  EXPECT_FALSE(UsesM2tsWriter(SettingsOf(plainH264))) << "the plain stream labels MPEG-2 with AC-3";
  // The routes above accept MPEG-4 with AAC in Matroska, so here the sound codec alone causes the
  // refusal.
  LRouteRow mkvMpeg4Vorbis{"", "", kOutputMkv, kCodecMpeg4, kCodecVorbis, "", ""};
  EXPECT_FALSE(UsesMatroskaWriter(SettingsOf(mkvMpeg4Vorbis)));
}

}  // namespace
