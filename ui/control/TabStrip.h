// The strip of closable tabs of the main window and the dock panels: a
// linked list of tab records laid out along the strip, scroll zones with
// arrows when the tabs are wider than the strip (holding an arrow scrolls,
// releasing it glides to the next tab boundary), and the painting of every
// state. The owner hears of clicks through its command operation.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/Window.h"
#include "ui/control/Control.h"

class LGraphicsPath;

struct LTabRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct LTabItem {
  LTabItem(const char16_t* text, uint64_t value);
  LTabItem* next = nullptr;
  std::u16string label;  // each text at most 259 characters
  std::u16string tip;
  std::u16string badge;
  uint64_t value = 0;
  bool closable = true;
  LTabRect tab, labelRect, badgeRect, closeRect;
  int32_t width = 0;
};

class LTabStrip : public LBufferedControl {
 public:
  // The two one-shot timers of the strip, carried by its own window.
  static constexpr uint64_t kRepeatTimer = 1;
  static constexpr uint64_t kGlideTimer = 2;
  static constexpr uint32_t kTimerMs = 10;
  static constexpr uint64_t kGlideFrames = 50;

  LTabStrip();
  ~LTabStrip() override;

  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  void SetSelectBeforeCommand(uint16_t id) { selectBeforeCommand = id; }
  void SetSelectAfterCommand(uint16_t id) { selectAfterCommand = id; }
  void SetCloseCommand(uint16_t id) { closeCommand = id; }
  void SetContextCommand(uint16_t id) { contextCommand = id; }

  // Items; each change lays out again.
  LTabItem* AddItem(const char16_t* label, uint64_t value);
  LTabItem* InsertItemFirst(const char16_t* label, uint64_t value);
  void RemoveItem(LTabItem* item);
  void RemoveAllItems();
  void SetItemTip(LTabItem* item, const char16_t* text);
  void ShowCloseButtons();
  int32_t ItemCount() const;
  LTabItem* ItemAt(int32_t index) const;

  // Selection; no notification is sent.
  void SetCurrentItem(LTabItem* item);
  void SelectItemByValue(uint64_t value);
  void SelectFirst();
  LTabItem* SelectNext();
  LTabItem* SelectPrevious();
  int32_t GetCurrentIndex() const;
  void SetHotItem(LTabItem* item);

  // Metrics from the strip's height.
  int32_t TabHeight() const;     // A
  int32_t Margin() const;        // B
  int32_t OtherTabTop() const;   // C
  int32_t CurrentTabTop() const; // T
  int32_t GlyphBox() const;      // X
  int32_t CloseGlyphSize() const;
  int32_t CloseGap() const;
  int32_t Gap() const;
  int32_t Half() const { return height / 2; }
  int32_t AvailableWidth() const { return width - 2 * Half(); }
  int32_t Total() const;
  int32_t Baseline() const;

  // Layout and scrolling.
  void Layout();
  void ClampScroll();
  void EnsureVisible(LTabItem* item);
  void GlideToItem(LTabItem* item);
  void GlideStep();
  void ScrollTowardStart();
  void ScrollTowardEnd();
  bool LeftZoneExists() const;
  bool CanScrollRight() const;
  bool IsOverLeftArrow(int32_t x, int32_t y) const;
  bool IsOverRightArrow(int32_t x, int32_t y) const;
  LTabItem* HitTestTab(int32_t x, int32_t y) const;
  LTabItem* HitTestCloseButton(int32_t x, int32_t y) const;
  LTabItem* FirstVisibleItem(int32_t margin) const;
  LTabItem* LastVisibleItem(int32_t margin) const;
  void OnLeftArrow();
  void OnRightArrow();
  void OnTimer(uint64_t kind);

  // Measuring: widths are kept per text and height, so a glide that lays
  // out 50 times measures nothing again.
  int32_t MeasureTabWidth(const LTabItem* item);
  int32_t LabelHeight() const;
  int32_t BadgeHeight() const;
  int32_t MeasureLabel(const std::u16string& text);
  int32_t MeasureBadge(const std::u16string& text);
  int32_t MeasureText(const std::u16string& text, int32_t pixelHeight);
  // The em size in pixels of the strip's font at that text height.
  float FontEmPixels(int32_t pixelHeight) const;

  // Colours (COLORREF).
  uint32_t PlainTabColour() const;
  uint32_t ArrowZoneColour() const;
  uint32_t ArrowGlyphColour() const;
  uint32_t CurrentTabBottomColour() const;
  uint32_t StripBackground() const;
  uint32_t OutlineColour() const;
  uint32_t TabTopColour(const LTabItem* tab) const;
  uint32_t GetTabBottomColour(const LTabItem* tab) const;
  uint32_t LabelColour(const LTabItem* tab) const;
  uint32_t CloseCrossColour(const LTabItem* tab) const;

  // Drawing.
  void Draw(LDrawContext& context) override;
  void DrawTab(LDrawContext& context, const LTabItem* tab);
  void DrawCurrentTab(LDrawContext& context);
  void FillTabBackground(LDrawContext& context, const LTabItem* tab);
  void BuildTabOutline(LGraphicsPath& path, const LTabItem* tab, bool inset) const;
  void BuildBaselineOutline(LGraphicsPath& path) const;
  void BuildLeftArrowZone(LGraphicsPath& path, bool closed) const;
  void BuildRightArrowZone(LGraphicsPath& path, bool closed) const;
  void DrawLabel(LDrawContext& context, const LTabItem* tab);
  void DrawBadge(LDrawContext& context, const LTabItem* tab);
  void DrawCloseButton(LDrawContext& context, const LTabItem* tab);
  void DrawScrollArrows(LDrawContext& context);

  // Input.
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;
  void OnMButtonUp(int32_t x, int32_t y) override;
  void OnMButtonDown(int32_t x, int32_t y) override;
  void OnLButtonDblClk(int32_t x, int32_t y) override;
  bool OnKillFocus() override;
  void OnSize() override;
  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;

  // The tip text shown now (what the strip's tool carries).
  std::u16string tipText;

  LWindow* tooltipOwner = nullptr;
  int32_t controlId = 0;
  PlatformWindow tooltip = 0;
  LTabItem* items = nullptr;
  LTabItem* current = nullptr;
  LTabItem* hot = nullptr;
  LTabItem* pressed = nullptr;
  LTabItem* closeRequest = nullptr;
  LTabItem* contextItem = nullptr;
  bool currentVisible = true;
  bool showCloseButtons = false;
  LTabItem* closeHot = nullptr;
  LTabItem* closePressed = nullptr;
  std::u16string closeTip = u"Close this tab";
  bool middleClickCloses = false;
  bool leftArrowHot = false, rightArrowHot = false;
  bool leftArrowPressed = false, rightArrowPressed = false;
  bool leftScrolling = false, rightScrolling = false;
  int32_t scroll = 0;
  float labelScale = 0;
  bool valueCheck = false;
  int32_t glideStart = 0, glideTarget = 0;
  uint64_t glideFrames = 0, glideFrame = 0;
  bool repeatRunning = false, glideRunning = false;
  bool fixedWidthOn = false;
  int32_t fixedWidth = 0;
  uint16_t selectBeforeCommand = 0, selectAfterCommand = 0, closeCommand = 0, contextCommand = 0;
  uint32_t closeShortcut = 0;
  bool xpLook = false;
  uint64_t expectedValue = 0;
  // Measures made since construction (the cache's misses).
  int64_t measureCount = 0;

 private:
  bool Dark() const;
  bool Enabled() const;
  void Notify(uint16_t command);
  void SetTip(const std::u16string& text);
  void StartTimer(uint64_t kind);
  void StopTimer(uint64_t kind);
  bool Contains(const LTabItem* item) const;
  void Repaint();
  std::unordered_map<std::u16string, int32_t> widthCache_;
};
