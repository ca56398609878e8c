/*
 * Tests the tab strip: its measures, scrolling, mouse handling, tips, resizing, drawing and label
 * widths. The fixture puts a strip of fixed pixel size into a dialog and runs on virtual time, so
 * repeats and glides advance only when a test calls Tick. Tabs form a linked list from
 * strip.items, and the tests read their rectangles and the strip's state directly after each mouse
 * call. Notifications arrive as command ids in owner.commands, while fields such as closeRequest
 * and contextItem tell which tab is meant. The drawing tests render into a memory image and look
 * at single pixels.
 */
#include "ui/control/TabStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "ToolbarFixture.h"
#include "platform/gdi/Fonts.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "platform/OffscreenDisplay.h"
#include "platform/SystemMetrics.h"
#include "ui/control/LpcWindowClass.h"

namespace {

using namespace toolbar_test;

TEST(TabStripMetrics, FollowTheStripHeight) {
  struct Case {
    int32_t height, tabHeight, margin, glyphBox, close, gap, otherTop, currentTop, baseline;
  } cases[] = {{20, 16, 2, 12, 8, 2, 3, 1, 18}, {5, 4, 1, 2, 1, 1, 1, 1, 4}, {40, 31, 4, 23, 16, 5, 6, 2, 36}};
  for (const Case& c : cases) {
    LTabStrip strip;
    strip.height = c.height;
    EXPECT_EQ(strip.TabHeight(), c.tabHeight) << c.height;
    EXPECT_EQ(strip.Margin(), c.margin) << c.height;
    EXPECT_EQ(strip.GlyphBox(), c.glyphBox) << c.height;
    EXPECT_EQ(strip.CloseGlyphSize(), c.close) << c.height;
    EXPECT_EQ(strip.CloseGap(), c.gap) << c.height;
    EXPECT_EQ(strip.OtherTabTop(), c.otherTop) << c.height;
    EXPECT_EQ(strip.CurrentTabTop(), c.currentTop) << c.height;
    EXPECT_EQ(strip.Baseline(), c.baseline) << c.height;
  }
  LTabItem item(std::u16string(300, u'x').c_str(), 7);
  // A label of 300 characters is cut to 259 when the item is made.
  EXPECT_EQ(item.label.size(), 259u);
  EXPECT_TRUE(item.closable);
}

constexpr int32_t kStripId = 4200;
// The strip's window and the image it is drawn into share this size, so a strip coordinate is also
// a pixel in the image.
constexpr int32_t kW = 300, kH = 20;

// A strip in an owner dialog, 300 x 20 pixels, on virtual time.
class TabStripFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Virtual time starts before the strip exists, so each timer it sets runs on it.
    PlatformStartVirtualTime();
    dialog_test::EnsureTestControls();
    RegisterLpcWindowClass();
    static const LDialogTableItem items[] = {{kLpcClassName, kStripId, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 200, 14}};
    LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 260, 40, u"Strip", 0, items, 1};
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&owner));
    ASSERT_NE(dialog, 0u);
    strip.Attach(&owner, kStripId);
    ASSERT_NE(strip.hwnd, 0u);
    // The template's size is in dialog units and depends on the font, so the strip is moved to an
    // exact pixel size. The check after it shows that the strip followed its window.
    PlatformMoveWindow(strip.hwnd, 0, 0, kW, kH, false);
    ASSERT_EQ(strip.width, kW);
    // Four different ids, so the list of commands alone tells which event happened and in what
    // order.
    strip.SetSelectBeforeCommand(2563);
    strip.SetSelectAfterCommand(2564);
    strip.SetCloseCommand(3000);
    strip.SetContextCommand(2565);
  }
  // The tabs go while the strip still has its window, and real time returns after the last
  // messages have been pumped.
  void TearDown() override {
    strip.RemoveAllItems();
    PlatformDestroyWindow(dialog);
    Pump();
    PlatformStopVirtualTime();
  }
  // The labels run from Sequence A upwards and each value equals the tab's index, which
  // SelectItemByValue relies on further down.
  void AddMany(int count) {
    for (int i = 0; i < count; ++i) strip.AddItem((u"Sequence " + std::u16string(1, u'A' + i)).c_str(), i);
  }
  // Pumps after each single interval, so every timer step is handled before the next falls due;
  // one long jump could merge several.
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) {
      PlatformAdvanceVirtualTime(LTabStrip::kTimerMs);
      Pump();
    }
  }
  LOwner owner;
  PlatformWindow dialog = 0;
  LTabStrip strip;
};

TEST_F(TabStripFixture, FittingTabsShowNoZonesAndTheLastOfManyEndsAtTheInnerEdge) {
  strip.AddItem(u"One", 1);
  strip.AddItem(u"Two", 2);
  EXPECT_EQ(strip.items->tab.left, kH / 2) << "the first tab starts at half the height";
  EXPECT_GT(strip.items->width, 2 * strip.Gap()) << "labels are measured";
  EXPECT_FALSE(strip.LeftZoneExists());
  EXPECT_FALSE(strip.CanScrollRight());
  strip.RemoveAllItems();
  AddMany(12);
  // The rest of the test needs an overfull strip; if a font made twelve tabs fit, it stops here.
  ASSERT_GT(strip.Total(), strip.AvailableWidth());
  EXPECT_TRUE(strip.CanScrollRight());
  LTabItem* last = strip.ItemAt(11);
  strip.SetCurrentItem(last);
  // The inner edge lies half the height in from the end: 300 - 10 = 290.
  EXPECT_EQ(last->tab.right, kW - kH / 2);
  EXPECT_TRUE(strip.LeftZoneExists());
  EXPECT_FALSE(strip.CanScrollRight());
  // Wrapping round also scrolls: the first tab is brought back into view with a scroll of 0.
  EXPECT_EQ(strip.SelectNext(), strip.items) << "after the last comes the first";
  EXPECT_EQ(strip.scroll, 0);
  EXPECT_EQ(strip.SelectPrevious(), last) << "before the first comes the last";
  EXPECT_EQ(strip.GetCurrentIndex(), 11);
  strip.SelectItemByValue(3);
  EXPECT_EQ(strip.GetCurrentIndex(), 3);
}

TEST_F(TabStripFixture, ClicksNotifyOnlyForANewTabAndTheCloseButtonOnRelease) {
  strip.ShowCloseButtons();
  LTabItem* one = strip.AddItem(u"One", 1);
  LTabItem* two = strip.AddItem(u"Two", 2);
  // The current tab is set in code and the list is still empty after the clicks below, so choosing
  // a tab this way notifies nobody either.
  strip.SetCurrentItem(one);
  strip.OnLButtonDown(one->labelRect.left + 1, 8);
  strip.OnLButtonUp(one->labelRect.left + 1, 8);
  EXPECT_TRUE(owner.commands.empty()) << "a click on the current tab sends nothing";
  strip.OnLButtonDown(two->labelRect.left + 1, 8);
  // Both commands come on the press, before any release; one goes out before the change and the
  // other after it.
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{2563, 2564}));
  EXPECT_EQ(strip.current, two);
  EXPECT_EQ(strip.pressed, two);
  strip.OnLButtonUp(two->labelRect.left + 1, 8);
  owner.commands.clear();
  // The middle of the first tab's close button, kept for the two presses below.
  const int32_t cx = (one->closeRect.left + one->closeRect.right) / 2, cy = (one->closeRect.top + one->closeRect.bottom) / 2;
  strip.OnLButtonDown(cx, cy);
  EXPECT_EQ(strip.closePressed, one);
  // Releasing over the other tab cancels the close and does not switch to that tab either.
  strip.OnLButtonUp(two->labelRect.left, 8);
  EXPECT_TRUE(owner.commands.empty()) << "released elsewhere: no close";
  EXPECT_EQ(strip.closePressed, nullptr);
  strip.OnLButtonDown(cx, cy);
  strip.OnLButtonUp(cx, cy);
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{3000}));
  // The command does not say which tab is meant, so its receiver has to read closeRequest.
  EXPECT_EQ(strip.closeRequest, one);
  owner.commands.clear();
  strip.OnRButtonUp(two->labelRect.left + 1, 8);
  // A right click reports its tab through contextItem and sends no selection command, even though
  // this tab is not the current one.
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{2565}));
  EXPECT_EQ(strip.contextItem, two);
}

TEST_F(TabStripFixture, CloseTipCarriesTheShortcutOnlyOnTheCurrentTab) {
  strip.ShowCloseButtons();
  strip.closeShortcut = kKeyFlagCtrl | 'W';
  LTabItem* one = strip.AddItem(u"One", 1);
  LTabItem* two = strip.AddItem(u"Two", 2);
  // This tab has a tip of its own, yet over its close button the close tip is expected; its own
  // shows over the label.
  strip.SetItemTip(two, u"The second");
  strip.SetCurrentItem(one);
  auto centre = [](const LTabRect& r) { return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  auto [x1, y1] = centre(one->closeRect);
  strip.OnMouseMove(x1, y1);
  EXPECT_EQ(strip.tipText, u"Close this tab (Ctrl+W)");
  // The button of a tab in the background leaves out the shortcut, because Ctrl+W would close the
  // current tab and not this one.
  auto [x2, y2] = centre(two->closeRect);
  strip.OnMouseMove(x2, y2);
  EXPECT_EQ(strip.tipText, u"Close this tab");
  strip.OnMouseMove(two->labelRect.left + 1, 8);
  EXPECT_EQ(strip.tipText, u"The second");
  EXPECT_EQ(strip.hot, two);
}

TEST_F(TabStripFixture, ReleasingAnArrowGlidesFiftyStepsOntoTheTarget) {
  AddMany(12);
  const int32_t rx = kW - 5, ry = 8;
  ASSERT_TRUE(strip.IsOverRightArrow(rx, ry));
  strip.OnLButtonDown(rx, ry);
  // The scroll is 0 or negative, being the offset added to the tabs. The press gives -10 and three
  // ticks add -30, which makes -40.
  EXPECT_EQ(strip.scroll, -10) << "a press scrolls at once";
  Tick(3);
  EXPECT_EQ(strip.scroll, -40) << "10 more every 10 ms while held";
  strip.OnLButtonUp(rx, ry);
  Tick();  // the pending repeat tick turns into the glide
  ASSERT_TRUE(strip.glideRunning);
  // The target is read when the glide starts and must still hold at its end; it lies further on in
  // the direction of the scroll.
  const int32_t target = strip.glideTarget;
  EXPECT_LT(target, -40);
  int steps = 0;
  // The limit of 100 lets the test fail instead of hanging if the glide does not stop.
  while (strip.glideRunning && steps < 100) {
    Tick();
    ++steps;
  }
  EXPECT_EQ(steps, 50);
  EXPECT_EQ(strip.scroll, target);
  LTabItem* aligned = nullptr;
  // It may be any tab, but one of them has to end at exactly 290.
  for (LTabItem* t = strip.items; t; t = t->next)
    if (t->tab.right == kW - kH / 2) aligned = t;
  EXPECT_NE(aligned, nullptr) << "a tab's right edge lies on the inner edge";
}

TEST_F(TabStripFixture, AHoldThatSlidesOffClearsHotThenThePressThenGlides) {
  AddMany(12);
  const int32_t rx = kW - 5, ry = 8;
  strip.OnMouseMove(rx, ry);
  EXPECT_TRUE(strip.rightArrowHot);
  strip.OnLButtonDown(rx, ry);
  EXPECT_TRUE(strip.rightArrowPressed);
  // Sliding off takes two moves: the first takes the highlight away, the second the press. Code
  // that expects one move to do both would break this.
  strip.OnMouseMove(150, ry);
  EXPECT_FALSE(strip.rightArrowHot);
  EXPECT_TRUE(strip.rightArrowPressed) << "the first move only clears hot";
  strip.OnMouseMove(151, ry);
  EXPECT_FALSE(strip.rightArrowPressed);
  // Losing the press does not start the glide itself; the repeat timer still pending does so at
  // its next tick.
  EXPECT_FALSE(strip.glideRunning);
  Tick();
  EXPECT_TRUE(strip.glideRunning) << "the next tick glides";
  // Leaving while holding stops without a glide.
  Tick(60);
  // The 60 ticks above outlast a glide of 50 steps, so this hold starts with the strip at rest.
  strip.OnMouseMove(rx, ry);
  strip.OnLButtonDown(rx, ry);
  strip.OnMouseLeave();
  // The pending tick finds the hold cancelled, so it ends the repeat and starts no glide, unlike
  // after a release or a slide off the arrow.
  Tick();
  EXPECT_FALSE(strip.glideRunning);
  EXPECT_FALSE(strip.repeatRunning);
}

TEST_F(TabStripFixture, ResizingKeepsTheCurrentTabInViewAndClampsTheScroll) {
  AddMany(12);
  LTabItem* last = strip.ItemAt(11);
  strip.SetCurrentItem(last);
  ASSERT_LT(strip.scroll, 0);
  // The strip shrinks to 240, so the inner edge moves to 240 - 10 = 230 and the scroll must follow
  // for the tab to stay aligned.
  PlatformMoveWindow(strip.hwnd, 0, 0, kW - 60, kH, false);
  EXPECT_EQ(last->tab.right, kW - 60 - kH / 2) << "a visible current tab stays aligned";
  // Half the height at each end makes kH in all, so this width leaves 40 pixels to spare and the
  // old negative scroll has to go back to 0.
  PlatformMoveWindow(strip.hwnd, 0, 0, strip.Total() + kH + 40, kH, false);
  EXPECT_EQ(strip.scroll, 0) << "everything fits: no scroll";
  EXPECT_EQ(strip.items->tab.left, kH / 2);
}

TEST_F(TabStripFixture, FixedWidthGivesEveryTabThatWidth) {
  strip.fixedWidthOn = true;
  strip.fixedWidth = 100;
  strip.ShowCloseButtons();
  LTabItem* a = strip.AddItem(u"A", 1);
  LTabItem* b = strip.AddItem(u"A much longer label", 2);
  // The badge is written straight into the item, which does not measure anything, so Layout has to
  // be called before the rectangles are read.
  b->badge = u"3";
  strip.Layout();
  EXPECT_EQ(a->width, 100);
  EXPECT_EQ(b->width, 100);
  const int32_t closeArea = strip.CloseGlyphSize() + strip.CloseGap();
  // At this height the close area is 8 + 2 = 10 pixels, so the label gets 90 minus a gap on each
  // side.
  EXPECT_EQ(a->labelRect.right - a->labelRect.left, 100 - 2 * strip.Gap() - closeArea);
  // The tab does not grow for its badge: the room comes out of the label, however long the text
  // is.
  EXPECT_LT(b->labelRect.right - b->labelRect.left, a->labelRect.right - a->labelRect.left);
}

// Drawing ---------------------------------------------------------------------

struct LPixels {
  LPixels() { buffer.Allocate(LImageFormat(kPixelBgra32, kW, kH)); }
  uint32_t At(int32_t x, int32_t y) const {
    const uint8_t* p = buffer.GetBits() + buffer.stride0 * y + 4 * x;
    // The bytes are blue, green, red in memory; they are put together with red lowest, the same
    // layout that Rgb gives, so the two can be compared directly.
    return p[2] | p[1] << 8 | p[0] << 16;
  }
  // Every colour inside the rectangle.
  std::vector<uint32_t> In(const LTabRect& r) const {
    std::vector<uint32_t> out;
    // The rectangle is cut to the image, because a tab scrolled partly out of view would otherwise
    // read outside the buffer.
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, kH); ++y)
      for (int32_t x = std::max(r.left, 0); x < std::min(r.right, kW); ++x) out.push_back(At(x, y));
    return out;
  }
  // Mutable so that the const readers above can ask it for its bits.
  mutable LImageBuffer buffer;
};

// Red is in the lowest byte: Rgb(255, 128, 0) is 0x0080FF.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

bool Has(const std::vector<uint32_t>& colours, uint32_t c) {
  return std::find(colours.begin(), colours.end(), c) != colours.end();
}

TEST_F(TabStripFixture, DrawsEveryStateInItsColours) {
  strip.ShowCloseButtons();
  LTabItem* one = strip.AddItem(u"Current", 1);
  LTabItem* two = strip.AddItem(u"Plain", 2);
  strip.SetCurrentItem(one);
  struct Probe {
    const char* what;
    bool dark, enabled;
    std::function<uint32_t(const LPixels&)> read;
    uint32_t expected;
  };
  // Antialiased strokes come near the text colour: the label pixel
  // farthest from the tab's own fill.
  auto labelInk = [&](LTabItem* t) {
    // The gap is copied, while the tab's rectangle is read when the probe runs, after the strip
    // has been drawn.
    return [t, gap = strip.Gap()](const LPixels& p) {
      LTabRect text = t->labelRect;
      text.right -= gap;  // the label box reaches into the close area
      const std::vector<uint32_t> in = p.In(text);
      // The first pixel counts as the fill and just the lowest byte, red, is compared, which is
      // enough for the grey and white labels probed here.
      const int32_t fill = static_cast<int32_t>(in.front() & 0xFF);
      uint32_t ink = in.front();
      for (uint32_t c : in)
        if (std::abs(static_cast<int32_t>(c & 0xFF) - fill) > std::abs(static_cast<int32_t>(ink & 0xFF) - fill)) ink = c;
      return ink;
    };
  };
  const Probe probes[] = {
      {"dark plain tab", true, true, [&](const LPixels& p) { return p.At(two->tab.left + 2, two->tab.top + 3); },
       Rgb(48, 48, 48)},
      {"dark current tab top", true, true, [&](const LPixels& p) { return p.At(one->tab.left + 2, one->tab.top + 2); },
       Rgb(97, 97, 97)},
      {"dark current tab bottom", true, true,
       [&](const LPixels& p) { return p.At(one->tab.left + 2, one->tab.bottom); }, Rgb(75, 75, 75)},
      {"dark current label white", true, true, labelInk(one), Rgb(255, 255, 255)},
      {"light disabled other label", false, false, labelInk(two), Rgb(128, 128, 128)},
      {"light disabled current top", false, false,
       [&](const LPixels& p) { return p.At(one->tab.left + 2, one->tab.top + 2); }, Rgb(211, 213, 214)},
      {"no zones while the tabs fit", true, true, [&](const LPixels& p) { return p.At(2, 5); }, Rgb(75, 75, 75)},
  };
  for (const Probe& probe : probes) {
    // Theme and enabled state are set anew for each probe, and each draws into a fresh image, so
    // no probe depends on the one before.
    owner.darkTheme = probe.dark;
    PlatformEnableWindow(strip.hwnd, probe.enabled);
    LPixels pixels;
    LImageDrawContext context(pixels.buffer);
    ASSERT_TRUE(context.Bound());
    strip.Draw(context);
    const uint32_t got = probe.read(pixels);
    // Gradients land a step off, antialiased text a little short.
    const auto near = [](uint32_t a, uint32_t b) {
      // Looks at the three colour bytes one by one and allows each a difference of 9.
      for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>(a >> s & 0xFF) - static_cast<int>(b >> s & 0xFF)) > 9) return false;
      return true;
    };
    EXPECT_TRUE(near(got, probe.expected)) << probe.what << ": " << std::hex << got;
  }
  PlatformEnableWindow(strip.hwnd, true);
  owner.darkTheme = 0;
  // Both states are set on the same button, so the colour found tells which of them the drawing
  // prefers.
  strip.closePressed = two;
  strip.closeHot = two;
  LPixels pixels;
  LImageDrawContext context(pixels.buffer);
  strip.Draw(context);
  EXPECT_TRUE(Has(pixels.In(two->closeRect), Rgb(255, 128, 0))) << "pressed wins over hot";
  // The older themed look: flat plain colours, cut top corners and the
  // orange line on the hot and the current tab.
  strip.xpLook = true;
  // The pressed and hot button is cleared first, so what shows on the second tab comes from its
  // hot state alone.
  strip.closePressed = strip.closeHot = nullptr;
  strip.hot = two;
  LPixels xp;
  LImageDrawContext xpContext(xp.buffer);
  strip.Draw(xpContext);
  LTabRect hotTab = two->tab;
  // Just the top row is searched, three pixels in from each side, which keeps the cut corners out.
  EXPECT_TRUE(Has(xp.In({hotTab.left + 3, hotTab.top, hotTab.right - 3, hotTab.top + 1}), Rgb(230, 140, 44)));
  EXPECT_TRUE(Has(xp.In({one->tab.left + 3, one->tab.top, one->tab.right - 3, one->tab.top + 1}), Rgb(230, 140, 44)))
      << "the current tab always shows it";
  EXPECT_NE(xp.At(two->tab.left, two->tab.top + 1), xp.At(two->tab.left + 4, two->tab.top + 4)) << "cut corner";
  // In this look the top colour of even the current tab equals the plain one, so there is no
  // gradient.
  EXPECT_EQ(strip.TabTopColour(one), strip.PlainTabColour()) << "flat colours";
}

// pango-view draws each label alone; its picture is as wide as the logical
// extents, which the strip's measure must match.
TEST_F(TabStripFixture, LabelWidthsAreThoseOfPangoView) {
  ScratchFolder folder;
  // Gives pango-view the font configuration that the platform layer itself uses; with other fonts
  // the two widths would not be comparable. The variable must be set before the program starts, as
  // it inherits it.
  WriteBytes(folder.Native("fonts.conf"), PlatformFontConfigText());
  ScopedEnv env("FONTCONFIG_FILE", folder.Native("fonts.conf"));
  const std::u16string family = PlatformResolveFace(u"MS Shell Dlg 2");
  const float em = strip.FontEmPixels(strip.LabelHeight());
  ASSERT_GT(em, 4.0f);
  for (const char16_t* label : {u"Sequence 1", u"Media bins", u"Wide WWW mmm", u"i"}) {
    const std::string png = folder.Native("label.png");
    const std::string text(label, label + std::char_traits<char16_t>::length(label));
    // Without a margin the picture is exactly as wide as the text. The resolution and the hinting
    // are fixed too, because hinted widths change with them.
    ProgramOutput({"/usr/bin/pango-view", "-q", "--dpi=96", "--margin=0", "--hinting=slight", "--hint-metrics=on",
                   "--font=" + std::string(family.begin(), family.end()) + " " + std::to_string(static_cast<int>(em)) + "px",
                   "--text=" + text, "-o", png});
    const std::string bytes = ReadBytes(png);
    // A PNG starts with 8 bytes of signature, 8 of chunk length and type, then width and height of
    // 4 bytes each, so 24 bytes are the least that holds both.
    ASSERT_GE(bytes.size(), 24u) << "pango-view made no picture";
    const auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    // The width is stored with its highest byte first: 0, 0, 0, 72 means 72 pixels.
    const int32_t theirs = b(16) << 24 | b(17) << 16 | b(18) << 8 | b(19);
    EXPECT_NEAR(strip.MeasureLabel(label), theirs, 1) << text;
  }
}

}  // namespace
