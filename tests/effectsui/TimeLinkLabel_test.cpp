/*
 * Checks a clickable time label: the text it writes for a time, and the colour and position it
 * draws with. Drawing goes to a pixel buffer in memory, and the label keeps the colour and left
 * edge it used, which the tests read back.
 */
#include "effectsui/TimeLinkLabel.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"

namespace {

TEST(TimeLinkLabel, TimesAreWrittenWithMillisecondsOrTenths) {
  struct Case {
    int64_t time, second;
    bool ms;
    const char16_t* text;
  } cases[] = {
      {3723004, 0, true, u"1:02:03.004"},  {3723004, 0, false, u"1:02:03.0"},
      {-1500, 0, true, u"-0:00:01.500"},   {kLinkLabelUseSecondTime, 61000, true, u"0:01:01.000"},
      {0, 0, false, u"0:00:00.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkLabelTimeText(c.time, c.second, c.ms), c.text) << c.time;
}

// Draws the label on a pixel buffer of the given width.
struct Drawn {
  explicit Drawn(LTimeLinkLabel& label, int32_t w) : pixels(size_t(w) * 20 * 4) {
    label.width = w;
    label.height = 20;
    context.Attach(PlatformCreateDcOverPixels(pixels.data(), w, 20, w * 4), LRect{0, 0, w, 20});
    label.Draw(context);
  }
  // Declared before the context, so the buffer is created first and destroyed last, outliving the
  // context that draws into it.
  std::vector<uint8_t> pixels;
  LDrawContext context;
};

TEST(TimeLinkLabel, TheDarkColoursWinAndTheZeroWidthIsMeasuredOnce) {
  LTimeLinkLabel label;
  label.dark = true;
  label.customTextColour = true;
  label.textColour = 0x123456;
  label.time = 3723004;
  int32_t areaWidth = 0, areaHeight = 0;
  {
    Drawn once(label, 200);
    once.context.GetSize(&areaWidth, &areaHeight);
  }
  EXPECT_EQ(label.drawnColour, 0x123456u);
  const int32_t zero = label.zeroTimeWidth;
  ASSERT_GT(zero, 0);
  EXPECT_EQ(label.textLeft, (areaWidth - zero) / 2) << "where the time 0 would start when centred";
  label.hover = true;
  label.milliseconds = false;
  { Drawn again(label, 200); }
  // Hovering on a dark label gives white, even over the custom colour used before.
  EXPECT_EQ(label.drawnColour, 0xFFFFFFu);
  EXPECT_EQ(label.zeroTimeWidth, zero) << "kept from the first drawing";
  { Drawn narrow(label, 10); }
  // The kept zero width exceeds 10, so (10 - zero) / 2 is negative and the text starts left of the
  // label.
  EXPECT_LT(label.textLeft, 0) << "narrower than the time 0";
}

}  // namespace
