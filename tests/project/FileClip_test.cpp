// File clips: their record in full and description mode, the relative
// record the project file writes, older picture keys becoming effects, and
// the properties rows.
#include "project/clips/FileClip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ProjectDoubles.h"
#include "RenderDoubles.h"
#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "project/ProjectHooks.h"
#include "project/clips/ImageClip.h"
#include "project/file/ProjectFileWriter.h"

namespace {

class FileClipTest : public ProjectTest {};

// Returns the record by its stored length, so bytes after an embedded zero would still show up in
// a comparison.
std::string Record(const LClip& clip, bool full) {
  LStringA text;
  clip.WriteParams(&text, full, true, nullptr, nullptr);
  return std::string(text.c_str(), text.length);
}

TEST_F(FileClipTest, FullModeWritesPathAndStereoKeysOnlyFor3D) {
  LImageClip flat;
  CopyMaxPathW(flat.path, u"/media/a b.png");
  // 2^32 is the smallest value that a 32-bit field would cut to 0, so the decimal 4294967296 below
  // proves that all 64 bits are written.
  flat.creationTime = 0x100000000LL;
  const std::string text = Record(flat, true);
  EXPECT_NE(text.find("&path=%2Fmedia%2Fa%20b.png&creationtime=4294967296"), std::string::npos) << text;
  EXPECT_EQ(text.find("stereo"), std::string::npos);
  // The copy brings the path and time along, so just the stereo fields differ from the flat clip
  // whose record had no stereo keys.
  LImageClip stereo(flat);
  stereo.stereoFormat = 3;
  stereo.stereoStretch = true;
  EXPECT_NE(Record(stereo, true).find("&stereoformat=3&stereostretch=1"), std::string::npos);

  LImageClip back;
  LParamMap map;
  map.Parse(Record(stereo, true).c_str());
  back.ReadParams(map);
  EXPECT_EQ(back.creationTime, 0x100000000LL);
  EXPECT_EQ(back.stereoFormat, 3);
  EXPECT_TRUE(back.stereoStretch);
}

TEST_F(FileClipTest, DescriptionNamesTheFileNotItsFolder) {
  ScratchFolder folder;
  const std::string native = folder.Native("Shot.PNG");
  // The temporary stream is closed at the end of this statement, so the five bytes are on disk
  // before the record asks for the file's size.
  std::ofstream(native) << "12345";
  LStringW wide;
  wide.SetUtf8(native.c_str());
  LImageClip clip;
  CopyMaxPathW(clip.path, wide.c_str());
  const std::string text = Record(clip, false);
  // The name comes out in lower case although the file is Shot.PNG, and filesize=5 is the length
  // of "12345".
  EXPECT_NE(text.find("&filename=shot.png&filesize=5&filemodifiedtime="), std::string::npos) << text;
  // Unlike full mode, description mode writes both stereo keys even when they are 0.
  EXPECT_NE(text.find("&stereoformat=0&stereostretch=0"), std::string::npos);
  EXPECT_EQ(text.find("path="), std::string::npos);
}

TEST_F(FileClipTest, OlderPictureKeysBecomeEffectsAtTheHead) {
  struct Case {
    const char* record;
    std::vector<std::string> chain;  // type:params, first to last
  };
  // Both halves of a ratio are scaled by 100, so 16 and 9 give 1600/900. A flip alone is enough
  // for a rotate effect with angle 0, and rotation goes ahead of the stretch. A numerator without
  // its denominator adds no effect.
  const Case cases[] = {
      {"arStretchNum=16&arStretchDen=9", {"78:aspect 1600/900"}},
      {"arCropNum=4&arCropDen=3", {"77:aspect 400/300"}},
      {"rotation=90", {"80:rotate 90"}},
      {"rotation=0&bFlippedHorz=1&arStretchNum=16&arStretchDen=9", {"80:rotate 0 h", "78:aspect 1600/900"}},
      {"arStretchNum=16", {}},
  };
  for (const Case& c : cases) {
    LImageClip clip;
    LParamMap map;
    map.Parse(c.record);
    clip.ReadParams(map);
    std::vector<std::string> chain;
    for (const LEffect* e = clip.GetEffectChain().effects; e; e = e->next)
      chain.push_back(std::to_string(e->typeId) + ":" + static_cast<const TestEffect*>(e)->params);
    EXPECT_EQ(chain, c.chain) << c.record;
  }
}

TEST_F(FileClipTest, SlowStillFormatsAreCachedAndRowsDescribeOneEye) {
  LImageClip clip;
  // The extension is matched whatever its case. In the second path ".tif" belongs to a folder, so
  // the clip counts as a PNG.
  CopyMaxPathW(clip.path, u"/m/photo.HEIC");
  EXPECT_TRUE(clip.NeedsDecodeCache(nullptr));
  CopyMaxPathW(clip.path, u"/m.tif/photo.png");
  EXPECT_FALSE(clip.NeedsDecodeCache(nullptr));

  // The size row halves the width for one eye, 3840 / 2 = 1920, while the ratio row keeps the
  // whole frame: 3840 : 1080 divided by 120 is 32 : 9.
  clip.width = 3840;
  clip.height = 1080;
  clip.stereoFormat = 2;  // side by side
  LStringW value;
  clip.GetInfoValue(0, &value);
  EXPECT_EQ(std::u16string(value.c_str()), u"1920 x 1080");
  clip.GetInfoValue(1, &value);
  EXPECT_EQ(std::u16string(value.c_str()), u"32 : 9");
}

TEST_F(FileClipTest, ProjectFileWritesPathsRelativeToTheProject) {
  // The hooks have to be registered before the text is built, because the relative path comes from
  // a record writer that is set from outside.
  RegisterProjectHooks();
  LProject p;
  CopyMaxPathW(p.projectPath, u"/work/films/trip.kqj");
  auto* clip = new LImageClip();
  CopyMaxPathW(clip->path, u"/work/films/media/beach.png");
  clip->stereoFormat = 4;
  p.ResolveClipFolder(&clip->folder, kClipImage);
  p.AddClip(clip);
  LStringA text;
  BuildProjectText(p, &text, true);
  const std::string s(text.c_str(), text.length);
  // The project's folder /work/films is taken off the path. The line ends right after stereoformat
  // because a false stereoStretch writes no key.
  EXPECT_NE(s.find("&path=media%2Fbeach.png&creationtime=0&stereoformat=4\n"), std::string::npos) << s;
  SetRelativeClipRecordWriter(nullptr);
}

TEST_F(FileClipTest, FramesComeFromTheFileWithItsStereoLayout) {
  RecordingNodeFactory nodes;
  // The factory is a local object, so the pointer is set back to null before the test returns.
  SetRenderNodeFactory(&nodes);
  LImageClip clip;
  clip.out = clip.length = 4000;
  clip.stereoFormat = 6;
  LRenderSettings settings;
  settings.stereoMode = 1;
  // The pair after "file" is the clip's own layout and the one asked of the output. Normally the
  // second is the settings' stereoMode, with pass-through it repeats the clip's layout, and for a
  // flat clip it is -1 even though pass-through is still on.
  EXPECT_EQ(TestNode::Chain(clip.CreateSourceNode(nullptr, LRenderOutput{}, settings)), "file 6/1 4000");
  settings.stereoPassThrough = true;
  EXPECT_EQ(TestNode::Chain(clip.CreateSourceNode(nullptr, LRenderOutput{}, settings)), "file 6/6 4000");
  clip.stereoFormat = 0;
  EXPECT_EQ(TestNode::Chain(clip.CreateSourceNode(nullptr, LRenderOutput{}, settings)), "file 0/-1 4000");
  SetRenderNodeFactory(nullptr);
}

}  // namespace
