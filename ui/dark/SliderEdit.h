// A number field with an up-down at its left and a trackbar filling the
// rest, all three kept in step: LSliderEdit for integers (the up-down's own
// position), LSliderNumberEdit for real numbers (an LNumberEdit). The
// trackbar's 0..100 map linearly onto the range. Each is a child dialog
// made in place of a placeholder control of its parent; it sends
// WM_COMMAND (command id, 0) to the parent whenever the value changes.
#pragma once

#include <cstdint>

#include "ui/dark/NumericEdit.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kSliderTrackbarId = 7001;
inline constexpr int32_t kSliderUpDownId = 7002;
inline constexpr int32_t kSliderEditId = 7003;
inline constexpr int32_t kSliderMovedCommand = 7004;
inline constexpr int32_t kSliderEditChangedCommand = 7007;
inline constexpr int32_t kSliderEditLeftCommand = 7009;

class LSliderEdit : public LWindow {
 public:
  LSliderEdit() = default;
  LSliderEdit(int32_t minimum, int32_t maximum) : minimum(minimum), maximum(maximum) {}
  ~LSliderEdit() override;

  // Takes the placeholder's place (and id as the command id) inside the
  // parent; a parent in the light look makes the field light too. False
  // when the child dialog could not be made.
  bool AttachToPlaceholder(LWindowBase* parent, int32_t controlId);

  int32_t GetValue() const;
  void SetValue(int32_t value);
  void SetValueAndNotify(int32_t value);
  void SetSliderFromValue(int32_t value);
  bool IsTextValid() const;

  void OnInitDialog() override;
  void OnDestroy() override;
  void OnHelp() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;

  int32_t minimum = 0;
  int32_t maximum = 100;
  int32_t commandId = 0;
  uint8_t busy = 0;
  LBalloonTip balloon;

 protected:
  void CreateFieldControls(uint32_t editExtraStyle);
  void NotifyParent() const;
  PlatformWindow Item(int32_t id) const;
  virtual void OnSlider();
  virtual void OnEditChange();
  virtual void OnEditKillFocus();
};

class LSliderNumberEdit : public LSliderEdit {
 public:
  // The field's value clamped to the range; the minimum without a field.
  double GetValue() const;
  void SetValue(double value);
  bool IsTextValid() const;

  void OnInitDialog() override;

  double realMinimum = 0.0;
  double realMaximum = 1.0;
  uint8_t decimals = 0;
  uint8_t useDecimals = 0;
  LNumberEdit field;

 protected:
  void OnSlider() override;
  void OnEditChange() override;
  void OnEditKillFocus() override;
  int32_t TrackbarPosition(double value) const;
};
