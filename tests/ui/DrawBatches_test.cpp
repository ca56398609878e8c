// Text and line batches: one drawing call per batch, in the right order.
#include "ui/draw/DrawBatches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/draw/DrawContext.h"

namespace {

// Replaces the drawing step with a record, so the tests see how the texts were grouped and
// ordered. With DrawTexts overridden, a null context is enough.
class LRecordingTexts final : public LPolyTextBatch {
 public:
  using LPolyTextBatch::LPolyTextBatch;
  std::vector<std::vector<std::u16string>> calls;

 protected:
  void DrawTexts(const LPolyText* texts, int32_t count) override {
    std::vector<std::u16string> call;
    // Builds the string from pointer and count, so it does not rely on a terminator behind the
    // text.
    for (int32_t i = 0; i < count; ++i) call.emplace_back(texts[i].text, texts[i].count);
    calls.push_back(call);
  }
};

class LRecordingLines final : public LLineBatch {
 public:
  using LLineBatch::LLineBatch;
  std::vector<int32_t> calls;  // points per call

 protected:
  // Two points make a segment, a move and then a line, so the recorded counts are twice the number
  // of lines.
  void DrawSegments(const LPoint* points, const uint8_t* types, int32_t count) override {
    (void)points;
    EXPECT_EQ(types[0], PT_MOVETO);
    EXPECT_EQ(types[1], PT_LINETO);
    calls.push_back(count);
  }
};

TEST(DrawBatches, AnEmptyFlushMakesNoDrawingCall) {
  LRecordingTexts array(nullptr, 10, 100);
  LRecordingTexts list(nullptr);
  LRecordingLines lines(nullptr, 0);
  array.Flush();
  list.Flush();
  lines.Flush();
  EXPECT_TRUE(array.calls.empty());
  EXPECT_TRUE(list.calls.empty());
  EXPECT_TRUE(lines.calls.empty());
}

TEST(DrawBatches, TheThousandthTextFlushesAllThousandAndEmptiesTheBatch) {
  // 999 texts of five characters stay well below 8000, so it is the count of 1000 that triggers
  // the flush and not the character room.
  LRecordingTexts batch(nullptr, 1000, 8000);
  for (int i = 0; i < 999; ++i) batch.Add(u"12:00", i, 0);
  EXPECT_TRUE(batch.calls.empty());
  batch.Add(u"last", 999, 0);
  ASSERT_EQ(batch.calls.size(), 1u);
  EXPECT_EQ(batch.calls[0].size(), 1000u);
  EXPECT_EQ(batch.calls[0].back(), u"last");
  EXPECT_EQ(batch.Count(), 0);
  // The automatic flush emptied the batch, so this one must not add a second call.
  batch.Flush();
  EXPECT_EQ(batch.calls.size(), 1u);
}

TEST(DrawBatches, ListModeDrawsTheLatestFirstAndTextsAreCut) {
  LRecordingTexts list(nullptr);
  list.Add(u"A", 0, 0);
  list.Add(u"B", 0, 0);
  list.Add(std::u16string(400, u'C').c_str(), 0, 0);
  list.Flush();
  ASSERT_EQ(list.calls.size(), 1u);
  ASSERT_EQ(list.calls[0].size(), 3u);
  // A text of 400 characters is cut to 259 in list mode, and it comes first because it was added
  // last.
  EXPECT_EQ(list.calls[0][0], std::u16string(259, u'C'));
  EXPECT_EQ(list.calls[0][1], u"B");
  EXPECT_EQ(list.calls[0][2], u"A");
  // A full character buffer cuts a text rather than overrunning.
  LRecordingTexts small(nullptr, 10, 6);
  small.Add(u"abcdefgh", 0, 0);
  small.Flush();
  ASSERT_EQ(small.calls.size(), 1u);
  EXPECT_EQ(small.calls[0][0], u"abcde");
}

TEST(DrawBatches, LineBatchesHoldAThousandSegmentsPerCall) {
  LRecordingLines lines(nullptr, 0);
  for (int i = 0; i < 1500; ++i) lines.Add(i, 0, i, 10);
  lines.Flush();
  // The first 1000 lines go out as 2000 points when the batch is full, and the last 500 as 1000
  // points on the explicit flush.
  EXPECT_EQ(lines.calls, (std::vector<int32_t>{2000, 1000}));
}

TEST(DrawBatches, BatchesDrawIntoTheDeviceContext) {
  // Starts white, so a pixel that differs from 0xFFFFFF was drawn on.
  std::vector<uint8_t> pixels(64 * 32 * 4, 0xFF);
  PlatformDc dc = PlatformCreateDcOverPixels(pixels.data(), 64, 32, 64 * 4);
  ASSERT_NE(dc, 0u);
  LDrawContext context;
  context.Attach(dc, LRect{0, 0, 64, 32});
  {
    LLineBatch lines(&context, 0x0000FF);
    lines.Add(2, 2, 2, 20);
    lines.Add(10, 5, 30, 5);
    lines.Flush();
  }
  // Puts a pixel's first three bytes into one number, lowest first, and ignores the fourth. The
  // pen colour keeps red in its low byte but memory stores blue first, so 0x0000FF reads back as
  // 0xFF0000.
  auto at = [&](int x, int y) {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * 64 + x) * 4];
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  };
  EXPECT_EQ(at(2, 10), 0xFF0000u) << "red in BGRA memory";
  EXPECT_EQ(at(20, 5), 0xFF0000u);
  EXPECT_EQ(at(40, 20), 0xFFFFFFu);
  LLogFont font{};
  font.height = -12;
  PlatformGdiObject f = PlatformCreateFontIndirect(font);
  PlatformGdiObject old = PlatformSelectObject(dc, f);
  {
    LPolyTextBatch texts(&context, 4, 64);
    texts.Add(u"Wg", 34, 12);
    texts.Flush();
  }
  int dark = 0;
  // Scans from the text's origin to the corner. Both lines lie outside this area, so what is
  // counted comes from the text.
  for (int y = 12; y < 32; ++y)
    for (int x = 34; x < 64; ++x) dark += at(x, y) != 0xFFFFFFu;
  EXPECT_GT(dark, 10) << "the text drew";
  // The old font goes back first, because a GDI object must not be deleted while it is selected
  // into a device context.
  PlatformSelectObject(dc, old);
  PlatformDeleteObject(f);
  // The context lives until the end of the test, so its handle is cleared before the device
  // context behind it is deleted.
  context.hdc = 0;
  PlatformDeleteDc(dc);
}

}  // namespace
