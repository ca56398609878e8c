// Every multi-parameter effect's text, as written by default and after
// reading example texts, must be an ordinary query string: Python's
// urllib.parse.parse_qsl must find the same key and value pairs as our map.
#include <cstdio>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "TestParticles.h"
#include "base/formats/ParamMap.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "project/EffectFactory.h"

namespace {

struct TextCase {
  int32_t typeId;
  // Null and empty are different cases: null skips ReadParams, while the empty text of the second
  // censor case is passed to it.
  const char* read;  // null: the defaults
};

// Many values are parameter texts themselves, so their = and & are escaped. In the rotation case
// "value%3D10%26keys%3D2" must come back as the single value "value=10&keys=2"; unescaped, it
// would split into separate outer entries.
const TextCase kCases[] = {
    {kEffectTypeSplitScreen, nullptr},
    {kEffectTypeColorBalance, "mcr=value%3D0.25&hyb=value%3D-3"},
    {kEffectTypeColorBoost, nullptr},
    {kEffectTypeLiquidResize, "width2=value%3D50"},
    {kEffectTypeLocalFocus, "type=3&x=value%3D0.2"},
    {kEffectTypeVintage, "bl=value%3D0"},
    {kEffectTypeAmber, nullptr},
    {kEffectTypeNocturnal, nullptr},
    {kEffectTypeLevels, "rs=300&rm=0.25&goh=200"},
    {kEffectTypeGradientMap, "value=0.5&overlay=1&gm0c=ff00zz&gm0p=0.8&gm1c=ffff0000&gm1p=0.2&gmsize=2"},
    {kEffectTypeSplitScreen, "name=Grid%203x2&partindex=4"},
    {kEffectTypeSplitScreen, "layoutX=3&layoutY=2&mode=1&hbias=value%3D0.25"},
    {kEffectTypeRotation, nullptr},
    {kEffectTypeRotation, "x=value%3D10%26keys%3D2%26position0%3D0%26value0%3D350%26position1%3D1%26value1%3D10&xpath=1"},
    {kEffectTypeScale, nullptr},
    {kEffectTypePosition, "adaptAR=1&x=value%3D-50"},
    {kEffectTypeSpinRotation, nullptr},
    {kEffectTypePlaceIn360, nullptr},
    {kEffectTypeWrap, "mirror=value%3D1"},
    {kEffectTypeCrop, nullptr},
    {kEffectTypeCropToAspect, "aspectrationum=21&aspectratioden=9"},
    {kEffectTypeBlurPadToAspect, nullptr},
    {kEffectTypeWaves, nullptr},
    {kEffectTypeRipple, "intensity=value%3D250"},
    {kEffectTypeRaindrops, nullptr},
    {kEffectTypeShake, nullptr},
    {kEffectTypeFlip, nullptr},
    {kEffectTypeOldFilm, "value=1"},
    {kEffectTypeNoise, "value=40"},
    {kEffectTypeNightVision, nullptr},
    {kEffectTypeDots, "shape=2"},
    {kEffectTypeColorAdjustments, nullptr},
    {kEffectTypeTwoTone, nullptr},
    {kEffectTypeTint, nullptr},
    {kEffectTypeNoiseReduction, nullptr},
    {kEffectTypeGreenScreen, nullptr},
    {kEffectTypeGreenScreen, "bg=value%3D300&mode=0"},
    {kEffectTypeFadeIn, nullptr},
    {kEffectTypeFadeIn, "fadeduration=2500"},
    {kEffectTypeCensor, nullptr},
    {kEffectTypeCensor, ""},
    {kEffectTypeCircularBlur, nullptr},
    {kEffectTypeRadialBlur, nullptr},
    {kEffectTypeVignette, nullptr},
    {kEffectTypeBorder, "s=2"},
    {kEffectTypeTiles, nullptr},
    {kEffectTypeCartoon, nullptr},
    {kEffectTypeMirror, "mirrordirection=3"},
    {kEffectTypeShadow, nullptr},
    {kEffectTypeColorCurves, nullptr},
    {kEffectTypeColorCurves, "redcount=2&redx0=200&redy0=10&redx1=50&redy1=60"},
    {kEffectTypeFisheye, nullptr},
    {kEffectTypeFisheyeRemoval, nullptr},
    {kEffectTypeDirectionalBlur, "a=value%3D-45"},
    {kEffectTypeSpotlight, nullptr},
    {kEffectTypeViewIn360, "enabled=value%3D0&horizontal=value%3D30"},
    {kEffectTypeColorLookupTable, nullptr},
    {kEffectTypeColorLookupTable, "value=0.5&path=%2Ftmp%2Fa%26b%3Dc%20%C3%A9.cube&etime=-7"},
    {kEffectTypeGlitch, nullptr},
    {kEffectTypeDustScratches, "value=0.3&gtype=2"},
    {kEffectTypeOldPhoto, nullptr},
};

// Hex keeps tabs, colons and line breaks inside a key or value from being taken for the record's
// separators.
std::string Hex(const char* text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char* p = text; *p; ++p) {
    // The cast to unsigned matters for bytes from 0x80 up, such as the c3 a9 of an accented e: as
    // a signed char they could give a negative index into the digits.
    out += kDigits[static_cast<unsigned char>(*p) >> 4];
    out += kDigits[static_cast<unsigned char>(*p) & 15];
  }
  return out;
}

// One line per text: the text, then our pairs as hex key:value, tab-separated.
std::string Record(const std::string& text) {
  LParamMap map;
  map.Parse(text.c_str());
  std::string line = text;
  // The pairs are written in the map's own order and the judge sorts its list by key bytes, so the
  // map has to walk its keys in byte order for the two to match. A null value is written as empty.
  for (auto* n = map.FirstNode(); n; n = LParamMap::NextNode(n))
    line += "\t" + Hex(n->key.c_str()) + ":" + Hex(n->value ? n->value->c_str() : "");
  return line;
}

// The first field is the raw text, which Python parses itself; the rest are our pairs. Blank
// values must be kept, or "b=" would vanish from its list but not from ours. A mismatch is printed
// and the loop goes on, so one run lists all of them.
const char kJudge[] = R"PY(
import sys, urllib.parse
bad = 0
for line in open(sys.argv[1], encoding='utf-8'):
    fields = line.rstrip('\n').split('\t')
    ours = [tuple(bytes.fromhex(h).decode('utf-8') for h in f.split(':')) for f in fields[1:]]
    theirs = sorted(urllib.parse.parse_qsl(fields[0], keep_blank_values=True),
                    key=lambda kv: kv[0].encode('utf-8'))
    if ours != theirs:
        bad += 1
        print('differs:', fields[0], ours, theirs)
sys.exit(1 if bad else 0)
)PY";

TEST(QueryTextJudge, EveryEffectTextIsAStandardQueryString) {
  const char* path = "effect_param_texts.txt";
  FILE* file = fopen(path, "w");
  ASSERT_NE(file, nullptr);
  // Done before the loop so that the effects made below come with their render classes registered.
  RegisterEffectRenderClasses();
  for (const TextCase& c : kCases) {
    EffectPtr effect = Make(c.typeId);
    ASSERT_NE(effect, nullptr) << c.typeId;
    if (c.read) effect->ReadParams(c.read);
    // What gets judged is the text the effect writes back, not the example it read, so defaults
    // filled in by the reader are covered too.
    fprintf(file, "%s\n", Record(Text(*effect)).c_str());
  }
  // The particle effects' shared part, as their classes write it.
  LTestParticles particles(82);
  // With its top bit set this colour is written as a negative decimal, so a minus sign gets into
  // the text as well.
  particles.colors[3] = 0xFF000000u;
  fprintf(file, "%s\n", Record(Text(particles)).c_str());
  LStringA noColors;
  // The form without colours is a separate writer, so it gets its own line for the judge.
  particles.WriteBaseParamsNoColors(&noColors);
  fprintf(file, "%s\n", Record(noColors.c_str()).c_str());
  // Closing the file flushes its buffer; otherwise Python could read a file that is cut short. The
  // script file below is closed before the command for the same reason.
  fclose(file);
  FILE* judge = fopen("effect_param_judge.py", "w");
  ASSERT_NE(judge, nullptr);
  fputs(kJudge, judge);
  fclose(judge);
  // The shell does not expand the result of $(cat ...) again, so the script's own quotes and
  // parentheses reach Python intact. With -c the path after it becomes sys.argv[1].
  std::string command = std::string("/usr/bin/python3 -c \"$(cat effect_param_judge.py)\" ") + path;
  // Zero means that Python ran and found no difference. A missing interpreter or an error in the
  // script also gives a nonzero status, so the test cannot pass without a verdict.
  EXPECT_EQ(system(command.c_str()), 0);
}

}  // namespace
