// Open → save → open → save, for a project with every kind of content and
// for one project of each older version, each also with CR LF line ends and
// a byte-order mark: the two saves agree and the loaded model is the one
// that was saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoundTripFixture.h"
#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "project/clips/ClipBookmark.h"

namespace {

std::string U8(const char16_t* w) { return LUtf8Buf(w).text; }

struct Variant {
  const char* name;
  bool crlf;
  bool mark;
};
constexpr Variant kVariants[] = {{"LF", false, false}, {"CR LF", true, false}, {"mark", false, true},
                                 {"mark and CR LF", true, true}};

std::vector<std::string> BookmarkNames(const LClip& clip) {
  std::vector<std::string> names;
  for (const LClipBookmark* b = clip.GetBookmarks(); b; b = b->next) names.push_back(U8(b->name));
  return names;
}

class ProjectRoundTripTest : public RoundTripTest {
 protected:
  // Loads the text of the version, saves, loads that and saves again: the
  // two saves must agree. The first save.
  std::string RoundTrip(const std::string& text, int32_t version) {
    LProject first;
    EXPECT_EQ(Load(first, text, version), 0);
    const std::string saved = Save(first);
    LProject second;
    EXPECT_EQ(Load(second, saved, 13), 0) << saved;
    EXPECT_EQ(WithoutPerSaveLines(Save(second)), WithoutPerSaveLines(saved));
    return saved;
  }
};

TEST_F(ProjectRoundTripTest, EveryKindOfContentComesBackInEveryLineEnding) {
  LProject p;
  BuildFull(p);
  const std::string original = Save(p);
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(WithoutPerSaveLines(RoundTrip(TextVariant(original, v.crlf, v.mark), 13)),
              WithoutPerSaveLines(original));

    // What the text shows only in part: the pair's own names and links,
    // paths without a carriage return, bookmark order.
    LProject q;
    ASSERT_EQ(Load(q, TextVariant(original, v.crlf, v.mark), 13), 0);
    for (const LClip* c = p.GetCurrentState()->clips; c; c = c->next) {
      const LClip* loaded = q.FindMediaClip(c->GetHandle());
      ASSERT_TRUE(loaded) << U8(c->name.c_str());
      EXPECT_EQ(loaded->GetType(), c->GetType());
      EXPECT_EQ(U8(loaded->name.c_str()), U8(c->name.c_str()));
      EXPECT_EQ(loaded->GetLinkedClip(), c->GetLinkedClip());
      EXPECT_EQ(BookmarkNames(*loaded), BookmarkNames(*c));
      if (auto* file = dynamic_cast<const TestClip*>(c))
        EXPECT_EQ(static_cast<const TestClip*>(loaded)->path, file->path);
    }
    const LSequence* s = p.GetCurrentSequence();
    for (const LTrack* t = s->GetTracks(); t; t = t->next)
      for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
        const LTrackClip* loaded = q.FindTrackClip(c->GetHandle());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetLinkedClip(), c->GetLinkedClip());
        EXPECT_EQ(BookmarkNames(*loaded), BookmarkNames(*c));
        EXPECT_EQ(loaded->GetPosition(), c->GetPosition());
      }
    EXPECT_EQ(q.GetCurrentState()->currentSequence, p.GetCurrentState()->currentSequence);
  }
}

TEST_F(ProjectRoundTripTest, EachOlderVersionOpensAgainAfterItsFirstSave) {
  // Versions 7 to 12: today's records under the older version line (the
  // reader repairs what each wrote differently).
  LProject p;
  BuildFull(p);
  const std::string current = Save(p);
  std::vector<std::pair<int32_t, std::string>> texts;
  for (int32_t version = 7; version <= 12; ++version)
    texts.emplace_back(version, "version=" + std::to_string(version) + current.substr(current.find('\n')));

  // Versions 1 to 6 in their own record forms, and a version-2 project
  // whose sequence has no sound track at all.
  ScratchFolder scratch;
  OldVersionMedia(scratch);
  for (int32_t version = 1; version <= 6; ++version) texts.emplace_back(version, OldVersionText(version, true));
  texts.emplace_back(2, OldVersionText(2, false));

  for (const auto& [version, text] : texts) {
    SCOPED_TRACE("version " + std::to_string(version) + "\n" + text.substr(0, 200));
    std::string firstSave;
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(v.name);
      LProject q;
      CopyMaxPathW(q.projectPath, scratch.Path("p.kqj").c_str());
      const std::string saved = [&] {
        LProject first;
        CopyMaxPathW(first.projectPath, scratch.Path("p.kqj").c_str());
        EXPECT_EQ(Load(first, TextVariant(text, v.crlf, v.mark), version), 0);
        return Save(first);
      }();
      EXPECT_EQ(Load(q, saved, 13), 0) << saved;
      EXPECT_EQ(WithoutPerSaveLines(Save(q)), WithoutPerSaveLines(saved));
      // Every line ending gives the same project.
      if (firstSave.empty()) firstSave = saved;
      EXPECT_EQ(WithoutPerSaveLines(saved), WithoutPerSaveLines(firstSave));
      const LSequence* s = q.GetCurrentSequence();
      ASSERT_TRUE(s);
      EXPECT_GE(s->CountTracks(kTrackAudio), 1);
      EXPECT_GE(s->CountTracks(kTrackVideo), 1);
    }
  }
}

}  // namespace
