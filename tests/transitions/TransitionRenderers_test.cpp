/*
 * Builds one transition per row of a table, feeds it frames of unequal and then equal size, and
 * checks what it accepts and what it writes. Patterned frames and pixel reads come from the
 * support header. Each row goes through both RenderTransition and the renderer's own Render.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/TransitionTypes.h"

// The common rules of the types built here: unequal sizes or formats give
// false with out untouched, and only Blur takes more than BGRA32.
TEST(TransitionRenderers, RefuseUnequalFramesAndOtherFormats) {
  struct Case {
    int32_t id;
    const char16_t* text;
    bool bgr24;
  } cases[] = {{34, u"-1.0 1.0 -1.0 1.0 0 0 0 0", false}, {35, u"0 50 100 50 0 3", false},
               {41, u"50 100 50 0 0 3 3", false},          {47, nullptr, true},
               {55, u"139 0 0 255", false},                {56, u"00", false},
               {29, nullptr, false},                        {31, nullptr, false},
               {32, u"00", false},                          {33, nullptr, false},
               {40, u"0 1 1", false},                       {42, u"1 1 0", false},
               {43, u"0 5", false},                         {44, u"5 5 0 1 1", false},
               {46, u"12", false}};
  for (const Case& c : cases) {
    LTransitionRendererPtr r = CreateTransitionRenderer(c.id, c.text);
    ASSERT_TRUE(r) << c.id;
    EXPECT_TRUE(r->SupportsPixelFormat(kPixelBgra32));
    EXPECT_EQ(r->SupportsPixelFormat(kPixelBgr24), c.bgr24) << c.id;
    EXPECT_FALSE(r->SupportsPixelFormat(kPixelI420)) << c.id;
    LImageBuffer a, b, out, wide;
    MakePattern(a, 12, 6, 1);
    MakePattern(b, 12, 6, 2);
    MakePattern(wide, 14, 6, 3);
    // Four equal bytes read as 0x07070707 in either byte order, so a write to the sampled pixel
    // shows up.
    MakeSolid(out, kPixelBgra32, 12, 6, {7, 7, 7, 7});
    EXPECT_FALSE(RenderTransition(r.get(), out, a, wide, 0.5)) << c.id;
    EXPECT_FALSE(r->Render(out, a, wide, 0.5)) << c.id;
    EXPECT_EQ(Word32(out, 3, 3), 0x07070707u) << c.id;
    // The same renderer and output now succeed with frames of equal size, which ties the refusals
    // above to the 14-pixel width and not to the parameter text.
    EXPECT_TRUE(RenderTransition(r.get(), out, a, b, 0.5)) << c.id;
  }
}
