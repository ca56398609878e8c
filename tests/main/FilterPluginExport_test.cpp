// A filter plug-in in the running program: "filters64.dat" lists the test
// module (with its digest) as the user added it, the start-up reading loads
// it, and a ".kqj" whose clip carries the module's inverting filter exports
// inverted pictures. The same project after the module file changed exports
// them unchanged: a changed module is a missing effect.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "base/files/DataFolders.h"
#include "base/text/CharsetConversion.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "main/VdFilterServices.h"
#include "project/EffectFactory.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/TrackClip.h"

namespace {

using namespace program_test;

class FilterPluginExportTest : public ProgramExportFixture {
 protected:
  void TearDown() override {
    LVdFilterHost::Instance().ResetForTesting();
    ProgramExportFixture::TearDown();
  }

  // The mean red of the first exported picture.
  double ExportedRed(const std::string& project, const std::string& name) {
    LProject loaded;
    LoadProject(project, &loaded);
    const std::string file = out_.Native(name + ".mp4");
    if (Queue(loaded, file, kRate, kWidth, kHeight) == 0) return -1;
    if (!PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000)) return -1;
    Notices();
    const std::string got = out_.Native(name + ".rgb");
    if (!RunFfmpeg("-i '" + file + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + got + "'")) return -1;
    const std::string pixels = ReadBytes(got);
    if (pixels.size() < 3) return -1;
    double red = 0;
    for (size_t i = 0; i < pixels.size(); i += 3) red += uint8_t(pixels[i]);
    return red / (pixels.size() / 3);
  }
};

TEST_F(FilterPluginExportTest, AProjectsFilterRunsOnlyWhileTheModuleIsTheOneTheUserAdded) {
  const std::string module = out_.Native("invert.so");
  std::filesystem::copy_file(TEST_FILTER_MODULE_NORMAL, module);
  // The list as the plug-in dialog leaves it.
  ASSERT_TRUE(LVdFilterHost::Instance().AddUserModule(module.c_str()));
  ASSERT_TRUE(SaveVdFilterModuleList());
  LVdFilterHost::Instance().ResetForTesting();
  ASSERT_TRUE(LoadVdFilterModuleList());
  LVdFilterHost& host = LVdFilterHost::Instance();
  int32_t id = -1;
  for (int32_t f = host.FirstFilterId(); f >= 0; f = host.NextFilterId(f))
    if (std::string(host.FindFilter(f)->definition.name) == "Invert") id = f;
  ASSERT_GE(id, 0) << "the start-up reading registers the module's filters";
  std::string description;
  host.GetFilterDescription(id, &description, false);

  LProject project;
  SetPath(project.projectPath, out_.Path("plugin.kqj"));
  const std::string flat = out_.Native("flat.mov");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=0x406080:size=320x240:rate=25:duration=1 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=1 -ac 2 -c:v libx264 -preset ultrafast "
                        "-pix_fmt yuv444p -qp 0 -c:a pcm_s16le '" + flat + "'"));
  LVideoClip* clip = Import(project, flat);
  ASSERT_NE(clip, nullptr);
  LTrackClip* onTrack = PlaceOnVideoTrack(project, *clip);
  ASSERT_NE(onTrack, nullptr);
  LEffect* filter = CreateEffect(500 + id);
  ASSERT_NE(filter, nullptr);
  filter->ReadParams(description.c_str());
  onTrack->AppendEffect(filter);
  LStringA text;
  ASSERT_TRUE(WriteProjectText(project, &text, true));
  ASSERT_TRUE(SaveProjectText(project.projectPath, text));

  EXPECT_NEAR(ExportedRed(out_.Native("plugin.kqj"), "inverted"), 255 - 0x40, 4);

  std::ofstream(module, std::ios::app) << "changed";
  EXPECT_NEAR(ExportedRed(out_.Native("plugin.kqj"), "unchanged"), 0x40, 4);
}

}  // namespace
