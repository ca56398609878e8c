// The main window's tabbed toolbar: a row of tabs along the top of the
// main window and, below it, the items of the current tab. Each item
// stands for one of the main window's commands; the toolbar adds a
// user-chosen "Favorites" tab kept in the settings ("TabbedToolBar",
// "Items"). The model and its persistence are TabbedToolbar.cpp and
// ToolbarFavorites.cpp, the tab row ToolbarPainting.cpp, the item row
// ToolbarItemRow.cpp, mouse and keys ToolbarInteraction.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "ui/control/Control.h"
#include "ui/toolbar/ToolbarPictures.h"
#include "ui/toolbar/ToolbarRecords.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/KeyTable.h"

class LTabbedToolbarHost;
class LWindow;

// Ids of the fixed controls at the right end of the tab row.
inline constexpr int32_t kToolbarNoControl = 0;
inline constexpr int32_t kToolbarHelpButton = 1;
inline constexpr int32_t kToolbarHelpMenuButton = 2;
inline constexpr int32_t kToolbarBetaBadge = 7;
inline constexpr int32_t kToolbarTabOverflow = 8;
inline constexpr int32_t kToolbarExpandCollapse = 9;

// Reading "Items" stops at this many characters and entries.
inline constexpr size_t kFavoritesTextMax = 32768;  // 64 KiB of UTF-16
inline constexpr int32_t kFavoritesEntriesMax = 512;

struct LToolbarMetrics {
  int32_t labelBand = 0;
  int32_t tabRowHeight = 25;
  int32_t itemRowHeight = 50;
  int32_t tabTop = 2;
  int32_t tabHeight = 23;
  int32_t minTabWidth = 55;
  int32_t tabGap = 0;
};

// The balloon the owner shows over an item, with the item's rectangle.
struct LToolbarBalloonRecord {
  LBalloonTip balloon;
  LRect itemRect;
  std::u16string text;
  std::u16string title;
  LPoint stem;  // screen coordinates
};

class LTabbedToolbar : public LControl {
 public:
  LTabbedToolbar();
  ~LTabbedToolbar() override;

  // Model (operations the main window calls).
  void Create(LWindow* ownerWindow, LTabbedToolbarHost* toolbarHost, const LToolbarTabDef* tabDefs);
  void BuildTabs(const LToolbarTabDef* tabDefs);
  int32_t AddTab(const char16_t* name);
  void ApplyShortcuts(const LKeyTableEntry* keys, int32_t count);
  void AddFavoriteDefault(const LToolbarItemDef& def);
  void LoadFavorites();
  void AddToFavorites(int32_t command);
  std::vector<LToolbarItem> CollectCustomizableItems() const;
  void RunCustomizeDialog();
  // Writes the ticked offered items to "Items" and rebuilds the tab.
  void StoreCustomizedFavorites(const std::vector<LToolbarItem>& available, const std::vector<uint8_t>& chosen);
  void SetItemFlag(int32_t command, bool hidden);
  void SetItemHiddenFrom(int32_t tabIndex, int32_t command, bool hidden);
  void SetItemEnabled(int32_t command, bool enabled);
  bool IsItemHidden(int32_t command) const;
  bool IsItemEnabled(int32_t command) const;
  void SetItemLabel(int32_t command, const char16_t* text);
  void SetToggleState(bool checked);
  // The items' texts for the feature search: {command, label, tooltip,
  // "Toolbar - <tab>"} of every shown item.
  struct LSearchEntry {
    int32_t command;
    std::u16string label, tooltip, category;
  };
  void AppendToolbarCommands(std::vector<LSearchEntry>* catalogue) const;

  // Geometry and painting.
  void UpdateMetrics();
  int32_t GetHeight() const;
  int32_t GetItemRowHeight() const;
  bool IsCollapsed() const { return compactForm && collapsed; }
  int32_t MeasureTab(int32_t index) const;
  int32_t MeasureTabs() const;
  // Shrinks and drops tabs until they fit in `limit` pixels.
  void FitTabs(int32_t limit);
  void InvalidateTab(int32_t index);
  void InvalidateItem(const LToolbarItem& item);
  void InvalidateLinkIcons() {}
  // The item row of the current tab (layout, then the items).
  void LayoutItems(LDrawContext& context, int32_t tabIndex);
  void PlaceItem(LToolbarItem& item, bool leftToRight, int32_t top, int32_t rowHeight, int32_t* runningX);
  void DrawItem(LDrawContext& context, LToolbarItem& item);

  // Interaction.
  void SelectTab(int32_t index);
  int32_t TabFromPoint(int32_t x, int32_t y) const;
  bool IsPointInTab(int32_t index, int32_t x, int32_t y, int32_t margin) const;
  int32_t HitTestControl(int32_t x, int32_t y) const;
  bool ToggleCollapsed();
  bool HandleKey(uint32_t message, uint32_t key);
  void ShowItemBalloon(int32_t command, const char16_t* text, const char16_t* title);
  void ShowOverflowMenu();
  void ShowHiddenTabsMenu(int32_t x, int32_t y);
  void ShowFullMenu();
  void HideMenuBar();
  // The entries the overflow and hidden-tabs menus would show: {id, text,
  // checked}.
  struct LMenuEntry {
    int32_t id;  // 0 a separator
    std::u16string text;
    bool checked;
  };
  std::vector<LMenuEntry> OverflowMenuEntries() const;
  std::vector<LMenuEntry> HiddenTabsMenuEntries() const;

  // Control operations.
  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void Paint(LDrawContext& context) override { PaintBufferedGdi(context); }
  void Draw(LDrawContext& context) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnRButtonDown(int32_t x, int32_t y) override { (void)x, (void)y; }
  void OnLButtonDblClk(int32_t x, int32_t y) override { OnLButtonDown(x, y); }
  void OnSize() override { Redraw(); }
  void OnCommand(uint16_t id, uint32_t code) override;

  // Dialog units of the owner in pixels (fixed pixels without one).
  int32_t H(int32_t units) const;
  int32_t V(int32_t units) const;
  int32_t C(float chars) const { return CharsToPixelsX(chars); }
  // Whether the classic look (gradients) is drawn instead of the flat one.
  bool Classic() const;

  LToolbarTab* CurrentTab();
  const LToolbarTab* CurrentTab() const;
  int32_t TabCount() const { return static_cast<int32_t>(tabs.size()); }

  std::vector<LToolbarTab> tabs;  // the Menu tab first
  int32_t currentTab = 1;
  int32_t favoritesTab = 0;
  int32_t hoverTab = -1;
  int32_t pressedTab = -1;
  std::vector<LToolbarItem> favoriteDefaults;
  LTabbedToolbarHost* host = nullptr;
  const LKeyTableEntry* keys = nullptr;
  int32_t keyCount = 0;
  LToolbarMetrics metrics;
  // Help and expand/collapse pictures at 10 v square.
  LToolbarPictures pictures;
  bool collapsed = false;
  bool compactForm = false;
  int32_t softTab = -1;
  bool betaBadge = false;
  // Set by tests and the bench to force a look; -1 follows the system.
  int32_t lookOverride = -1;

  // Layout results of the last paint.
  int32_t tabAreaRight = 0;
  bool tabOverflowShown = false;
  LRect tabOverflowRect{}, helpRect{}, helpMenuRect{}, expandRect{}, badgeRect{};
  bool expandTextFits = false;
  bool badgeShown = false;
  LPoint helpMenuAnchor{}, overflowAnchor{};

  // Interaction state.
  int32_t hotControl = 0, pressedControl = 0, tooltipControl = 0;
  bool pressedInside = false;
  LToolbarItem* capturedItem = nullptr;
  bool lostCapture = false;
  bool altAlone = true;
  std::u16string tooltipText;
  // The control's own tooltip window and the text it was last given.
  PlatformWindow tipWindow = 0;
  std::u16string tipWindowText;
  LToolbarBalloonRecord balloon;
  // Every rectangle invalidated since the counter was reset (for the
  // tests and the bench: a hover must touch two tabs only).
  int32_t invalidations = 0;

  PlatformGdiObject font = 0;
  PlatformGdiObject tabFont = 0;
  // Widths of the fixed words, kept between paints (-1: not yet).
  int32_t menuWordWidth = -1;
  int32_t betaWordWidth = -1;
  // Forgets every kept text measure (a new font).
  void ForgetTextMeasures();

 private:
  void Invalidate(const LRect& r);
  void DrawTabRow(LDrawContext& context);
  void DrawFixedControls(LDrawContext& context);
  int32_t NameWidth(const std::u16string& name) const;
  int32_t TabNameWidth(int32_t index) const;
  int32_t MenuWordWidth() const;
  void PressDropDownItem(int32_t x, int32_t y);
  void PressPlainItem(int32_t x, int32_t y);
  void ReleaseItems(int32_t x, int32_t y);
  void ChooseTooltip(int32_t x, int32_t y);
  void MoveMouse(int32_t x, int32_t y);
  void SendToOwner(int32_t command) const;
  void PostToOwner(int32_t command) const;
  bool InItemBand(int32_t y) const;
  // Gives the tooltip window tooltipText when it changed.
  void SyncTooltip();
};

// Tick counts of the last closing of a drop-down and of the overflow menu;
// a press within 2 ms of them is the click that closed the menu.
uint32_t& LastDropDownTick();
uint32_t& LastOverflowMenuTick();
// The clock the toolbar reads them against (tests replace it).
using LToolbarTickSource = uint32_t (*)();
void SetToolbarTickSourceForTesting(LToolbarTickSource source);
uint32_t ToolbarTick();
