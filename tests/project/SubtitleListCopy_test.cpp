// Copying and ordering whole lists of subtitle cues.
#include "project/subtitles/SubtitleListCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "project/subtitles/SubtitleClip.h"

namespace {

class SubtitleListCopyTest : public OpenProjectTest {
 protected:
  // The tail is passed as an argument and so is built first: Cue(500, u"one", Cue(100, u"two"))
  // gives 500 followed by 100. The margins and the stale line are marks that show what a copy
  // keeps and what it drops.
  static LSubtitleClip* Cue(int64_t offset, const char16_t* text, LSubtitleClip* next = nullptr) {
    auto* cue = new LSubtitleClip();
    cue->offset = offset;
    cue->style.Text.Assign(text);
    cue->hmargin = 7;
    cue->vmargin = 9;
    cue->ssaLine.Assign(u"Dialogue: stale");
    cue->next = next;
    return cue;
  }
  static std::vector<std::u16string> Texts(const LSubtitleClip* list) {
    std::vector<std::u16string> texts;
    for (; list; list = static_cast<const LSubtitleClip*>(list->next)) texts.push_back(list->Text().c_str());
    return texts;
  }
  // Copying replaces the target's cues, so a null source empties the list and leaves the caller's
  // pointer null.
  static void Free(LSubtitleClip*& list) { CopySubtitleList(list, nullptr); }
};

TEST_F(SubtitleListCopyTest, CopiesEveryCueDeeplyAndReplacesTheTarget) {
  // The offsets run downwards, so the expected order also shows that copying does not sort.
  LSubtitleClip* source = Cue(500, u"one", Cue(100, u"two"));
  LSubtitleClip* target = Cue(9, u"old", Cue(8, u"older"));
  CopySubtitleList(target, source);
  EXPECT_EQ(Texts(target), (std::vector<std::u16string>{u"one", u"two"}));
  ASSERT_NE(target, source);
  EXPECT_EQ(target->offset, 500);
  EXPECT_EQ(target->hmargin, 7);
  EXPECT_EQ(target->vmargin, 9);
  EXPECT_TRUE(target->ssaLine.IsEmpty());  // rebuilt by the copy when exported
  source->style.Text.Assign(u"changed");
  EXPECT_EQ(std::u16string(target->Text().c_str()), u"one");
  // Replacing the target before reading the source would destroy the very cues to be copied here.
  CopySubtitleList(target, target);  // onto itself: unchanged
  EXPECT_EQ(Texts(target), (std::vector<std::u16string>{u"one", u"two"}));
  Free(source);
  Free(target);
  EXPECT_EQ(target, nullptr);
}

TEST_F(SubtitleListCopyTest, SortsByOffset) {
  // A single cue has nothing to reorder, and the sort reports false.
  LSubtitleClip* one = Cue(3, u"c");
  EXPECT_FALSE(SortSubtitleList(one));
  // Offsets 300, -5, 100 become -5, 100, 300, so the negative start comes first and c, a, b reads
  // a, b, c.
  LSubtitleClip* list = Cue(300, u"c", Cue(-5, u"a", Cue(100, u"b")));
  EXPECT_TRUE(SortSubtitleList(list));
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  Free(one);
  Free(list);
}

}  // namespace
