/*
 * Checks where windows end up when their placement is saved, restored, centred or clamped, using
 * two simulated monitors and a settings map in place of the real ones. Each test creates windows
 * through the fixture, calls one of the placement functions and reads the rectangle back. Monitors
 * and settings functions are global: SetUp installs them before a window exists, and TearDown
 * removes them after the windows are gone.
 */
#include "ui/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/system/SettingsAccess.h"
#include "platform/OffscreenDisplay.h"
#include "platform/testing/WindowRecorder.h"
#include "ui/window/WindowBase.h"

namespace {

// The settings store as a map of "section/name" to text.
std::map<std::u16string, std::u16string>& Store() {
  static std::map<std::u16string, std::u16string> store;
  return store;
}
std::u16string Key(const char16_t* section, const char16_t* name) { return std::u16string(section) + u"/" + name; }

// Numbers are kept as text, as WriteInt writes them. Text that does not begin with a number would
// make std::stoi throw, so tests may store only digits here.
int32_t ReadInt(const char16_t* section, const char16_t* name, int32_t fallback) {
  auto it = Store().find(Key(section, name));
  if (it == Store().end()) return fallback;
  std::string narrow(it->second.begin(), it->second.end());
  return std::stoi(narrow);
}
bool ReadBool(const char16_t* section, const char16_t* name, bool fallback) {
  auto it = Store().find(Key(section, name));
  // Only the exact text "1" counts as true; a missing entry gives the fallback.
  return it == Store().end() ? fallback : it->second == u"1";
}
// Copies at most 259 characters and then the terminator, so out needs room for 260. The result
// tells whether the entry exists; out is filled with the fallback even when it is false.
bool ReadString(const char16_t* section, const char16_t* name, const char16_t* fallback, char16_t* out) {
  auto it = Store().find(Key(section, name));
  std::u16string text = it == Store().end() ? std::u16string(fallback) : it->second;
  text.copy(out, 259);
  out[std::min<size_t>(text.size(), 259)] = 0;
  return it != Store().end();
}
int32_t WriteString(const char16_t* section, const char16_t* name, const char16_t* text) {
  Store()[Key(section, name)] = text;
  return 0;
}
int32_t WriteInt(const char16_t* section, const char16_t* name, int32_t value) {
  std::string n = std::to_string(value);
  Store()[Key(section, name)] = std::u16string(n.begin(), n.end());
  return 0;
}
const LSettingsFunctions kStore{&ReadString, &ReadInt, &ReadBool, &WriteString, &WriteInt};

void Put(const char16_t* name, const char16_t* text) { Store()[Key(u"Win", name)] = text; }

class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    Store().clear();
    SetSettingsFunctions(&kStore);
    // Two monitors side by side: the primary 1920 x 1080 (work area 40
    // pixels shorter), a second 1280 x 1024 to its right.
    const LMonitorInfo monitors[] = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                                     {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false}};
    PlatformSetOffscreenMonitors(monitors, 2);
  }
  void TearDown() override {
    // Windows are destroyed in the order they were made, parents first. An owned window may
    // already have gone with its parent, hence the check.
    for (PlatformWindow w : made)
      if (PlatformIsWindow(w)) PlatformDestroyWindow(w);
    LWindowRecorder::Pump();
    PlatformSetOffscreenMonitors(nullptr, 0);
    SetSettingsFunctions(nullptr);
  }
  PlatformWindow Make(int32_t x, int32_t y, int32_t w, int32_t h, PlatformWindow owner = 0) {
    PlatformWindow window = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h, owner);
    made.push_back(window);
    return window;
  }
  static LRect Rect(PlatformWindow w) {
    LRect r{};
    PlatformGetWindowRect(w, &r);
    return r;
  }
  // The rectangle the window has when neither maximised nor minimised. A maximised window reports
  // its enlarged rectangle through Rect, so the restore cases compare this one.
  static LRect Normal(PlatformWindow w) {
    LPlatformPlacement p;
    PlatformGetWindowPlacement(w, &p);
    return p.normal;
  }
  LWindowRecorder recorder;
  std::vector<PlatformWindow> made;
};

TEST_F(Placement, RestoreTakesStoredValuesAsTheyAreAndDefaultsInsideTheWorkArea) {
  struct LCase {
    const char* what;
    std::map<std::u16string, std::u16string> stored;
    int32_t dw, dh;
    LRect normal;
    bool maximized;
  };
  // Centring uses the primary work area of 1920 x 1040, not the full monitor. The default 800 x
  // 600 goes to (1920 - 800) / 2 = 560 and (1040 - 600) / 2 = 220; a stored 640 x 480 without a
  // usable position goes to 640 and 280.
  const LCase cases[] = {
      {"nothing stored: the default centred", {}, 800, 600, {560, 220, 1360, 820}, false},
      {"a default larger than the work area fills it", {}, 3000, 2000, {0, 0, 1920, 1040}, false},
      {"a stored width of 5000 is kept",
       {{u"X", u"0"}, {u"Y", u"10"}, {u"Width", u"5000"}, {u"Height", u"700"}}, 800, 600, {0, 10, 5000, 710}, false},
      {"stored on the second monitor stays there",
       {{u"X", u"2000"}, {u"Y", u"100"}, {u"Width", u"640"}, {u"Height", u"480"}, {u"Maximized", u"0"}}, 800, 600,
       {2000, 100, 2640, 580}, false},
      {"Maximized 1 shows maximised", {{u"Maximized", u"1"}, {u"Width", u"640"}, {u"Height", u"480"}}, 800, 600,
       {640, 280, 1280, 760}, true},
      // The monitor it was on is gone: centred on the primary at its size.
      {"off every monitor comes back centred",
       {{u"X", u"5000"}, {u"Y", u"3000"}, {u"Width", u"640"}, {u"Height", u"480"}}, 800, 600,
       {640, 280, 1280, 760}, false},
  };
  for (const LCase& c : cases) {
    Store().clear();
    for (const auto& [name, text] : c.stored) Put(name.c_str(), text.c_str());
    // Starts at a place and size that no case expects, so a restore that did nothing would fail.
    PlatformWindow w = Make(5, 5, 100, 100);
    RestorePlacement(w, u"Win", c.dw, c.dh);
    const LRect n = Normal(w);
    EXPECT_EQ(n.left, c.normal.left) << c.what;
    EXPECT_EQ(n.top, c.normal.top) << c.what;
    EXPECT_EQ(n.right, c.normal.right) << c.what;
    EXPECT_EQ(n.bottom, c.normal.bottom) << c.what;
    EXPECT_EQ(PlatformIsZoomed(w), c.maximized) << c.what;
  }
}

TEST_F(Placement, SaveThenRestoreGivesTheSameRectangle) {
  PlatformWindow w = Make(123, 77, 640, 360);
  LWindowBase saver;
  // The saver only borrows the handle for the call and gives it up straight afterwards; the
  // fixture remains the one that destroys the window.
  saver.hwnd = w;
  saver.SavePlacement(u"Win");
  saver.hwnd = 0;
  // Moves the window away first, so the old rectangle can only come from the settings. The 800 x
  // 600 defaults must lose against the stored size.
  PlatformMoveWindow(w, 0, 0, 200, 200, false);
  RestorePlacement(w, u"Win", 800, 600);
  EXPECT_EQ(Rect(w).left, 123);
  EXPECT_EQ(Rect(w).top, 77);
  EXPECT_EQ(Rect(w).Width(), 640);
  EXPECT_EQ(Rect(w).Height(), 360);
  EXPECT_EQ(Store()[Key(u"Win", u"Maximized")], u"0");
}

TEST_F(Placement, AWindowWhoseParentIsOnAnotherMonitorIsCentredThereAtTheDefaultSize) {
  PlatformWindow parent = Make(2000, 50, 800, 600);
  // This position is on the primary monitor while the parent is on the second, so it must be
  // ignored.
  Put(u"X", u"100");
  Put(u"Y", u"100");
  PlatformWindow w = Make(5, 5, 100, 100, parent);
  RestorePlacement(w, u"Win", 400, 300);
  // The second monitor's work area is 1920..3200 x 0..1024.
  EXPECT_EQ(Normal(w).left, 1920 + (1280 - 400) / 2);
  // That is 362 from the top; the left edge is 1920 + 440 = 2360.
  EXPECT_EQ(Normal(w).top, (1024 - 300) / 2);
  EXPECT_EQ(Normal(w).Width(), 400);
}

TEST_F(Placement, CentringOnParentAndScreen) {
  PlatformWindow parent = Make(100, 100, 800, 600);
  PlatformWindow dialog = Make(0, 0, 200, 100, parent);
  CenterOnParent(dialog);
  // The parent's centre is (500, 400); taking off half of 200 x 100 gives (400, 350).
  EXPECT_EQ(Rect(dialog).left, 400);
  EXPECT_EQ(Rect(dialog).top, 350);
  // Wider than the parent's work area: it starts at the area's left edge.
  PlatformMoveWindow(dialog, 0, 0, 2500, 100, false);
  CenterOnParent(dialog);
  EXPECT_EQ(Rect(dialog).left, 0);
  // A minimised parent: centred on the screen instead.
  PlatformMoveWindow(dialog, 0, 0, 200, 100, false);
  PlatformShowWindow(parent, SW_MINIMIZE);
  CenterOnParent(dialog);
  // The whole screen counts here: its middle is 540 high, where the work area would give 520.
  EXPECT_EQ(Rect(dialog).left, 960 - 100);
  EXPECT_EQ(Rect(dialog).top, 540 - 50);
  // Larger than the screen: (10, 10), then clamped to the screen's size.
  PlatformMoveWindow(dialog, 0, 0, 2500, 1500, false);
  CenterOnScreen(dialog);
  EXPECT_EQ(Rect(dialog).left, 0);
  EXPECT_EQ(Rect(dialog).top, 0);
  EXPECT_EQ(Rect(dialog).Width(), 1920);
  EXPECT_EQ(Rect(dialog).Height(), 1080);
}

TEST_F(Placement, ClampingAndClientSizes) {
  PlatformWindow w = Make(10, 10, 300, 200);
  // The right edge would be at 1800 + 300 = 2100, so the window shifts left to 1920 - 300 = 1620;
  // the negative top becomes 0. With false as the last argument the position is taken as given.
  MoveWindowClamped(w, 1800, -40, 300, 200, true);
  EXPECT_EQ(Rect(w).left, 1620);
  EXPECT_EQ(Rect(w).top, 0);
  MoveWindowClamped(w, 1800, -40, 300, 200, false);
  EXPECT_EQ(Rect(w).left, 1800);
  LRect client{};
  // The frame is added on top, so the client area is exactly 400 x 250 and the window larger. From
  // 1800 it reaches past the screen's right edge, yet it is not moved.
  SetClientSize(w, 400, 250);
  PlatformGetClientRect(w, &client);
  EXPECT_EQ(client.Width(), 400);
  EXPECT_EQ(client.Height(), 250);
  EXPECT_EQ(Rect(w).left, 1800) << "unclamped";
  // From 1700 the client width alone would reach 2100, so the window is pushed left until its
  // outer right edge meets 1920.
  SetClientRectPos(w, 1700, 100, 400, 250);
  EXPECT_EQ(Rect(w).right, 1920) << "clamped";
  SetClientSizeNoRedraw(w, 100, 50);
  PlatformGetClientRect(w, &client);
  EXPECT_EQ(client.Width(), 100);
}

}  // namespace
