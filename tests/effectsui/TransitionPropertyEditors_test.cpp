/*
 * Opens the property editor of a transition type, works its controls by id and checks the settings
 * text it writes back. Editors are looked up by type number and share one signature: text and
 * duration go in by pointer and are changed by an accepted OK. The steps run while the editor is
 * open, so they store what they see in locals that are checked after Run returns. The texts are
 * rows of numbers or digits whose positions matter, which is why whole strings are compared.
 */
#include "effectsui/TransitionPropertyEditors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "DialogScript.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/controls/Trackbar.h"
#include "ui/res/DialogResources.h"

using namespace dialog_script;

namespace {

class PropertyEditors : public DialogTest {
 protected:
  // Runs the type's editor with the scripted steps, one per turn of the
  // dialog's loop; a last step cancels whatever is still open.
  static bool Run(int32_t type, std::u16string* text, int64_t* duration,
                  std::initializer_list<std::function<void()>> steps) {
    // Steps must be queued before the editor is called, since it does not return while its dialog
    // is open. The extra cancel ends a dialog that refused its OK; after an accepted OK it stays
    // unused and is cleared below.
    for (const auto& step : steps) PlatformScriptInput(step);
    PlatformScriptInput([] { Command(IDCANCEL); });
    const LTransitionPropertyEditor editor = TransitionPropertyEditorOf(type);
    // A type without an editor gives false here instead of a call through null.
    const bool ok = editor && editor(0, text, duration, 5000);
    PlatformClearInputScript();
    return ok;
  }
  static void Shot(const char* name) { dialog_script::Shot(Dialog(), name); }
};

// The fourth number is the opacity from 0 to 255, shown as a percentage, and the conversion cuts
// in both directions. 128 * 100 / 255 shows as 50, and 50 * 255 / 100 is stored as 127, so a
// percentage does not always give back the number it came from. Text that cannot be read opens as
// opaque magenta, hence 100 shown and 255 0 255 written.
TEST_F(PropertyEditors, CustomFadeShowsOpacityInPercentAndStoresItBack) {
  struct Case {
    const char16_t* text;
    const char16_t* shown;
    int64_t percent;
    const char16_t* written;
  } cases[] = {
      {u"10 20 30 128 1 2", u"50", 50, u"10 20 30 127 1 2"},
      {u"10 20 30 128 0 1", u"50", 100, u"10 20 30 255 0 1"},
      {u"garbage", u"100", 0, u"255 0 255 0 0 0"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text, shown, title;
    int64_t duration = 1500;
    EXPECT_TRUE(Run(51, &text, &duration, {[&] {
                      title = Title();
                      shown = Text(110);
                      Send(107, TBM_SETPOS, 1, c.percent);
                      Command(IDOK);
                    }}));
    EXPECT_EQ(title, u"Custom Fade Properties");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(text, c.written);
    EXPECT_EQ(duration, 1500);
  }
}

// Unlike the custom fade, this slider works directly on the 0 to 255 scale, so 128 is stored as
// 128. A text with too few numbers is replaced as a whole: "1 2" opens as magenta with opacity
// 255, and only the opacity then follows the slider.
TEST_F(PropertyEditors, FadeThroughColorKeepsItsColourAndTakesTheOpacity) {
  struct Case {
    const char16_t* text;
    int64_t shownOpacity;
    int64_t opacity;
    const char16_t* written;
  } cases[] = {
      {u"115 181 252 255", 255, 128, u"115 181 252 128"},
      {u"1 2", 255, 0, u"255 0 255 0"},  // unusable: magenta
  };
  for (const Case& c : cases) {
    std::u16string text = c.text, title;
    // -1 is no slider position in use here, so a step that never ran cannot pass as a match.
    int64_t duration = 2000, shown = -1;
    EXPECT_TRUE(Run(50, &text, &duration, {[&] {
                      title = Title();
                      shown = Send(109, TBM_GETPOS);
                      Shot("fade-through-color");
                      Send(109, TBM_SETPOS, 1, c.opacity);
                      Command(IDOK);
                    }}));
    EXPECT_EQ(title, u"Fade through Color Properties");
    EXPECT_EQ(shown, c.shownOpacity);
    EXPECT_EQ(text, c.written);
  }
}

TEST_F(PropertyEditors, CustomFadeGreysTheColourWhileTheSwitchIsOff) {
  std::u16string text = u"10 20 30 255 1 0";
  int64_t duration = 1000;
  // Both start at the opposite of what is expected, so the checks fail if the step does not run.
  bool enabledOn = false, enabledOff = true;
  EXPECT_FALSE(Run(51, &text, &duration, {[&] {
                     enabledOn = PlatformIsWindowEnabled(PlatformGetDlgItem(Dialog(), 114));
                     Shot("custom-fade");
                     // The colour control has to follow the switch at once, within the same step
                     // and before the dialog closes.
                     Check(111, false);
                     enabledOff = PlatformIsWindowEnabled(PlatformGetDlgItem(Dialog(), 114));
                     Command(IDCANCEL);
                   }}));
  EXPECT_TRUE(enabledOn);
  EXPECT_FALSE(enabledOff);
  EXPECT_EQ(text, u"10 20 30 255 1 0") << "Cancel writes nothing";
}

// For the page curl, "01" is Top Right, and choosing row 1 of the list stores "10". For the tile
// flip, the third number is the direction, and it is not the row in the list: 8 is shown as Down
// Right, which is row 6, and choosing row 2, Left, stores 1. Saving a row number directly would
// therefore change the direction.
TEST_F(PropertyEditors, PageCurlShowsItsCornerAndTileFlipListsItsDirections) {
  std::u16string curl = u"01", corner;
  int64_t duration = 1500;
  EXPECT_TRUE(Run(32, &curl, &duration, {[&] {
                    corner = ComboText(104);
                    Select(104, 1);
                    Command(IDOK);
                  }}));
  EXPECT_EQ(corner, u"Top Right");
  EXPECT_EQ(curl, u"10");

  std::u16string tiles = u"7 3 8 0 1", items, selected, title;
  EXPECT_TRUE(Run(44, &tiles, &duration, {[&] {
                    title = Title();
                    items = ComboItems(113);
                    selected = ComboText(113);
                    Shot("tile-flip");
                    Select(113, 2);
                    // This field is the first number of the text, so 7 becomes 12 while the
                    // second, fourth and fifth stay as they were.
                    PlatformSetDlgItemText(Dialog(), 108, u"12");
                    Command(IDOK);
                  }}));
  EXPECT_EQ(title, u"Tile Flip Properties");
  EXPECT_EQ(items, u"None,Right,Left,Up,Down,Up Right,Down Right,Up Left,Down Left");
  EXPECT_EQ(selected, u"Down Right");
  EXPECT_EQ(tiles, u"12 3 1 0 1");
}

// The last item of the text selects the mask: ?PRESETMASK2 opens as the preset Raindrop, other
// text as Custom Image. A usable path is shown by its file name alone, and "D:" gives a message in
// its place.
TEST_F(PropertyEditors, CustomMaskShowsPresetsAndRefusesACustomImageWithoutAFile) {
  struct Case {
    const char16_t* text;
    const char16_t* shape;
    const char16_t* shown;
  } cases[] = {
      {u"2.000000 0.500000 0.500000 1 0 ?PRESETMASK2", u"Raindrop", u"Select file to use as mask..."},
      {u"2.000000 0.500000 0.500000 0 0 D:", u"Custom Image", u"Invalid mask selected..."},
      {u"2.000000 0.500000 0.500000 0 0 /pictures/star.png", u"Custom Image", u"star.png"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text, shape, shown;
    int64_t duration = 1500;
    EXPECT_TRUE(Run(54, &text, &duration, {[&] {
                      shape = ComboText(101);
                      shown = Text(103);
                      Shot("custom-mask");
                      // The custom images are only looked at and then cancelled, so Run is
                      // expected to return true for the preset alone.
                      if (shape != u"Custom Image") Command(IDOK);
                      else Command(IDCANCEL);
                    }}) == (std::u16string(c.shape) != u"Custom Image"));
    EXPECT_EQ(shape, c.shape);
    EXPECT_EQ(shown, c.shown);
  }

  std::u16string text = u"1.500000 0.250000 0.750000 1 1 ?PRESETMASK2", balloon;
  int64_t duration = 1500;
  EXPECT_FALSE(Run(54, &text, &duration,
                   {[] {
                      Select(101, 1);
                      // Row 3 is Custom Image. Coming from a preset there is no file yet, so OK is
                      // refused, and the next step can read the balloon because the dialog is
                      // still open.
                      Select(101, 3);
                      Command(IDOK);
                    },
                    [&] { balloon = BalloonText(); }}));
  EXPECT_EQ(balloon, u"Select an image file");
  EXPECT_EQ(text, u"1.500000 0.250000 0.750000 1 1 ?PRESETMASK2");

  // The refused run left the text alone, so it serves again as the start. Row 1 of the shape list
  // stores ?PRESETMASK1 and row 0 of list 108 turns the fourth number from 1 to 0; the other
  // numbers are kept.
  EXPECT_TRUE(Run(54, &text, &duration, {[] {
                    Select(101, 1);
                    Select(108, 0);
                    Command(IDOK);
                  }}));
  EXPECT_EQ(text, u"1.500000 0.250000 0.750000 0 1 ?PRESETMASK1");
}

// A refused duration keeps the mask dialog open and its choices unwritten.
TEST_F(PropertyEditors, CustomMaskRefusedDurationWritesNothing) {
  std::u16string text = u"1.000000 0.500000 0.500000 0 0 ?PRESETMASK0";
  int64_t duration = 1500;
  EXPECT_FALSE(Run(54, &text, &duration, {[] {
                     Select(101, 2);
                     Select(108, 1);
                     // 9 seconds is over the 5000 ms that Run passes as the maximum, so OK fails
                     // after both lists were already changed.
                     PlatformSetDlgItemText(Dialog(), 106, u"9");
                     Command(IDOK);
                   }}));
  EXPECT_EQ(text, u"1.000000 0.500000 0.500000 0 0 ?PRESETMASK0");
  EXPECT_EQ(duration, 1500);
}

// The slide text starts with two x y pairs in percent, the end of A and the start of B: 0 50 is
// Left, 100 50 is Right, and choosing Top writes 50 0. The last number is the easing, where 3 is
// Both and row 1 stores 1.
TEST_F(PropertyEditors, SlideShowsNamedPlacesAndBounceChecksItsCount) {
  std::u16string slide = u"0 50 100 50 0 3", aEnd, bStart, ease, aItems;
  int64_t duration = 1500;
  EXPECT_TRUE(Run(35, &slide, &duration, {[&] {
                    aEnd = ComboText(108);
                    bStart = ComboText(113);
                    ease = ComboText(123);
                    aItems = ComboItems(108);
                    Shot("slide");
                    Select(108, 0);
                    Select(123, 1);
                    Command(IDOK);
                  }}));
  EXPECT_EQ(aEnd, u"Left");
  EXPECT_EQ(bStart, u"Right");
  EXPECT_EQ(ease, u"Both");
  EXPECT_EQ(aItems, u"Top,Bottom,Left,Right,Center");
  EXPECT_EQ(slide, u"50 0 100 50 0 1");

  struct Case {
    const char16_t* count;
    bool accepted;
  } cases[] = {{u"0", false}, {u"6", false}, {u"3", true}};
  for (const Case& c : cases) {
    // The sixth number starts as 3 but is written as 0 by an accepted OK; the easing list is
    // hidden in this dialog.
    std::u16string bounce = u"50 100 50 0 0 3 3", balloon, title;
    bool easeShown = true;
    EXPECT_EQ(Run(41, &bounce, &duration,
                  {[&] {
                     title = Title();
                     easeShown = PlatformIsWindowVisible(PlatformGetDlgItem(Dialog(), 123));
                     PlatformSetDlgItemText(Dialog(), 2001, c.count);
                     Command(IDOK);
                   },
                   [&] { balloon = BalloonText(); }}),
              c.accepted);
    EXPECT_EQ(title, u"Bounce Properties");
    EXPECT_FALSE(easeShown);
    if (c.accepted) {
      EXPECT_EQ(bounce, u"50 100 50 0 0 0 3");
    } else {
      EXPECT_EQ(balloon, u"Number of bounces should be from 1 to 5.");
    }
  }
}

// The sliders count in hundredths: -1.0 opens at -100, and position 50 is written as 0.50 with two
// decimals.
TEST_F(PropertyEditors, ZoomOpensFromTheTextAndWritesTheSliders) {
  std::u16string text = u"-1.0 1.0 -1.0 1.0 0 0 0 0";
  int64_t duration = 1500;
  int64_t opened[4] = {};
  EXPECT_TRUE(Run(34, &text, &duration, {[&] {
                    const int32_t ids[4] = {107, 110, 115, 118};
                    for (int i = 0; i < 4; ++i) opened[i] = Send(ids[i], TBM_GETPOS);
                    Shot("zoom");
                    Send(107, TBM_SETPOS, 1, 50);
                    Send(110, TBM_SETPOS, 1, -50);
                    Command(IDOK);
                  }}));
  EXPECT_EQ(opened[0], -100);
  EXPECT_EQ(opened[1], 100);
  EXPECT_EQ(opened[2], -100);
  EXPECT_EQ(opened[3], 100);
  // The first 22 characters are exactly the four slider numbers with their spaces; the rest of the
  // text is left unchecked.
  EXPECT_EQ(text.substr(0, 22), u"0.50 -0.50 -1.00 1.00 ");
}

TEST_F(PropertyEditors, TypesWithoutSettingsHaveNoEditor) {
  for (int32_t type : {0, 2, 36, 48, 57}) EXPECT_EQ(TransitionPropertyEditorOf(type), nullptr) << type;
}

}  // namespace

namespace {

// Drags the picker of the Slide dialog by mouse messages to the given
// horizontal percentage (from "Left", x 0) and reads the place combo.
TEST_F(PropertyEditors, DraggingTheSlidePickerOffAPlaceAddsCustom) {
  std::u16string slide = u"0 50 100 50 0 3", dragged, items, chosen;
  int64_t duration = 1500;
  EXPECT_TRUE(Run(35, &slide, &duration, {[&] {
                    const PlatformWindow picker = PlatformGetDlgItem(Dialog(), 109);
                    LRect client{};
                    PlatformGetClientRect(picker, &client);
                    // The picker is taken as three parts wide, and 0 to 100 percent spans two of
                    // them, so a shift of px pixels is px / (2 * c) * 100 percent. The loop finds
                    // the smallest shift that reaches 37 after cutting: with c = 60, 44 pixels
                    // give 36 and 45 give 37. That is away from the named places at 0, 50 and 100.
                    const int32_t c = (client.right - client.left) / 3, y = (client.bottom - client.top) / 3 + 5;
                    int32_t shift = 1;
                    while (static_cast<int32_t>(shift / (2.0 * c) * 100) < 37) ++shift;
                    // Mouse messages carry the position in one number, y in the upper 16 bits and
                    // x in the lower 16.
                    auto at = [](int32_t px, int32_t py) { return static_cast<int64_t>((py << 16) | px); };
                    PlatformSendMessage(picker, WM_LBUTTONDOWN, 1, at(5, y));
                    PlatformSendMessage(picker, WM_MOUSEMOVE, 1, at(5 + shift, y));
                    PlatformSendMessage(picker, WM_LBUTTONUP, 0, at(5 + shift, y));
                    dragged = ComboText(108);
                    // Choosing a named place must also remove the Custom entry that the drag
                    // added, so the items are read only after this.
                    Select(108, 0);
                    items = ComboItems(108);
                    chosen = ComboText(108);
                    Command(IDOK);
                  }}));
  EXPECT_EQ(dragged, u"Custom");
  EXPECT_EQ(chosen, u"Top");
  EXPECT_EQ(items, u"Top,Bottom,Left,Right,Center") << "a named place drops Custom";
  EXPECT_EQ(slide, u"50 0 100 50 0 3");
}

}  // namespace
