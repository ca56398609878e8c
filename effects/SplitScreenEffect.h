// LSplitScreenEffect (Split Screen): places the clip's picture into one part
// of a layout of columns and rows over the output frame, with a fitting mode
// and keyed position and scale. SplitScreenLayouts is the editor's fixed list
// of named layouts; its order is stored in settings, so it never changes.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/ParamSetEffect.h"

struct LSplitScreenLayout {
  int32_t columns;
  int32_t rows;
  const char16_t* name;
};

inline constexpr int32_t kSplitScreenLayoutCount = 30;
extern const LSplitScreenLayout SplitScreenLayouts[kSplitScreenLayoutCount];

class LSplitScreenEffect final : public LParamSetEffect {
 public:
  LSplitScreenEffect();
  LSplitScreenEffect(const LSplitScreenEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LSplitScreenEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  // "partindex", "layoutX", "layoutY", "mode", then the texts of hbias,
  // vbias and scale.
  void WriteParams(LStringA* out) const override;
  // The current form, or (with a "name" other than "NOTUSED") the named
  // layout form, which places the part through hbias and vbias.
  void ReadParams(const char* text) override;
  void SplitAt(LEffect* tail, double position) override;
  // The effect's frames have the output's size, so a clip with it reports
  // none of its own: 0 x 0.
  void AdjustOutputSize(int32_t* width, int32_t* height) const override;
  int32_t GetParamCount() const override { return 3; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;

  // The part's column and row: index mod columns, index div columns (a
  // layout of 0 columns or fewer counts as one column).
  int32_t PartColumn() const;
  int32_t PartRow() const;

  int32_t columns = 1;
  int32_t rows = 1;
  uint32_t partIndex = 0;
  int32_t mode = 0;  // 0 crop to the part, 1 fit into it, 2 fill it
  LEffectParam scale;
  LEffectParam hbias;
  LEffectParam vbias;
};
