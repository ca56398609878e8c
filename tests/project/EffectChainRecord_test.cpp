// The chain record: what records read into, and what the chain writes back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FailingAllocator.h"
#include "ProjectDoubles.h"
#include "Utf.h"
#include "project/clips/EffectChain.h"

namespace {

// "type:params:preset" per effect, "position/volume/type" per fade point.
std::string Summary(const LEffectChain& chain) {
  // The parts always come in the same order: effects, a bar, fade points, a bar, then the scalars.
  // One effect of type 5 with params x gives "5:x:;||speed=1 l=0 r=0", where nothing between the
  // bars means no fade points.
  std::string s;
  // The cast in the loop body is unchecked, so a chain passed here may hold only TestEffect
  // objects.
  for (const LEffect* e = chain.effects; e; e = e->next)
    s += std::to_string(e->typeId) + ":" + static_cast<const TestEffect*>(e)->params + ":" + U8(e->presetName) + ";";
  s += "|";
  for (const LFadePoint* p = chain.fadePoints; p; p = p->next) {
    char volume[32];
    // %g prints six significant digits: 0.1234567891 shows as 0.123457, so smaller differences do
    // not reach the summary.
    snprintf(volume, sizeof volume, "%g", p->volume);
    s += std::to_string(p->position) + "/" + volume + "/" + std::to_string(p->fadeType) + ";";
  }
  char tail[128];
  // Mute and pitch add a word only when set, so an untouched chain ends at "r=0".
  snprintf(tail, sizeof tail, "|speed=%g l=%g r=%g%s%s", chain.speed, chain.leftGain, chain.rightGain,
           chain.mute ? " mute" : "", chain.audioPitchChange ? " pitch" : "");
  return s + tail;
}

// activeOnly goes straight to WriteRecord; when true, inactive effects are left out and the size
// falls with them.
std::string Written(const LEffectChain& chain, bool activeOnly = false) {
  LStringA text;
  chain.WriteRecord(&text, activeOnly);
  return text.c_str();
}

// One record and the three results expected from it. The rewritten text is also read into a second
// chain, so it has to be a form that the writer reproduces exactly.
struct RecordCase {
  const char* name;
  const char* record;
  const char* summary;
  // Type 2000 raises this flag; types 0 and -3 yield no effect either, yet leave it down.
  bool unsupported;
  const char* rewritten;  // the record the chain then writes
};

// Gains are held in thousandths, so voll=-3000 is read as -3. In AcceptedRangeEdges the types 126,
// 400 and 1028 load while 127, 499 and 1029 do not; the survivors are renumbered type0 to type2
// when written. In OldByteLevels, left 0 and right 127 give 0.5, the mean of 0 and 1, and 129 on
// both sides gives -1: as a signed byte 129 is -127, and -127/127 is -1.
const RecordCase kRecordCases[] = {
    {"Empty", "", "||speed=1 l=0 r=0", false, "size=0"},
    {"NoSizeStillReadsTheRest", "fadepoints=1&pos0=5&volume0=0.25&fadetype0=1&speedchangef=2&voll=-3000&mute=1",
     "|5/0.25/1;|speed=2 l=-3 r=0 mute", false,
     "size=0&fadepoints=1&pos0=5&volume0=0.250000&fadetype0=1&speedchangef=2.000000&voll=-3000&mute=1"},
    {"NegativeSize", "size=-2&type0=5", "||speed=1 l=0 r=0", false, "size=0"},
    {"UnknownTypeSetsTheFlag", "size=1&type0=2000", "||speed=1 l=0 r=0", true, "size=0"},
    {"AcceptedTypeWithoutEffect", "size=1&type0=-3", "||speed=1 l=0 r=0", false, "size=0"},
    {"TypeZeroSkipped", "size=2&type0=0&type1=5&data1=x", "5:x:;||speed=1 l=0 r=0", false,
     "size=1&type0=5&preset0=&data0=x"},
    {"AcceptedRangeEdges", "size=6&type0=126&type1=127&type2=400&type3=499&type4=1028&type5=1029",
     "126::;400::;1028::;||speed=1 l=0 r=0", true,
     "size=3&type0=126&preset0=&data0=&type1=400&preset1=&data1=&type2=1028&preset2=&data2="},
    {"CropWithZoomBecomesZoom", "size=1&type0=17&data0=zoom%3D1", "46:zoom=1:;||speed=1 l=0 r=0", false,
     "size=1&type0=46&preset0=&data0=zoom%3D1"},
    {"CropWithoutZoomStaysCrop", "size=1&type0=17&data0=zoom%3D0", "17:zoom=0:;||speed=1 l=0 r=0", false,
     "size=1&type0=17&preset0=&data0=zoom%3D0"},
    {"RetiredBlurSharpenSplits", "size=1&type0=16&data0=amount%3D-5&preset0=Mine",
     "59:blur:amount=-5:Mine;60:sharpen:amount=-5:Default Preset;||speed=1 l=0 r=0", false,
     "size=2&type0=59&preset0=Mine&data0=blur%3Aamount%3D-5&type1=60&preset1=Default%20Preset&data1=sharpen%3Aamount%3D-5"},
    {"PresetNameIsUtf8", "size=1&type0=5&preset0=Caf%C3%A9", "5::Caf\xC3\xA9;||speed=1 l=0 r=0", false,
     "size=1&type0=5&preset0=Caf%C3%A9&data0="},
    {"PercentSpeed", "speedchange=50", "||speed=0.5 l=0 r=0", false, "size=0&speedchangef=0.500000"},
    {"EmptySpeedchangefWins", "speedchangef=&speedchange=50", "||speed=1 l=0 r=0", false, "size=0"},
    {"OldByteLevels", "fadepoints=3&volleft0=127&volright0=127&pos1=10&volleft1=0&volright1=127&pos2=20&volleft2=129&volright2=129",
     "|0/1/0;10/0.5/0;20/-1/0;|speed=1 l=0 r=0", false,
     "size=0&fadepoints=3&pos0=0&volume0=1.000000&fadetype0=0&pos1=10&volume1=0.500000&fadetype1=0"
     "&pos2=20&volume2=-1.000000&fadetype2=0"},
    {"FadePointsComeBackSorted", "fadepoints=3&pos0=3000&volume0=0.1&pos1=1000&volume1=0.2&pos2=1000&volume2=0.3",
     "|1000/0.2/0;1000/0.3/0;3000/0.1/0;|speed=1 l=0 r=0", false,
     "size=0&fadepoints=3&pos0=1000&volume0=0.200000&fadetype0=0&pos1=1000&volume1=0.300000&fadetype1=0"
     "&pos2=3000&volume2=0.100000&fadetype2=0"},
    {"VolumeNarrowedToSinglePrecision", "fadepoints=1&pos0=1&volume0=0.1234567891&fadetype0=1",
     "|1/0.123457/1;|speed=1 l=0 r=0", false, "size=0&fadepoints=1&pos0=1&volume0=0.123457&fadetype0=1"},
    {"PitchGainsMute", "audiopitchchange=1&volr=-3000&voll=1500&mute=0",
     "||speed=1 l=1.5 r=-3 pitch", false, "size=0&audiopitchchange=1&voll=1500&volr=-3000"},
    {"NegativeSpeed", "speedchangef=-1", "||speed=-1 l=0 r=0", false, "size=0&speedchangef=-1.000000"},
    {"SpeedWithinTheToleranceOfOne", "speedchangef=1.0000000000000002", "||speed=1 l=0 r=0", false, "size=0"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RecordCase; failure messages then show the case's name instead of its raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam to a fixture that already has its own base class.
class ChainRecords : public ProjectTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ChainRecords, ReadAndWriteBack) {
  const RecordCase& c = GetParam();
  LEffectChain chain;
  // Starts as the opposite of the expected value, so a ParseRecord that never writes the flag
  // fails every case.
  bool unsupported = !c.unsupported;
  chain.ParseRecord(c.record, &unsupported);
  EXPECT_EQ(Summary(chain), c.summary);
  EXPECT_EQ(unsupported, c.unsupported);
  EXPECT_EQ(Written(chain), c.rewritten);

  // What a chain writes reads back into a chain that writes the same.
  LEffectChain again;
  // For instance, speedchange=50 was rewritten as speedchangef=0.500000, and that second spelling
  // must now give the same speed and the same text again.
  again.ReadRecord(c.rewritten);
  EXPECT_EQ(Written(again), c.rewritten);
}

// The case name becomes part of the test name, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ChainRecords, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ChainRecord : public ProjectTest {};

TEST_F(ChainRecord, WriterRules) {
  LEffectChain chain;
  TestEffect* e = AddEffect(chain, 5);
  // Both & and = separate pairs in a record, so they must come out as %26 and %3D; unescaped, b=2
  // would read back as a pair of its own.
  e->params = "a=1&b=2";
  e->SetPresetName(u"P x");
  AddEffect(chain, 0);  // never written
  AddEffect(chain, 7)->active = false;
  chain.rightGain = -3.0f;
  chain.leftGain = -0.0004f;  // below a thousandth: written as 0
  // voll=0 is written although the number is 0, whereas a gain of exactly 0 is left out, as volr
  // is in NoSizeStillReadsTheRest. Type 7 takes index 1 because the skipped type 0 uses up no
  // number.
  EXPECT_EQ(Written(chain),
            "size=2&type0=5&preset0=P%20x&data0=a%3D1%26b%3D2&type1=7&preset1=Default%20Preset&data1="
            "&voll=0&volr=-3000");
  EXPECT_EQ(Written(chain, true), "size=1&type0=5&preset0=P%20x&data0=a%3D1%26b%3D2&voll=0&volr=-3000");
  EXPECT_TRUE(chain.IsActive());
}

TEST_F(ChainRecord, ExampleFadeAndSpeedRecords) {
  LEffectChain chain;
  chain.speed = 2.0;
  chain.mute = true;
  EXPECT_EQ(Written(chain), "size=0&speedchangef=2.000000&mute=1");
  LEffectChain faded;
  InsertFadePoint(faded.fadePoints, NewFadePoint(1500, -0.5, 1));
  EXPECT_EQ(Written(faded), "size=0&fadepoints=1&pos0=1500&volume0=-0.500000&fadetype0=1");
}

TEST_F(ChainRecord, ParseAppendsEffectsAndReplacesTheRest) {
  LEffectChain chain;
  AddEffect(chain, 3);
  InsertFadePoint(chain.fadePoints, NewFadePoint(1, 0.5, 1));
  chain.speed = 3.0;
  // The record names no fade points and no speed, yet both go back to their defaults; only the
  // effects already in the chain stay. The flag pointer may be null.
  chain.ParseRecord("size=1&type0=4", nullptr);
  // Effect 4 has an empty preset because its record has no preset0, while effect 3 keeps the name
  // it got outside the parser.
  EXPECT_EQ(Summary(chain), "3::Default Preset;4::;||speed=1 l=0 r=0");
  // Unlike ParseRecord, ReadRecord drops the effects already present, so 3 and 4 are gone.
  chain.ReadRecord("size=1&type0=6");
  EXPECT_EQ(Summary(chain), "6::;||speed=1 l=0 r=0");
}

// A damaged count can name billions of items: reading stays bounded by the
// pairs the record holds.
TEST_F(ChainRecord, HugeCountsAreBoundedByTheRecord) {
  auto start = std::chrono::steady_clock::now();
  LEffectChain chain;
  chain.ParseRecord("size=2147483647&type0=5&fadepoints=2147483647&pos0=7", nullptr);
  // Work that grew with the named count would mean over two billion rounds for each list; the
  // record itself has four pairs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  int effects = 0, points = 0;
  for (LEffect* e = chain.effects; e; e = e->next) ++effects;
  for (LFadePoint* p = chain.fadePoints; p; p = p->next) ++points;
  EXPECT_EQ(effects, 1);
  // Four is the number of pairs in the record. Only pos0 describes a point, and the exact number
  // made is left open.
  EXPECT_LE(points, 4);
}

TEST_F(ChainRecord, AFadePointThatCannotBeMadeEndsThePointsButNotTheRecord) {
  // The map is filled before the allocator starts failing, so its own allocations cannot use up
  // the one that is let through.
  LParamMap map;
  map.Parse("fadepoints=3&pos0=1&pos1=2&pos2=3&speedchangef=2&mute=1");
  LEffectChain chain;
  {
    // One allocation succeeds and the next fails: the point at 1 is made, the one at 2 is not, and
    // 3 must not be tried in its place. The scope ends before Summary builds its text.
    FailingAllocator failing(1);
    chain.ParseRecord(map, nullptr);
  }
  // Speed and mute still arrive, so the failure stops the list of points and not the parse.
  EXPECT_EQ(Summary(chain), "|1/0/0;|speed=2 l=0 r=0 mute");
}

TEST_F(ChainRecord, UnmadeEffectsAreDroppedWithoutTheFlag) {
  factory.refuse[60] = true;  // the Sharpen half of the retired type cannot be made
  LEffectChain chain;
  // Set beforehand, so the parser has to clear it itself.
  bool unsupported = true;
  chain.ParseRecord("size=2&type0=16&type1=8", &unsupported);
  EXPECT_FALSE(unsupported);
  // The type 16 record has no data, so its surviving half holds just the prefix "blur:". Type 8
  // follows, which shows that the refused half did not end the list.
  EXPECT_EQ(Summary(chain), "59:blur::;8::;||speed=1 l=0 r=0");
}

}  // namespace
