// The relay's posted messages byte by byte, as the waiting side reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingSink.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/NotifyProxySink.h"
#include "base/threads/QueuedNotify.h"

namespace {

class SilentHandler : public LQueuedNotifyDataHandler {
 public:
  void OnNotify(uint32_t, const void*, uint64_t) override {}
};

struct Posted {
  uint32_t message;
  uint64_t code;
  int64_t lparam;
  std::vector<uint8_t> block;  // the whole heap block, count included
};

// Takes the window's messages off the queue without delivering them.
std::vector<Posted> TakePosted(PlatformTarget window) {
  std::vector<Posted> posted;
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, window, 0, 0, true)) {
    Posted p{m.message, m.wparam, m.lparam, {}};
    if (m.message == kNotifyDataMessage) {
      auto* block = reinterpret_cast<uint8_t*>(m.lparam);
      uint64_t n = 0;
      std::memcpy(&n, block, sizeof n);
      p.block.assign(block, block + sizeof n + n);
      CheckedFree(block);
    }
    posted.push_back(p);
  }
  return posted;
}

TEST(PostingProgressSink, PostsTheBlocksInTheirLayout) {
  SilentHandler window;
  RecordingSink inner;
  LPostingProgressSink relay(&inner, window.Window());
  relay.SetText(std::u16string(300, u'q').c_str(), 7);
  relay.SetProgress(0.5);
  relay.ShowError(u"bad");
  relay.SetIndeterminate();
  relay.SetDeterminate();
  std::vector<Posted> posted = TakePosted(window.Window());
  ASSERT_EQ(posted.size(), 5u);

  // Text: count 524, 259 characters, a zero, the line number at payload byte 520.
  const Posted& text = posted[0];
  EXPECT_EQ(text.message, kNotifyDataMessage);
  EXPECT_EQ(text.code, 1u);
  ASSERT_EQ(text.block.size(), 532u);
  uint64_t n = 0;
  std::memcpy(&n, text.block.data(), 8);
  EXPECT_EQ(n, 524u);
  const uint8_t* payload = text.block.data() + 8;
  char16_t chars[260];
  std::memcpy(chars, payload, sizeof chars);
  EXPECT_EQ(std::u16string(chars, 259), std::u16string(259, u'q'));
  EXPECT_EQ(chars[259], 0);
  int32_t line = 0;
  std::memcpy(&line, payload + 520, 4);
  EXPECT_EQ(line, 7);

  // Fraction: a 16-byte block, 8 then 0.5.
  ASSERT_EQ(posted[1].block.size(), 16u);
  EXPECT_EQ(posted[1].code, 2u);
  std::memcpy(&n, posted[1].block.data(), 8);
  double fraction = 0;
  std::memcpy(&fraction, posted[1].block.data() + 8, 8);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(fraction, 0.5);

  // Error: the text with its zero.
  EXPECT_EQ(posted[2].code, 0u);
  ASSERT_EQ(posted[2].block.size(), 8u + 8u);
  EXPECT_EQ(std::memcmp(posted[2].block.data() + 8, u"bad", 8), 0);

  // The modes: bare codes 3 and 4 with lparam 0.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(posted[3 + i].message, kNotifyCodeMessage);
    EXPECT_EQ(posted[3 + i].code, 3u + static_cast<uint64_t>(i));
    EXPECT_EQ(posted[3 + i].lparam, 0);
  }
  // The inner sink heard everything first.
  EXPECT_EQ(inner.texts.size(), 1u);
  EXPECT_EQ(inner.progress, std::vector<double>{0.5});
  EXPECT_EQ(inner.indeterminate + inner.determinate, 2);
}

}  // namespace
