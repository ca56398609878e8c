// The entry list that fills every element menu pop-up (id 100): one row per
// entry of the model, as wide as the widest text and shortcut plus three
// margins; it tracks the row under the pointer, opens a hovered nested menu
// after 200 ms, moves by the arrow keys and reports the chosen row to its
// pop-up (code 0 chosen, 1 open a nested menu by mouse or hover, 2 by key).
#pragma once

#include <cstdint>
#include <vector>

#include "base/threads/OneShotTimer.h"
#include "ui/element/ElementMenu.h"
#include "ui/element/TextElement.h"

class LElementMenuList;

inline constexpr int32_t kMenuListId = 100;
inline constexpr uint64_t kMenuHoverTimer = 1000;
inline constexpr uint32_t kMenuHoverDelayMs = 200;
inline constexpr uint32_t kMenuDisabledText = 0xA0A0A0;

struct LMenuRow {
  LElementMenuEntry* entry = nullptr;
  LFloatRect rect;
};

class LMenuHoverTimer : public LTimer {
 public:
  explicit LMenuHoverTimer(LElementMenuList* owner) : list(owner) {}
  void OnTimer(uint64_t timerId) override;
  LElementMenuList* list;
};

class LElementMenuList : public LTextElement {
 public:
  LElementMenuList(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Init() override;
  void Teardown() override;
  void OnTimer(uint64_t timerId);

  void SetItems(LElementMenu* model);
  float MeasureWidth();
  void LayoutRows();
  bool OnKey(uint32_t key);
  void OnButtonUp(float x, float y);
  void SetHotRow(LMenuRow* row);
  void HotRowByKeyboard(LMenuRow* row);
  LMenuRow* RowAt(float x, float y);
  // White for an enabled command or nested menu, grey when disabled.
  static uint32_t RowTextColour(const LMenuRow& row) { return row.entry->enabled ? 0xFFFFFF : kMenuDisabledText; }
  void PaintRow(LDrawContext& context, const LMenuRow& row);

  LMenuHoverTimer timer{this};
  bool timerArmed = false;
  LElementMenu* model = nullptr;
  std::vector<LMenuRow> rows;
  LMenuRow* hot = nullptr;
  LMenuRow* pending = nullptr;
  LMenuRow* openRow = nullptr;
  bool keyboardMode = false;
  uint32_t hoverBackground = 0x4B4B4B;
  bool noBackground = false;
  bool listPressed = false;

 private:
  void StopTimer();
  void Activate(LMenuRow* row, int32_t how);
};

// The menu width for the text widths: three margins (4, 8 and 2 characters)
// plus the widest command text with its shortcut text.
float MenuWidthFor(float widestTextAndKey, int32_t margin4, int32_t margin8, int32_t margin2);
