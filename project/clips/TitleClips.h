// Title clips (clip type 8): animated texts, counters, clocks, lines and
// animated template intros that the program draws itself, one class per
// family of title types, with their records, comparisons, the carrying of
// settings to a title of another type and the rename after a type change.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "project/clips/Clip.h"

enum : int32_t {
  kTitleTypewriter = 0, kTitleMobilize = 1, kTitleWave = 2, kTitleCount = 3, kTitleClock = 4,
  kTitleStopwatch = 5, kTitleTimer = 6, kTitleDigitalTimer = 7, kTitleVerticalLine = 8,
  kTitleHorizontalLine = 9, kTitleSpace = 10, kTitleAnimation = 17
};

// The font a text or counter title draws with.
struct LTitleFont {
  char16_t face[260] = u"Arial";
  float size = 10.0f;
  int32_t unit = 2;  // pixels
  float factor = 1.0f;
  int32_t style = 0;  // 1 bold, 2 italic, 4 underline
  bool Same(const LTitleFont& other) const;
};

class LTitleClip : public LClip {
 public:
  LTitleClip(const LTitleClip& other) = default;
  // Drawn by the text subsystem by title type.
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  // Title type and animation duration, then the class's own settings.
  virtual bool HasSameSettings(const LTitleClip& other) const;
  // Carries this title's settings to a title of another type.
  void CopySettingsTo(LTitleClip& target) const;

  int32_t GetTitleType() const { return titleType; }
  const int32_t titleType;
  int64_t animationDuration = 0;

 protected:
  explicit LTitleClip(int32_t type) : LClip(kClipTitle), titleType(type) {}
  // "&titletype=" and "&animationduration=" after the base keys.
  void WriteTitleParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                        const LClip* otherClip) const;
  // The base keys; the animation duration (out - in when missing); the out
  // point becomes the length.
  void ReadTitleParams(const LParamMap& map);
  // The base copy and the animation duration.
  void CopyTitleFrom(const LClip& other, bool withEffects);
};

class LTextTitleClip : public LTitleClip {
 public:
  explicit LTextTitleClip(int32_t type) : LTitleClip(type) {}
  LTextTitleClip(const LTextTitleClip& other) = default;
  LClip* Clone() const override;
  void CopyFrom(const LClip& other, bool withEffects) override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  bool HasSameSettings(const LTitleClip& other) const override;
  void SetFontFace(const char16_t* face);
  void SetFont(const char16_t* face, float size, bool bold, bool italic, bool underline);
  void CopyTextFrom(const LTextTitleClip& other);

  bool backwards = false;
  double start = 10.0;
  double end = 0.0;
  double popupDuration = 30.0;
  double popupSize = 150.0;
  bool popupBackwards = false;
  LStringW text{u"Title Text"};
  LTitleFont font;
  int32_t colour = 0xFFFFFF;
  uint8_t opacity = 255;
};

class LSpaceTitleClip : public LTextTitleClip {
 public:
  LSpaceTitleClip();
  LSpaceTitleClip(const LSpaceTitleClip& other) = default;
  LClip* Clone() const override;
  void CopyFrom(const LClip& other, bool withEffects) override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  bool HasSameSettings(const LTitleClip& other) const override;

  bool outline = false;
  int32_t outlineColour = 0;
  double heightOnScreen = 0.8;
};

class LCounterTitleClip : public LTitleClip {
 public:
  explicit LCounterTitleClip(int32_t type) : LTitleClip(type), timeFormat(GetDefaultTimeFormat()) {}
  LCounterTitleClip(const LCounterTitleClip& other) = default;
  LClip* Clone() const override;
  void CopyFrom(const LClip& other, bool withEffects) override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  bool HasSameSettings(const LTitleClip& other) const override;
  uint32_t GetDefaultTimeFormat() const;
  void SetFont(const LTitleFont& other);

  LTitleFont font;
  int32_t colour = 0xFFFFFF;
  uint8_t opacity = 255;
  uint32_t startTime = 0;
  uint32_t timeFormat;
  int32_t start = 1;
  int32_t end = 10;
  int32_t alignment = 1;
};

class LLineTitleClip : public LTitleClip {
 public:
  explicit LLineTitleClip(int32_t type) : LTitleClip(type) {}
  LLineTitleClip(const LLineTitleClip& other) = default;
  LClip* Clone() const override;
  void CopyFrom(const LClip& other, bool withEffects) override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  bool HasSameSettings(const LTitleClip& other) const override;
  void CopyLineFrom(const LLineTitleClip& other);

  double offset = 50.0;
  double start = 0.0;
  double end = 100.0;
  double size = 0.5;
  int32_t colour = 0xFFFFFF;
  uint8_t opacity = 255;
};

class LIntroTemplateClip : public LTitleClip {
 public:
  LIntroTemplateClip() : LTitleClip(kTitleAnimation) {}
  LIntroTemplateClip(const LIntroTemplateClip& other) = default;
  LClip* Clone() const override;
  void CopyFrom(const LClip& other, bool withEffects) override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  bool HasSameSettings(const LTitleClip& other) const override;

  LStringMap templateData;
  int32_t templateType = -1;
};

// A new title of the type with its class's defaults; null for types
// without a class (11 to 16, above 17) or when memory runs out.
LTitleClip* CreateTitleClip(int32_t titleType);
// The type's name; empty for ids above 17.
const char16_t* GetTitleTypeName(int32_t titleType);
// After a type change: the old type's name in the new title's name becomes
// the new type's; a name already taken in the folder gives the first free
// name of the new type instead.
void RenameTitleForType(LTitleClip& title, const LTitleClip& old, const LProject& project);

// "Lk3f": title records carry the opacity.
bool IsTitleOpacitySwitchOn();
void SetTitleOpacitySwitchForTesting(int on);
