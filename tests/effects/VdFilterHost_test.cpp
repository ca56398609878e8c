// The filter plug-in host, its node and the filters' settings, over the test
// module built beside the tests (tests/support/plugins), loaded the way a
// module the user added is loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "NodeTestSupport.h"
#include "ScratchFolder.h"
#include "TestFilterData.h"
#include "effects/VirtualDubFilterEffect.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "effects/vdfilter/VdFilterInstance.h"
#include "effects/vdfilter/VdFilterNode.h"
#include "frame/CaptureFlipFilter.h"

namespace {

// Takes the plug-in host from accepting a module to filtered frames and saved settings. A typical
// test accepts a module with AddUserModule, then finds a filter by name and id, or passes
// LVdFilterNode::Create a description that names the module's path and the filter. The host is a
// single shared instance, so the fixture resets it on both sides of a test; leftovers would shift
// ids and module counts. A node runs on a temporary copy of the module, which adds to the module
// count while the node lives but stays out of the enumeration.
class VdFilterHostTest : public ::testing::Test {
 protected:
  void SetUp() override { Host().ResetForTesting(); }
  void TearDown() override { Host().ResetForTesting(); }

  static LVdFilterHost& Host() { return LVdFilterHost::Instance(); }

  // A running node's copy registers the same names again, so temporary entries are skipped. -1
  // means that no listed filter has the name, as after its module is unloaded.
  static int32_t IdOf(const char* name) {
    for (const auto& f : Host().Filters())
      if (std::strcmp(f->definition.name, name) == 0 && !Host().IsTempFilter(f->id)) return f->id;
    return -1;
  }

  // Path, name and data are encoded because a bare & or = inside them would end the field early:
  // "Invert Swap" becomes name=Invert%20Swap.
  static std::string Description(const char* name, const std::string& data = "") {
    std::string text = "path=" + PercentEncode(TEST_FILTER_MODULE_NORMAL) + "&name=" + PercentEncode(name) +
                       "&desc=test%20filter&maker=Roduvido%20tests";
    if (!data.empty()) text += "&data=" + PercentEncode(data);
    return text;
  }

  static std::string PercentEncode(const std::string& s) {
    std::string out;
    // Unsigned bytes keep isalnum within its defined range and make %02X print two digits for
    // values above 127. A space, 0x20, comes out as %20.
    for (unsigned char c : s) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
        out.push_back(static_cast<char>(c));
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  }
};

// An in-place filter's node sits behind a flip filter, so both shapes are tried. The pointer is
// borrowed from the source and null if neither fits.
LVdFilterNode* NodeOf(const LFrameSourcePtr& source) {
  if (auto* node = dynamic_cast<LVdFilterNode*>(source.get())) return node;
  if (auto* flip = dynamic_cast<LCaptureFlipFilter*>(source.get()))
    return dynamic_cast<LVdFilterNode*>(flip->upstream.get());
  return nullptr;
}

// The cast holds only for filters of the test modules, which keep an LTestFilterData in
// filter_data. The data belongs to the instance and must not be used after the node is gone.
LTestFilterData* DataOf(const LFrameSourcePtr& source) {
  LVdFilterNode* node = NodeOf(source);
  if (!node || !node->Instance()) return nullptr;
  return static_cast<LTestFilterData*>(node->Instance()->activation.filter_data);
}

// Frames are 40 ms apart: three of them start at 0, 40 and 80 and the source lasts 120.
LFrameSourcePtr Picture(int32_t w, int32_t h, int frames = 3) {
  std::vector<int64_t> times;
  for (int i = 0; i < frames; ++i) times.push_back(i * 40);
  return LFrameSourcePtr(new PictureSource(w, h, PatternPixels(w, h), times, frames * 40));
}

// Alpha is copied as it is, so comparing a whole frame with this also checks the frame's alpha.
Pixels Inverted(const Pixels& p) {
  Pixels out = p;
  for (size_t i = 0; i < out.size(); i += 4)
    for (int c = 0; c < 3; ++c) out[i + c] = static_cast<uint8_t>(255 - out[i + c]);
  return out;
}

TEST_F(VdFilterHostTest, ModulesLoadOnlyWhenAcceptedAndOnce) {
  // Version 3, or compatibility with 16: refused, nothing left registered.
  EXPECT_FALSE(Host().AddUserModule(TEST_FILTER_MODULE_OLDVERSION));
  EXPECT_FALSE(Host().AddUserModule(TEST_FILTER_MODULE_NEWCOMPAT));
  // A blocked name written in capitals: refused and unloaded too.
  EXPECT_FALSE(Host().AddUserModule(TEST_FILTER_MODULE_BLOCKED));
  EXPECT_TRUE(Host().Modules().empty());
  EXPECT_TRUE(Host().Filters().empty());

  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  // Loading an accepted path again succeeds but registers nothing twice: still one module and
  // seven filters.
  ASSERT_TRUE(Host().LoadModule(TEST_FILTER_MODULE_NORMAL));
  EXPECT_EQ(Host().Modules().size(), 1u);
  EXPECT_EQ(Host().Filters().size(), 7u);
  // A path the user never added does not load, whatever names it.
  EXPECT_FALSE(Host().LoadModule(TEST_FILTER_MODULE_OTHER));
}

TEST_F(VdFilterHostTest, IdsRunOnAcrossModulesAndAreReused) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_OTHER));
  // Ids follow the order of loading. The first module's seven filters take 0 to 6, so the second
  // module starts at 7.
  EXPECT_EQ(IdOf("Invert"), 0);
  EXPECT_EQ(IdOf("Other A"), 7);
  // The effect of type 500 + id carries the filter's own name.
  EXPECT_EQ(std::u16string(LVirtualDubFilterEffect(507).filterName), u"Other A");
  EXPECT_EQ(IdOf("Other B"), 8);
  int32_t count = 0;
  // A negative id ends the walk; seven and two filters make nine.
  for (int32_t id = Host().FirstFilterId(); id >= 0; id = Host().NextFilterId(id)) ++count;
  EXPECT_EQ(count, 9);
  Host().UnloadModule(Host().Modules().back().get());
  EXPECT_EQ(IdOf("Other A"), -1);
  // Acceptance outlasts the unloading, so LoadModule is enough here, and the ids 7 and 8 that were
  // freed are given out again.
  ASSERT_TRUE(Host().LoadModule(TEST_FILTER_MODULE_OTHER));
  EXPECT_EQ(IdOf("Other A"), 7);
}

TEST_F(VdFilterHostTest, AChangedModuleFileNoLongerLoads) {
  ScratchFolder folder;
  const std::string copy = folder.Native("mine.so");
  // Works on a copy, since the file is altered below and the other tests load the original.
  std::filesystem::copy_file(TEST_FILTER_MODULE_NORMAL, copy);
  ASSERT_TRUE(Host().AddUserModule(copy.c_str()));
  // Unloaded first, so that the load below has to go back to the file instead of finding the
  // module already present.
  Host().UnloadModule(Host().Modules().back().get());
  // The path is still the accepted one and only the content differs, so the refusal must come from
  // comparing the file with what was accepted.
  std::ofstream(copy, std::ios::app) << "changed";
  EXPECT_FALSE(Host().LoadModule(copy.c_str()));
  EXPECT_TRUE(Host().Filters().empty());
}

TEST_F(VdFilterHostTest, ModuleListLinesLoadTheListedPaths) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_OTHER));
  std::string written;
  Host().WriteModuleList(&written);
  // Two paths with their digests, at positions 0 and 1.
  LParamMap map;
  map.Parse(written.c_str());
  EXPECT_EQ(map.GetInt("modules", 0), 2);
  EXPECT_STREQ(map.Get("modulepath0", ""), TEST_FILTER_MODULE_NORMAL);
  // The 1 in modulesha1 is the entry's position, as in modulepath1, and not the name of a hash:
  // SHA-1 in hex has 40 characters, not 64.
  EXPECT_EQ(std::strlen(map.Get("modulesha1", "")), 64u);

  // "modules=3" with entries for 0 and 2 only: those two load.
  const std::string sha0 = map.Get("modulesha0", ""), sha1 = map.Get("modulesha1", "");
  // The modules are dropped here, so the two found after reading come from the line alone.
  Host().ResetForTesting();
  // The count bounds the positions that are tried, and the gap at 1 must not end the reading
  // before 2.
  std::string line = "modules=3&modulepath0=" + PercentEncode(TEST_FILTER_MODULE_NORMAL) + "&modulesha0=" + sha0 +
                     "&modulepath2=" + PercentEncode(TEST_FILTER_MODULE_OTHER) + "&modulesha2=" + sha1 + "\r\nrest";
  // The result points just past the line and its CR LF, where the caller goes on reading.
  const char* after = Host().ReadModuleList(line.c_str());
  EXPECT_STREQ(after, "rest");
  EXPECT_EQ(Host().Modules().size(), 2u);
  // An entry without its digest is never loaded.
  Host().ResetForTesting();
  std::string bare = "modules=1&modulepath0=" + PercentEncode(TEST_FILTER_MODULE_NORMAL);
  Host().ReadModuleList(bare.c_str());
  EXPECT_TRUE(Host().Modules().empty());
  const char* other = "other text";
  // Text that is not a module list is not consumed: the same pointer comes back, not merely equal
  // text.
  EXPECT_EQ(Host().ReadModuleList(other), other);
}

TEST_F(VdFilterHostTest, HostVersionTextStopsWithinItsBuffer) {
  char buffer[12];
  std::memset(buffer, 'x', sizeof buffer);
  // Room for 10 bytes means nine characters and the terminator. The buffer has two bytes more, so
  // a write past the limit shows at index 10.
  EXPECT_EQ(VdHostCallbacks()->getHostVersionInfo(buffer, 10), 28346);
  EXPECT_STREQ(buffer, "VirtualDu");
  EXPECT_EQ(buffer[10], 'x');
}

// w and h are the source's size, seenW and seenH the size at which the filter gets the picture.
struct SizeCase {
  int32_t w, h, seenW, seenH;
};

TEST_F(VdFilterHostTest, SmallAndOddPicturesReachTheFilterWidenedAndComeBackInTheirSize) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  // 31 x 17 and 16 x 40 reach the filter at twice both sizes, 641 gains one column, and 64 x 36
  // passes as it is.
  const SizeCase cases[] = {{31, 17, 62, 34}, {641, 480, 642, 480}, {16, 40, 32, 80}, {64, 36, 64, 36}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    LFrameSourcePtr node = LVdFilterNode::Create(Picture(c.w, c.h), Description("Invert Swap").c_str());
    ASSERT_FALSE(node->IsNull());
    LSilentProgressSink sink;
    LVideoFrame frame;
    ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
    ASSERT_NE(DataOf(node), nullptr);
    EXPECT_EQ(DataOf(node)->seenWidth, c.seenW);
    EXPECT_EQ(DataOf(node)->seenHeight, c.seenH);
    // Rows reach the filter without padding: 62 pixels make a pitch of 248 bytes.
    EXPECT_EQ(DataOf(node)->seenPitch, c.seenW * 4);
    EXPECT_EQ(frame.buffer.width, c.w);
    EXPECT_EQ(frame.buffer.height, c.h);
    // Leaves out only 16 x 40, which is even and widened to 32; for that one just the sizes are
    // checked.
    if (c.w == c.seenW || c.w % 2) {
      // Unscaled: the inverse exactly, opaque although the filter wrote alpha 0.
      EXPECT_EQ(ReadPixels(frame.buffer), Inverted(PatternPixels(c.w, c.h)));
    }
  }
}

TEST_F(VdFilterHostTest, AnInPlaceFilterGivesAnUprightPicture) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  LFrameSourcePtr node = LVdFilterNode::Create(Picture(64, 48), Description("Invert").c_str());
  ASSERT_NE(dynamic_cast<LCaptureFlipFilter*>(node.get()), nullptr);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
  EXPECT_EQ(ReadPixels(frame.buffer), Inverted(PatternPixels(64, 48)));
  // The filter read the bottom row first, as its interface lays rows out.
  EXPECT_EQ(DataOf(node)->firstPixelGreen, PatternPixels(64, 48)[(47 * 64) * 4 + 1]);
  // The copy into the block (turning the picture on the way) and the
  // opaque copy out; the flip node after it makes the third pass.
  EXPECT_EQ(NodeOf(node)->CopiesInLastRead(), 2);
}

TEST_F(VdFilterHostTest, FiltersThatRefuseOrResizeGiveNoFrames) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  for (const char* name : {"Refuse", "Halve", "No Such Filter"}) {
    LFrameSourcePtr node = LVdFilterNode::Create(Picture(64, 48), Description(name).c_str());
    // A refusing filter, one that changes the size and an unknown name all give an object whose
    // IsNull is true, so a failure cannot be told from the pointer.
    EXPECT_TRUE(node->IsNull()) << name;
    EXPECT_EQ(node->GetNullKind(), kFrameNullUnusable) << name;
  }
  // Temporary copies never show in the enumeration, and nodes leave none.
  EXPECT_EQ(Host().Modules().size(), 1u);
}

TEST_F(VdFilterHostTest, SeekSetsTheFrameCounters) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  LFrameSourcePtr node = LVdFilterNode::Create(Picture(64, 48, 40), Description("Invert Swap").c_str());
  {
    // While a node runs, its copy's filters are temporary and not listed.
    int32_t listed = 0;
    for (int32_t id = Host().FirstFilterId(); id >= 0; id = Host().NextFilterId(id)) ++listed;
    EXPECT_EQ(listed, 7);
    // The accepted module and the node's copy of it.
    EXPECT_EQ(Host().Modules().size(), 2u);
  }
  // 1000 / 40 = 25, well inside the 40 frames. Reading that frame moves both counters on to 26,
  // while the source time stays that of the frame read, 1000.
  ASSERT_TRUE(node->Seek(1000));
  // A reference, so the checks after the read see the values the read has changed.
  const VdFilterStateInfo& state = NodeOf(node)->Instance()->state;
  EXPECT_EQ(state.lCurrentFrame, 25);
  EXPECT_EQ(state.lCurrentSourceFrame, 25);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
  EXPECT_EQ(state.lCurrentFrame, 26);
  EXPECT_EQ(state.lCurrentSourceFrame, 26);
  EXPECT_EQ(state.lSourceFrameMS, 1000);
}

TEST_F(VdFilterHostTest, RestartingFilterStartsAndEndsAroundEveryFrame) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  LFrameSourcePtr node = LVdFilterNode::Create(Picture(64, 48), Description("MSU Cartoonizer v 3.0").c_str());
  LSilentProgressSink sink;
  LVideoFrame frame;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
  // Three reads give three starts but two ends, because the last start stays open until something
  // after the third read closes it.
  EXPECT_EQ(DataOf(node)->starts, 3);
  EXPECT_EQ(DataOf(node)->ends, 2);
  EXPECT_EQ(DataOf(node)->runs, 3);
}

TEST_F(VdFilterHostTest, ScriptSettingsPassIntegersAndTexts) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  LVdFilterDef* invert = Host().FindFilter(IdOf("Invert"));
  ASSERT_NE(invert, nullptr);
  ASSERT_TRUE(LVdFilterInstance::HasScriptConfig(&invert->definition));
  LVdFilterInstance instance(*invert);
  ASSERT_TRUE(instance.Init());
  auto* data = static_cast<LTestFilterData*>(instance.activation.filter_data);
  // Two levels of escaping: the script itself reads "a\\b", and its own escape turns that into a
  // single backslash in the label. Reading the settings back escapes it again.
  instance.SetConfigText("Config(5, \"a\\\\b\")");
  EXPECT_EQ(data->amount, 5);
  EXPECT_STREQ(data->label, "a\\b");
  std::string text;
  instance.GetConfigText(&text, false);
  EXPECT_EQ(text, "Config(5, \"a\\\\b\")");
  // A number argument, an unknown name or a missing quote: no call.
  for (const char* skipped : {"Number(2.5)", "Nothing(1, \"x\")", "Config(7, \"open)"}) {
    // The last text begins with a valid 7. The amount staying at 5 shows that the arguments are
    // parsed to the end before the filter is called.
    instance.SetConfigText(skipped);
    EXPECT_EQ(data->amount, 5) << skipped;
  }
  instance.Deinit();
}

TEST_F(VdFilterHostTest, RawSettingsAreBase64AndOnlyForSaveableFilters) {
  ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
  EXPECT_TRUE(Host().IsConfigSaveable(IdOf("Raw Data")));
  EXPECT_FALSE(Host().IsConfigSaveable(IdOf("Pointer Data")));
  // The saveability test leaves no copy loaded.
  EXPECT_EQ(Host().Modules().size(), 1u);

  std::string description;
  Host().GetFilterDescription(IdOf("Pointer Data"), &description, false);
  LParamMap map;
  map.Parse(description.c_str());
  EXPECT_STREQ(map.Get("name", "?"), "Pointer Data");
  EXPECT_STREQ(map.Get("data", "?"), "");
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(description.rfind("path=", 0), 0u);

  LVdFilterInstance instance(*Host().FindFilter(IdOf("Raw Data")));
  ASSERT_TRUE(instance.Init());
  auto* data = static_cast<LTestFilterData*>(instance.activation.filter_data);
  data->amount = 77;
  std::snprintf(data->label, sizeof data->label, "settings");
  std::string text;
  instance.GetConfigText(&text, true);
  // The text is written without base64 padding; the padding used below is added by the test.
  EXPECT_EQ(text.find('='), std::string::npos);
  LTestFilterData saved = *data;
  // Padded, broken into lines, or cut short: the bytes decoded, no more.
  std::string padded = text;
  while (padded.size() % 4) padded += '=';
  // Position 10 is inside a group of four characters, so the decoder has to carry a partial group
  // across the line break.
  padded.insert(10, "\r\n");
  std::memset(data, 0, sizeof *data);
  instance.SetConfigText(padded.c_str());
  EXPECT_EQ(std::memcmp(data, &saved, sizeof saved), 0);
  // The filler shows which bytes were written: 8 characters of 6 bits decode to 6 bytes, so byte 6
  // must keep 0xEE.
  std::memset(data, 0xEE, sizeof *data);
  instance.SetConfigText(text.substr(0, 8).c_str());  // 6 bytes
  EXPECT_EQ(std::memcmp(data, &saved, 6), 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(data)[6], 0xEE);
  instance.Deinit();
}

TEST_F(VdFilterHostTest, TheEffectRunsOnlyModulesTheUserAdded) {
  LVirtualDubFilterEffect effect(500);
  effect.ReadParams(Description("Invert Swap").c_str());
  LImageFormat target(kPixelBgra32, 64, 48);
  int firstUses = 0;
  // The hook's lambda captures nothing, so it can reach the local count only through a static
  // pointer.
  static int* counter = nullptr;
  counter = &firstUses;
  SetVdModuleFirstUseHook([] { ++*counter; });
  LSilentProgressSink sink;
  // Without acceptance the picture passes through unchanged and the hook stays silent. After it,
  // two renders invert the picture but count one first use.
  for (bool added : {false, true}) {
    if (added) ASSERT_TRUE(Host().AddUserModule(TEST_FILTER_MODULE_NORMAL));
    for (int i = 0; i < 2; ++i) {
      LFrameSourcePtr out;
      effect.CreateRenderNode(out, Picture(64, 48), target);
      LVideoFrame frame;
      ASSERT_TRUE(out->ReadFrame(sink, frame, 0));
      const Pixels picture = PatternPixels(64, 48);
      EXPECT_EQ(ReadPixels(frame.buffer), added ? Inverted(picture) : picture);
    }
  }
  // The project is saved once, before the module's first use.
  EXPECT_EQ(firstUses, 1);
  // The hook must go before the test returns, as counter points to a local variable.
  SetVdModuleFirstUseHook(nullptr);
}

}  // namespace
