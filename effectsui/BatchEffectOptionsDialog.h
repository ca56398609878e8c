// The small dialog in which one effect's options are adjusted for a batch
// of files, built row by row from a list of option descriptors: check
// boxes, sliders, lists, custom controls and radio groups, each with its
// label, and one "Close" button. It shows the values; the batch applies
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Window.h"

inline constexpr int32_t kBatchOptionsTemplate = 2310;

struct LBatchOptionEntry {
  std::u16string text;
  int64_t value = 0;      // list: item data; radio: the value it stands for
  int32_t controlId = 0;  // radio buttons only
};

struct LBatchOption {
  enum Kind { kCheck, kSlider, kList, kCustom, kRadio };
  Kind kind = kCheck;
  uint32_t controlId = 0;
  std::u16string label;
  // Check box: the bound byte, or null for the parameter's own flag.
  uint8_t* checkValue = nullptr;
  bool parameterFlag = false;
  // Slider: the parameter's value (its tip, one decimal) and the position.
  double sliderValue = 0;
  int32_t sliderPosition = 0;
  // List and radio group: the current value, or null.
  int32_t* current = nullptr;
  std::vector<LBatchOptionEntry> entries;
  // Custom control: sets up the "LPC" window made for it.
  std::function<void(PlatformWindow control)> makeCustom;
};

// Runs the dialog titled with the effect's name over parent; true when it
// closed with its button.
bool RunBatchEffectOptionsDialog(PlatformWindow parent, const char16_t* effectName,
                                 const std::vector<LBatchOption>& options);
