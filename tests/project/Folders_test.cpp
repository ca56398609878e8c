// Bin folders and clip groups: records, the folder kinds and types of clip
// types, the folder limit, resolving a clip's folder, and handle lists.
#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"
#include "Utf.h"
#include "project/bins/Folder.h"
#include "project/sequence/ClipGroup.h"

namespace {

// Turns folders and groups into plain strings, so a test can compare a whole record or member list
// at once and see the difference when it fails.
class FolderTest : public OpenProjectTest {
 protected:
  static std::string Record(const LFolder& f) {
    LStringA text;
    f.WriteRecord(&text);
    return text.c_str();
  }
  static std::string Record(const LClipGroup& g) {
    LStringA text;
    g.WriteRecord(&text);
    return text.c_str();
  }
  // A space follows each handle, the last one too, so expected strings end in a space.
  static std::string Members(const LClipGroup& g) {
    std::string s;
    for (uint64_t i = 0; i < g.members.used; ++i) s += std::to_string(g.members.items[i]) + " ";
    return s;
  }
};

TEST_F(FolderTest, RootFolderRecord) {
  LFolder f;
  f.handle = 7;
  f.name.Assign(u"Videos");
  f.kind = 3;
  f.folderType = kFolderVideos;
  EXPECT_EQ(Record(f), "h=7&name=Videos&hfolder=0&open=0&type=3&foldertype=1");
}

TEST_F(FolderTest, RecordReading) {
  struct Case {
    const char* record;
    LHandle handle;  // 0: the constructed one
    bool open;
    LHandle parent;
  };
  // Handles that are empty or negative are passed over and the constructed one stays. Whether the
  // folder is open depends on the parent: without one it loads closed even with open=1, and with
  // one a missing key means open. The last case has a parent beyond 32 bits.
  for (const Case& c : {Case{"h=12&open=1", 12, false, 0},           // top level loads closed
                        Case{"h=-5&open=1&hfolder=3", 0, true, 3},   // keeps its own handle
                        Case{"h=&hfolder=3", 0, true, 3},            // open by default
                        Case{"open=0&hfolder=3", 0, false, 3},
                        Case{"hfolder=6000000000&open=1", 0, true, 6000000000}}) {
    LFolder f;
    const LHandle constructed = f.handle;
    EXPECT_EQ(f.ReadRecord(c.record), 0);
    EXPECT_EQ(f.handle, c.handle ? c.handle : constructed) << c.record;
    EXPECT_EQ(f.open, c.open) << c.record;
    EXPECT_EQ(f.parent, c.parent) << c.record;
  }
  // The name holds the separators & and +, accented letters and a character that takes two UTF-16
  // units, so both escaping and conversion are tried. The parent 9 matters as well: at top level
  // the folder would be read back closed and the records would differ.
  LFolder named(u"Rock & Roll + \u00e9t\u00e9 \U0001F3B5", 9);
  named.open = true;
  named.kind = 5;
  named.folderType = kFolderAudio;
  LFolder read;
  read.ReadRecord(Record(named).c_str());
  EXPECT_EQ(Record(read), Record(named));
  EXPECT_EQ(U8(read.name.c_str()), "Rock & Roll + \u00e9t\u00e9 \U0001F3B5");
}

TEST_F(FolderTest, FolderKindsAndTypesOfClipTypes) {
  // The three arrays run in parallel by index and must stay equally long. Kind and folder type are
  // separate mappings: clip types 3 and 14 share kind 3 but have folder types 1 and 0, and type 7
  // gets 0 for both.
  const int32_t types[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14};
  const int32_t kinds[] = {2, 2, 3, 2, 5, 6, 0, 3, 3, 5, 3, 3};
  const int32_t folderTypes[] = {4, 4, 1, 4, 2, 3, 0, 1, 1, 2, 1, 0};
  for (size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(GetFolderKindOfClipType(types[i]), kinds[i]) << types[i];
    EXPECT_EQ(GetFolderTypeOfClipType(types[i]), folderTypes[i]) << types[i];
  }
}

TEST_F(FolderTest, ResolvingTheFolderOfAClip) {
  LProject p;
  LProjectState* state = p.GetCurrentState();
  const LHandle images = p.FindRootFolder(kClipImage);
  const LHandle audio = p.FindRootFolder(kClipAudio);
  const LHandle videos = p.FindRootFolder(kClipVideo);
  // One user folder sits below a root and the other stands at top level; the cases below show that
  // this decides which clips each of them accepts.
  const LHandle underImages = state->AddNamedFolder(u"Mine", images);
  const LHandle topUser = state->AddNamedFolder(u"Top", 0);
  struct Case {
    LHandle folder;
    int32_t type;
    LHandle expected;
  };
  // A folder is kept when it suits the clip type and is otherwise replaced by the root folder for
  // that type. "Mine" takes images and text from its parent's kind but sends a title to the
  // videos, whereas "Top" has no such parent and keeps even audio. Handle 0 and the unknown 424242
  // both fall back to the root.
  for (const Case& c : {Case{0, kClipTitle, videos}, Case{underImages, kClipImage, underImages},
                        Case{underImages, kClipText, underImages}, Case{underImages, kClipTitle, videos},
                        Case{audio, kClipVideo, videos}, Case{audio, kClipAudio, audio},
                        Case{topUser, kClipAudio, topUser}, Case{424242, kClipBlank, images}}) {
    LHandle folder = c.folder;
    p.ResolveClipFolder(&folder, c.type);
    EXPECT_EQ(folder, c.expected) << c.folder << " " << c.type;
  }
}

TEST_F(FolderTest, FoldersAreAddedUpToTheLimit) {
  LProject p;
  LProjectState* state = p.GetCurrentState();
  const LHandle top = state->AddNamedFolder(u"Top", 0);
  EXPECT_EQ(state->folders->handle, top);  // at the head
  EXPECT_EQ(state->currentFolder, top);
  const LHandle child = state->AddNamedFolder(u"Child", top);
  EXPECT_NE(child, 0);
  EXPECT_EQ(state->currentFolder, top);  // only top-level folders become current
  // Passing false puts the folder at the end of the list, which is why its next pointer is null.
  LFolder* tail = state->AddFolder(false);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->next, nullptr);
  while (state->CountFolders() < kMaxFolders) ASSERT_NE(state->AddFolder(true), nullptr);
  // At the limit each way of adding reports failure by its own return type: a null pointer here,
  // and handle 0 from the two calls below.
  EXPECT_EQ(state->AddFolder(true), nullptr);
  EXPECT_EQ(state->AddNamedFolder(u"More", 0), 0);
  EXPECT_EQ(p.CreateRootFolder(kClipVideo), 0);
  // Removing one folder frees the slot that lets a later CreateRootFolder succeed. The child is
  // not removed with it and keeps a parent handle that no longer finds a folder.
  p.RemoveFolder(top);
  EXPECT_EQ(p.FindFolder(top), nullptr);
  EXPECT_EQ(p.FindFolder(child)->parent, top);  // children keep naming it
  EXPECT_NE(p.CreateRootFolder(kClipVideo), 0);
  EXPECT_EQ(p.CreateRootFolder(kClipTrackClip), 0);  // no root folder for that kind
}

TEST_F(FolderTest, GroupRecords) {
  LClipGroup g;
  g.AddMember(12);
  g.AddMember(40);
  EXPECT_EQ(Record(g), "members=2&hmember0=12&hmember1=40");
  LClipGroup read;
  read.AddMember(99);
  // Reading replaces the earlier member 99. The missing hmember1 still takes its place as 0, so
  // later members keep their index.
  read.ReadRecord("members=3&hmember0=7000000000&hmember2=5");
  EXPECT_EQ(Members(read), "7000000000 0 5 ");
  // This record has two keys, so at most two members are read, and the second is 0 because it has
  // no key.
  read.ReadRecord("members=1000000&hmember0=8");  // the count cannot exceed the record
  EXPECT_EQ(Members(read), "8 0 ");
  read.ReadRecord("");
  EXPECT_EQ(Members(read), "");
  EXPECT_TRUE(g.Contains(40));
  EXPECT_FALSE(g.Contains(41));
  LClipGroup copy(g);
  EXPECT_EQ(Record(copy), Record(g));
}

TEST_F(FolderTest, GroupSplitsAtATime) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* video = AddMedia(p, kClipVideo, u"v", 1000);
  const LHandle early = Place(p, *s, *video, kTrackVideo, 0);
  const LHandle late = Place(p, *s, *video, kTrackVideo, 5000);
  const LHandle exact = Place(p, *s, *video, kTrackAudio, 3000);
  LClipGroup g, other;
  // The members are added out of time order, and 777 names no clip in the sequence.
  for (LHandle h : {late, early, LHandle{777}, exact}) g.AddMember(h);
  // Clips starting at or after 3000 move to the other group, so the one at exactly 3000 goes too.
  // The unknown handle stays behind, and both groups keep the order in which members were added.
  g.SplitAt(other, *s, 3000);
  EXPECT_EQ(Members(g), std::to_string(early) + " 777 ");
  EXPECT_EQ(Members(other), std::to_string(late) + " " + std::to_string(exact) + " ");
}

TEST_F(FolderTest, HandleLists) {
  LHandleItem* list = nullptr;
  // PushHandle inserts at the head, so the list runs opposite to the order of the loop.
  for (LHandle h : {3, 7, 5, 3, 5}) PushHandle(list, h);  // 5 3 5 7 3
  // The first occurrence from the head survives: 5 3 5 7 3 becomes 5 3 7.
  RemoveDuplicateHandles(list);
  std::string s;
  for (const LHandleItem* i = list; i; i = i->next) s += std::to_string(i->handle) + " ";
  EXPECT_EQ(s, "5 3 7 ");
  AppendHandle(list, 9);
  EXPECT_EQ(list->next->next->next->handle, 9);
  // The list pointer is passed by reference and set to null, so it does not dangle afterwards.
  FreeHandleList(list);
  EXPECT_EQ(list, nullptr);
}

}  // namespace
