// Frame times as text and the messages for writers that could not be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "frame/ComponentLookup.h"
#include "frame/FrameSource.h"
#include "frame/FrameTimeText.h"
#include "frame/WriterErrorText.h"

namespace {

std::u16string MsText(int64_t ms) {
  char16_t out[kMsTimeTextCapacity];
  FormatMsTime(&ms, out);
  return out;
}

TEST(FormatMsTime, HoursMinutesSecondsAndTruncatedTenths) {
  struct Case {
    int64_t ms;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, u"0:00:00.0"},
      {3600000 + 2 * 60000 + 3456, u"1:02:03.4"},
      {-1500, u"-0:00:01.5"},
      {25 * 3600000LL, u"25:00:00.0"},
      {999, u"0:00:00.9"},
      {std::numeric_limits<int64_t>::max(), u"2562047788015:12:55.8"},
      // The most negative time has no positive twin; its text is still exact.
      {std::numeric_limits<int64_t>::min(), u"-2562047788015:12:55.8"},
  };
  for (const auto& c : cases) EXPECT_EQ(MsText(c.ms), c.text) << c.ms;
}

std::u16string WriterText(uint8_t kind) {
  char16_t out[260];
  GetWriterErrorText(kind, out);
  return out;
}

TEST(GetWriterErrorText, TextsByNullKind) {
  EXPECT_EQ(WriterText(kFrameNullUnusable), u"Unknown error.");
  EXPECT_EQ(WriterText(kFrameNullOutOfMemory), u"Ran out of memory. Please close some other apps and retry.");
  EXPECT_EQ(WriterText(kFrameNullEncoder),
            u"Codec component is corrupted, missing or inaccessible. Please delete the component  and retry.");

  SetComponentLookup([](const char16_t* name, char16_t* path) {
    std::u16string found = std::u16string(u"/opt/components/") + name;
    found.copy(path, found.size());
    path[found.size()] = 0;
  });
  EXPECT_EQ(WriterText(kFrameNullEncoder),
            u"Codec component is corrupted, missing or inaccessible. Please delete the component "
            u"/opt/components/x264enc7x64 and retry.");

  // A path that fills the lookup's buffer still leaves a text of 259 characters.
  SetComponentLookup([](const char16_t*, char16_t* path) {
    for (int i = 0; i < kComponentPathCapacity; ++i) path[i] = u'p';
  });
  std::u16string cut = WriterText(kFrameNullEncoder);
  EXPECT_EQ(cut.size(), 259u);
  SetComponentLookup(nullptr);
}

}  // namespace
