/*
 * Answers questions about an effect type id from one sorted table and two switch lists. The name
 * and class queries share the binary search in Find, while the filter id range is tested by its
 * bounds alone and has no table rows. The two classifications do not consult the table, so a new
 * type needs a row in id order and, where it applies, a case in either switch. The data is
 * constant, so the calls need no order.
 */
#include "effects/EffectTypes.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table. Having a name is separate from having a class: id 67 is named Cross Fade
// but made is false, so GetEffectName returns its text while EffectTypeHasClass says no.
struct LEffectTypeName {
  int32_t id;
  const char16_t* name;
  bool made;  // false: a name without a class
};

// Sorted by id.
constexpr LEffectTypeName kNames[] = {
    {1, u"Black and White", true},
    {2, u"Sepia", true},
    {3, u"Negative", true},
    {4, u"Old Film", true},
    {5, u"Noise", true},
    {6, u"Color Adjustments", true},
    {7, u"Edge Detection", true},
    {8, u"Posterize", true},
    {9, u"Oil Painting", true},
    {10, u"Waves", true},
    {11, u"Ripple", true},
    {12, u"Raindrops", true},
    {14, u"Hue Cycle", true},
    {15, u"Pixelate", true},
    {17, u"Crop", true},
    {20, u"Time remapping", false},
    {24, u"Saturation", true},
    {25, u"Hue", true},
    {26, u"Temperature", true},
    {28, u"Transparency", true},
    {29, u"Auto Levels", true},
    {30, u"Motion", true},
    {31, u"Green Screen", true},
    {32, u"Tint", true},
    {33, u"Rotation", true},
    {34, u"Scale", true},
    {35, u"Position", true},
    {36, u"Mirror", true},
    {37, u"Two-Tone", true},
    {38, u"Border", true},
    {39, u"Vignette", true},
    {40, u"Tiles", true},
    {41, u"Cartoon", true},
    {42, u"Color Curves", true},
    {43, u"Exposure", true},
    {44, u"Motion Blur", true},
    {45, u"Shadow", true},
    {46, u"Zoom", true},
    {47, u"Fisheye", true},
    {48, u"Polygon Mask", true},
    {49, u"Diffuse", true},
    {50, u"Glow", true},
    {51, u"Split Screen", true},
    {52, u"Interlace", true},
    {53, u"Shake", true},
    {54, u"Night Vision", true},
    {55, u"Dots", true},
    {56, u"X-ray", true},
    {57, u"Dream", true},
    {58, u"Pan & Zoom", true},
    {59, u"Blur", true},
    {60, u"Sharpen", true},
    {61, u"Wrap", true},
    {62, u"Place in 360", true},
    {63, u"Censor", true},
    {64, u"View in 360", true},
    {65, u"Fade In", true},
    {67, u"Cross Fade", false},
    {68, u"Spotlight", true},
    {69, u"Flip", true},
    {70, u"Directional Blur", true},
    {71, u"Lens Flare", true},
    {72, u"Noise Reduction", true},
    {74, u"Circular Blur", true},
    {75, u"Radial Blur", true},
    {77, u"Crop to Aspect Ratio", true},
    {78, u"Stretch to Aspect Ratio", true},
    {79, u"Letterbox to Aspect Ratio", true},
    {80, u"Rotate", true},
    {82, u"Balloons", true},
    {83, u"Snowflakes", true},
    {84, u"Snow", true},
    {85, u"Perspective Correction", true},
    {86, u"Perspective Distortion", true},
    {87, u"Fisheye Removal", true},
    {89, u"Horizontal Rotation", true},
    {90, u"Vertical Rotation", true},
    {91, u"Spin Rotation", true},
    {92, u"Pixie Dust", true},
    {93, u"Fireworks", true},
    {94, u"Color Balance", true},
    {95, u"Auto Fix", true},
    {96, u"Color Boost", true},
    {97, u"Liquid Resize", true},
    {98, u"Petals", true},
    {99, u"Local Focus", true},
    {100, u"Sunglow", true},
    {101, u"Electric", true},
    {102, u"Redwood", true},
    {103, u"Aqua", true},
    {104, u"Orchid Light", true},
    {105, u"Vintage", true},
    {106, u"Amber", true},
    {107, u"Nocturnal", true},
    {108, u"Levels", true},
    {109, u"Gradient Map", true},
    {110, u"Circular Mask", true},
    {111, u"Rectangular Mask", true},
    {112, u"Gradient Mask", true},
    {113, u"Image Mask", true},
    {114, u"Stars", true},
    {115, u"Fire", true},
    {116, u"Blur Pad to Aspect Ratio", true},
    {117, u"Color Lookup Table", true},
    {118, u"Freeze Frame", true},
    {119, u"Hand Drawn Overlay", true},
    {121, u"Glitch", true},
    {122, u"Dust & Scratches", true},
    {123, u"Old Photo", true},
    {124, u"Simple Text Overlay", true},
    {125, u"Speed Ramp", true},
    {126, u"Frame Interpolation", true},
    {400, u"Clear Mask", true},
    {1001, u"Amplify", true},
    {1002, u"Chorus", true},
    {1003, u"Compressor", true},
    {1004, u"Distortion", true},
    {1005, u"Echo", true},
    {1006, u"Flanger", true},
    {1007, u"High Pass", true},
    {1008, u"Reverb", true},
    {1009, u"Pan", true},
    {1010, u"Equalizer", true},
    {1011, u"Low Pass", true},
    {1012, u"Noise Removal", true},
    {1013, u"Surround Sound", true},
    {1014, u"Normalize", true},
    {1015, u"Revoice", false},
    {1016, u"Speech to Text", false},
    {1017, u"AM Radio", true},
    {1018, u"Click/Pop Removal", true},
    {1019, u"De-esser", true},
    {1020, u"Noise Gate", true},
    {1021, u"Phaser", true},
    {1022, u"Pitch Change", true},
    {1023, u"Reduce Vocals", false},
    {1024, u"Telephone", true},
    {1025, u"Tremolo", true},
    {1026, u"Vibrato", true},
    {1027, u"Wah-Wah", true},
    {1028, u"VST Plugins", true},
};

// Binary search, which needs kNames in rising id order; a row out of place could make itself or
// its neighbours unfindable. Returns a pointer into the static table, or null for an id without a
// row.
const LEffectTypeName* Find(int32_t id) {
  auto it = std::lower_bound(std::begin(kNames), std::end(kNames), id,
                             [](const LEffectTypeName& e, int32_t key) { return e.id < key; });
  // lower_bound gives the first row whose id is not below the key, so the id must still be
  // compared: 13 lands on the row of 14 and gives null, and 2000 reaches the end, which must not
  // be dereferenced.
  return it != std::end(kNames) && it->id == id ? it : nullptr;
}

}  // namespace

const char16_t* GetEffectName(int32_t typeId) {
  const LEffectTypeName* entry = Find(typeId);
  return entry ? entry->name : u"";
}

bool EffectTypeHasClass(int32_t typeId) {
  // The bounds are inclusive, so 500 and 1000 both count, and an id between them is accepted
  // without a check that such a filter exists. This test comes first because Find would return
  // null for these ids.
  if (typeId >= kEffectTypeFirstFilter && typeId <= kEffectTypeLastFilter) return true;
  const LEffectTypeName* entry = Find(typeId);
  return entry && entry->made;
}

// Ids not listed give false, so a new type stays out until its case is added. Scale (34) and Pan &
// Zoom (58) are both here and in the list below.
bool IsGpuTransformEffectType(int32_t typeId) {
  switch (typeId) {
    case 30: case 33: case 34: case 35: case 53: case 58: case 89: case 90: case 91:
      return true;
    default:
      return false;
  }
}

// Independent of the list above: Motion (30) and Position (35) are only there, Zoom (46) and
// Rotate (80) only here.
bool IsUpscalingEffectType(int32_t typeId) {
  switch (typeId) {
    case 31: case 34: case 46: case 58: case 64: case 78: case 80:
      return true;
    default:
      return false;
  }
}
