// A laid-out run longer than any fixed buffer draws whole.
#include <gtest/gtest.h>

#include <string>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "ui/draw/DrawContext.h"
#include "ui/text/TextLayout.h"

namespace {

// The rightmost column with ink of the text drawn as one run.
int32_t InkRight(size_t length) {
  // Returns -1 both when the context cannot bind and when no ink is found, so callers must check
  // for a positive result first.
  LTextLayout layout;
  layout.horizontal = 0;
  layout.vertical = 0;
  const std::u16string text(length, u'x');
  layout.ReplaceText(0, 0, text.c_str(), static_cast<int64_t>(text.size()));
  layout.Layout(20000, 100);
  EXPECT_EQ(layout.segments.size(), 1u) << "one run";
  LImageBuffer surface;
  surface.Allocate(LImageFormat(kPixelBgra32, 6000, 80));
  LImageDrawContext context(surface);
  if (!context.Bound()) return -1;
  context.Clear(0xFFFFFF);
  layout.Draw(context, 0, 0);
  int32_t right = -1;
  // Each pixel takes 4 bytes and only its first is tested. The white clear leaves 255 there, so a
  // value below 128 counts as ink.
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 6000; ++x)
      if (surface.GetBits()[surface.stride0 * y + 4 * x] < 128) right = std::max(right, x);
  return right;
}

TEST(TextRuns, ARunOfThreeHundredCharactersDrawsWhole) {
  const int32_t short259 = InkRight(259), long300 = InkRight(300);
  ASSERT_GT(short259, 0);
  const double perCharacter = short259 / 259.0;
  // A run cut at 259 characters would end about 41 character widths short, far outside the
  // tolerance of three.
  EXPECT_NEAR(long300, 300 * perCharacter, 3 * perCharacter) << "the last 41 characters are drawn too";
}

}  // namespace
