// CreateTransition: one object class for every transition type, described
// by a row of the type table (its id, the data text it starts with, whether
// it has a properties dialog of its own, whether that opens on adding).
#include "base/containers/CheckedAlloc.h"
#include "project/TransitionDialogs.h"
#include "project/sequence/Transition.h"

namespace {

struct LTransitionKind {
  int32_t type;
  const char16_t* initialData;  // null: none
  bool ownEditor;
  bool editOnAdd;
};

// Ids 1 (made as 48) and 36 (no class) have no row.
constexpr LTransitionKind kKinds[] = {
    {2, nullptr, false, false},
    {3, nullptr, false, false},
    {4, nullptr, false, false},
    {5, nullptr, false, false},
    {6, nullptr, false, false},
    {7, nullptr, false, false},
    {8, nullptr, false, false},
    {9, nullptr, false, false},
    {10, nullptr, false, false},
    {11, nullptr, false, false},
    {12, nullptr, false, false},
    {13, nullptr, false, false},
    {14, nullptr, false, false},
    {15, nullptr, false, false},
    {16, nullptr, false, false},
    {17, nullptr, false, false},
    {18, nullptr, false, false},
    {19, nullptr, false, false},
    {20, nullptr, false, false},
    {21, nullptr, false, false},
    {22, nullptr, false, false},
    {23, nullptr, false, false},
    {24, nullptr, false, false},
    {25, nullptr, false, false},
    {26, nullptr, false, false},
    {27, nullptr, false, false},
    {28, nullptr, false, false},
    {29, nullptr, false, false},
    {30, nullptr, false, false},
    {31, nullptr, false, false},
    {32, u"00", true, true},  // Page Curl
    {33, nullptr, false, false},
    {34, u"-1.0 1.0 -1.0 1.0 0 0 0 0", true, true},  // Zoom
    {35, u"0 50 100 50 0 3", true, true},            // Slide
    {37, nullptr, false, false},
    {38, nullptr, false, false},
    {39, nullptr, false, false},
    {40, u"0 1 1", true, true},              // Cube Spin
    {41, u"50 100 50 0 0 3 3", true, true},  // Bounce
    {42, u"1 1 0", true, true},              // Doors
    {43, u"0 5", true, true},                // Blinds
    {44, u"5 5 0 1 1", true, true},          // Tile Flip
    {45, u"0 5 5", true, true},              // Puzzle
    {46, u"12", true, true},                 // Tetromino
    {47, nullptr, false, false},
    {48, nullptr, false, true},                          // Fade
    {49, nullptr, false, false},
    {50, u"115 181 252 255", true, true},                // Fade through Color
    {51, u"115 181 252 255 0 0", true, true},            // Custom Fade
    {52, nullptr, false, true},                          // Fade Out Left
    {53, nullptr, false, true},                          // Fade In Right
    {54, u"7 0.5 0.5 1 0 ?PRESETMASK0", true, true},     // Custom
    {55, u"139 0 0 255", true, true},                    // Curtain
    {56, u"00", true, true},                             // Page Flip
    {kTransitionAudioFade, nullptr, false, false},
    {kTransitionAudioCrossFade, nullptr, false, false},
};

class LTableTransition final : public LTransition {
 public:
  explicit LTableTransition(const LTransitionKind& kind) : kind_(kind) {
    if (kind.initialData) data.Assign(kind.initialData);
  }
  int32_t GetType() const override { return kind_.type; }
  bool Edit(void* owner, int64_t maxDuration) override {
    return kind_.ownEditor ? EditTransitionProperties(owner, *this, maxDuration) : LTransition::Edit(owner, maxDuration);
  }
  bool EditOnAdd() const override { return kind_.editOnAdd; }

 private:
  const LTransitionKind& kind_;
};

const LTransitionKind* FindKind(int32_t type) {
  if (type == kTransitionFadeOld) type = kTransitionFade;
  for (const LTransitionKind& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

}  // namespace

LTransition* CreateTransition(int32_t typeId) {
  const LTransitionKind* kind = FindKind(typeId);
  return kind ? CheckedNew<LTableTransition>(*kind) : nullptr;
}
