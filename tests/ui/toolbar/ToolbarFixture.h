// A tabbed toolbar built from small tables in a fresh settings store, with
// or without an owner dialog, and an off-screen canvas to paint it on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/Settings.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/draw/DrawContext.h"
#include "ui/toolbar/TabbedToolbar.h"
#include "ui/toolbar/TabbedToolbarHost.h"
#include "ui/window/WindowBase.h"

namespace toolbar_test {

// Tests address these rows by command and by index: 2004 must stay at index 2, where the shortcut
// test looks for it. Adding or moving a row also changes the command lists the tests expect.
inline const LToolbarItemDef kFirst[] = {
    {2380, 0, u"Snap", u"Snap clips", 0},
    {0, 0, u"", u"", kItemDefSeparator},
    {2004, 0, u"Split", u"Split clip", 0},
    {2005, 0, u"Menu", u"A drop-down", kItemDefDropDown},
    {2006, 0, u"Both", u"A split button", kItemDefSplit},
    {2007, 0, u"Toggle", u"A toggle", kItemDefToggle},
};
// 3001 starts out visible in spite of its label; tests hide it with SetItemFlag. The two radios
// stand side by side so that checking one can clear the other.
inline const LToolbarItemDef kSecond[] = {
    {3001, 0, u"Hidden", u"Hidden one", 0},
    {3002, 0, u"Radio A", u"First", kItemDefToggle | kItemDefRadio},
    {3003, 0, u"Radio B", u"Second", kItemDefToggle | kItemDefRadio},
};
// The null row ends the table, as BuildTabs gets no count. BuildTabs puts a Menu tab in front, so
// Home becomes tabs[1] and Edit tabs[2].
inline const LToolbarTabDef kTabs[] = {
    {3, u"Home", kFirst, static_cast<int32_t>(std::size(kFirst))},
    {4, u"Edit", kSecond, static_cast<int32_t>(std::size(kSecond))},
    {0, nullptr, nullptr, 0},
};
// In neither tab above, so its presence in a command list shows that AddFavoriteDefault put it
// there.
inline const LToolbarItemDef kDefault{1002, 0, u"Save", u"Save Project File", 0};

// Handles what is queued and returns without waiting for more.
inline void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// The owner: records the commands it gets.
class LOwner : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t) override { commands.push_back(id); }
  void OnHelp() override { ++helps; }
  std::vector<int32_t> commands;
  int helps = 0;
};

// A white 32-bit surface under a DC with a context on it.
class LCanvas {
 public:
  // The DC draws straight into pixels_, so that vector must never be resized while the DC exists.
  // A row is w * 4 bytes, with no padding.
  LCanvas(int32_t w, int32_t h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h, 0xFFFFFFFFu) {
    dc_ = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels_.data()), w, h, int64_t{w} * 4);
    context.Attach(dc_, {0, 0, w, h});
  }
  ~LCanvas() { PlatformDeleteDc(dc_); }
  // Drops the top byte, so untouched white reads 0xFFFFFF. x and y must lie on the canvas.
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * w_ + x] & 0xFFFFFF; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  LDrawContext context;

 private:
  int32_t w_, h_;
  std::vector<uint32_t> pixels_;
  PlatformDc dc_ = 0;
};

// The toolbar without a window: fixed pixels for dialog units.
class LBareToolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSettingsStore();  // other tests may have taken it away
    bar.BuildTabs(kTabs);
    bar.UpdateMetrics();
    bar.lookOverride = 0;
  }
  // LoadFavorites reads the Items setting, so a test that needs certain entries writes them before
  // calling this.
  int32_t AddFavorites() {
    const int32_t index = bar.AddTab(u"Favorites");
    bar.favoritesTab = index;
    bar.LoadFavorites();
    return index;
  }
  // A failed read gives "<missing>", which can't be mistaken for an empty list.
  static std::string Items() {
    LStringW value;
    if (!ReadSettingStringAlloc(u"TabbedToolBar", u"Items", u"", &value)) return "<missing>";
    return U8(value.c_str());
  }
  // Separators become -1 and split points -2. The Edit tab reads 3001, 3002, 3003, kSuiteCommand,
  // -2, 0, where the last 0 is the overflow button.
  std::vector<int32_t> Commands(int32_t tab) const {
    std::vector<int32_t> out;
    for (const LToolbarItem& item : bar.tabs[static_cast<size_t>(tab)].items)
      out.push_back(item.IsSeparatorLike() ? (item.style & kItemSplitPoint ? -2 : -1) : item.command);
    return out;
  }
  // The canvas is thrown away, but the layout results (laidOut, x, width) stay on the bar for the
  // test to read.
  void Paint(int32_t w) {
    bar.width = w;
    bar.height = bar.GetHeight();
    LCanvas canvas(w, bar.height);
    bar.Draw(canvas.context);
  }
  // Declared before the bar, so the store is there before the bar is built and until after it is
  // destroyed.
  ScopedKeyStore keys;
  LTabbedToolbar bar;
};

// The toolbar in an owner dialog of its own.
class LOwnedToolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSettingsStore();
    dialog_test::EnsureTestControls();
    LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 500, 120, u"Owner", 0, nullptr, 0};
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&owner));
    // A failure here ends SetUp before the host is used, but TearDown still runs, hence its check
    // of dialog.
    ASSERT_NE(dialog, 0u);
    host.toolbar = &bar;
    host.Create(&owner, kTabs);
    host.AddFavoritesTab();
    bar.lookOverride = 0;
    PlatformSetWindowPos(bar.hwnd, 0, 0, 0, 700, bar.GetHeight(), SWP_NOZORDER);
    Pump();
    // Drops commands sent during the set-up, so each test starts from an empty list.
    owner.commands.clear();
  }
  void TearDown() override {
    // The window goes while owner, host and bar still exist, since members are destroyed after
    // TearDown.
    if (dialog) PlatformDestroyWindow(dialog);
    Pump();
  }
  // Paints off-screen so the layout results exist.
  void Lay() {
    LCanvas canvas(bar.width, bar.height);
    bar.Draw(canvas.context);
  }
  // Searches the current tab only. The pointer leads into that tab's items, so it holds until that
  // list is rebuilt.
  LToolbarItem* Item(int32_t command) {
    for (LToolbarItem& item : bar.CurrentTab()->items)
      if (item.command == command) return &item;
    return nullptr;
  }
  // The item must be laid out, as the point comes from its position: x 100 and width 60 give 126.
  void Click(const LToolbarItem& item) {
    bar.OnLButtonDown(item.x + item.width / 2 - 4, item.y + 10);
    bar.OnLButtonUp(item.x + item.width / 2 - 4, item.y + 10);
    Pump();
  }
  ScopedKeyStore keys;
  LOwner owner;
  PlatformWindow dialog = 0;
  LTabbedToolbarHost host;
  LTabbedToolbar bar;
};

}  // namespace toolbar_test
