// The strip of closable tabs of the main window and the dock panels: its
// tab records, its sizes (from the strip's height), its colours (from the
// owner's dark theme and the strip's enabled state), and the update it runs
// 10 ms after the last of a burst of changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/control/Control.h"

struct LTabStripItem {
  LTabStripItem(const char16_t* text, int64_t value);
  std::u16string label;  // at most 259 characters
  std::u16string second;
  std::u16string third;  // drawn after the label when set
  int64_t userValue = 0;
  bool closeButton = true;
};

class LTabStrip : public LBufferedControl {
 public:
  LTabStrip();
  ~LTabStrip() override;

  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  void SetSelectCommand(uint16_t id) { selectCommand = id; }
  void SetCloseCommand(uint16_t id) { closeCommand = id; }
  void SetContextCommand(uint16_t id) { contextCommand = id; }

  void AddTab(const char16_t* label, int64_t value);

  int32_t EdgeMargin() const;
  int32_t InnerMargin() const;
  int32_t ContentHeight() const;
  int32_t CloseButtonSize() const;
  int32_t CloseButtonGap() const;
  uint32_t GetScrollButtonColor() const;
  uint32_t GetArrowColor() const;
  uint32_t GetTabColor() const;
  uint32_t GetCurrentTabColor() const;
  // Given the label's (and third text's) measured widths.
  int32_t TabWidth(const LTabStripItem& tab, int32_t labelWidth, int32_t thirdWidth) const;

  // Restarts the 10 ms timer; its one tick runs DeferredUpdate.
  void ScheduleDeferredUpdate();
  virtual void DeferredUpdate();

  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void Draw(LDrawContext& context) override;

  LWindow* ownerWindow = nullptr;
  int32_t itemId = 0;
  std::vector<LTabStripItem> tabs;
  int32_t current = -1, hovered = -1, pressed = -1;
  std::u16string closeTipText = u"Close this tab";
  uint16_t selectCommand = 0, closeCommand = 0, contextCommand = 0;
  bool themedLook = false;
  bool showCloseButtons = true;
  bool markChangedTab = false;
  int64_t compareValue = 0;
  int32_t deferredUpdates = 0;
  bool updatePending = false;

 private:
  bool Dark() const;
  bool Enabled() const;
};
