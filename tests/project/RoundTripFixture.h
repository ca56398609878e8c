// A fixture for open → save → open tests: a project with every kind of
// content the file holds, loading a text with the reader of its version,
// saving to text, and the texts compared without the lines that change with
// every save.
#pragma once

#include <atomic>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "ProjectLoadDoubles.h"
#include "ScratchFolder.h"
#include "base/containers/CheckedAlloc.h"
#include "project/Project.h"
#include "project/file/OldProjectReader.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Transition.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"

// The text without the handle counter (a load draws handles) and the
// checksum that covers it.
inline std::string WithoutPerSaveLines(const std::string& text) {
  std::string out, line;
  for (char c : text) {
    line += c;
    if (c != '\n') continue;
    if (line.rfind("hindex=", 0) != 0 && line.rfind("checksum=", 0) != 0) out += line;
    line.clear();
  }
  return out + line;
}

// The text as another editor may leave it: CR LF line ends (a line that
// ends so already stays), a byte-order mark.
inline std::string TextVariant(const std::string& text, bool crlf, bool mark) {
  std::string out = mark ? "\xEF\xBB\xBF" : "";
  for (size_t i = 0; i < text.size(); ++i) {
    if (crlf && text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

class RoundTripTest : public ProjectLoadTest {
 protected:
  // The reader of the version fills p; its result.
  int32_t Load(LProject& p, const std::string& text, int32_t version) {
    if (version >= 7) return Read(p, text, version);
    LProjectLoadContext context;
    context.text = text.data();
    context.length = text.size();
    context.version = version;
    return ReadOldProjectFile(p, sink, context);
  }
  static std::string Save(const LProject& p) {
    LStringA text;
    EXPECT_TRUE(WriteProjectText(p, &text, false));
    return std::string(text.c_str(), text.length);
  }

  TestFileClip* Media(LProject& p, int32_t type, const char16_t* name, const char16_t* path, int64_t length) {
    auto* c = new TestFileClip(type);
    c->name.Assign(name);
    c->path = path;
    c->out = c->length = length;
    p.ResolveClipFolder(&c->folder, type);
    p.AddClip(c);
    load.media[path] = {type, length, false};
    return c;
  }

  // Every clip kind, three sequences (one nested), six tracks in the first,
  // a video with its sound clip (each with a name of its own) placed as a
  // linked pair, effects with keyframes, transitions, groups, bookmarks
  // (several per owner), subtitle cues on two tracks, tags.
  void BuildFull(LProject& p) {
    LSequence* s1 = p.GetCurrentSequence();
    TestFileClip* sound = Media(p, kClipAudio, u"Holiday sound", u"/m/holiday.mp4", 20000);
    TestFileClip* video = Media(p, kClipVideo, u"Holiday", u"/m/holiday.mp4", 20000);
    load.media[u"/m/holiday.mp4"] = {kClipVideo, 20000, true};
    sound->linkedClip = video->handle;
    video->linkedClip = sound->handle;
    TestFileClip* image = Media(p, kClipImage, u"Beach", u"/m/beach.png", 5000);
    TestFileClip* frames = Media(p, kClipImageSequence, u"Frames", u"/m/seq/f0001.png", 4000);
    TestFileClip* music = Media(p, kClipAudio, u"Music", u"/m/music.wav", 30000);
    auto inPlace = [&](int32_t type, const char16_t* name, int64_t length) {
      auto* c = new TestFileClip(type);
      c->name.Assign(name);
      c->out = c->length = length;
      p.ResolveClipFolder(&c->folder, type);
      p.AddClip(c);
      return c;
    };
    TestFileClip* blank = inPlace(kClipBlank, u"Blank", 3000);
    blank->colour = 0x336699;
    TestFileClip* text = inPlace(kClipText, u"Words & = %", 4000);
    TestFileClip* title = inPlace(kClipTitle, u"Title", 3000);
    TestFileClip* holdVideo = inPlace(kClipPlaceholderVideo, u"Hold V", 2000);
    inPlace(kClipPlaceholderAudio, u"Hold A", 2000);
    TestFileClip* joined = inPlace(kClipJoinedVideo, u"Joined", 6000);
    LSequence* s2 = p.AddNewSequence();
    LSequence* s3 = p.AddNewSequence();
    p.SetCurrentSequence(s1->GetHandle());
    for (int32_t kind : {kTrackVideo, kTrackVideo, kTrackAudio, kTrackAudio}) s1->AddTrack(kind);

    // The first sequence: the linked pair, a picture after it with a
    // cross-fade, the nested sequence, a slowed sound, text and title over
    // them, frames and placeholders further on.
    const LHandle tv = Place(p, *s1, *video, kTrackVideo, 0);
    const LHandle ta = Place(p, *s1, *sound, kTrackAudio, 0);
    for (const auto& [one, other] : {std::pair{tv, ta}, std::pair{ta, tv}}) {
      s1->FindTrackClip(one)->SetLinkedClip(other);
      s1->FindTrackClip(one)->SetOut(10000);
    }
    const LHandle ti = Place(p, *s1, *image, kTrackVideo, 10000);
    AddTransition(*s1, tv, 2, u"");
    const LHandle tn = Place(p, *s1, *s2, kTrackVideo, 20000);
    s2->AddTrack(kTrackVideo);
    const LHandle tf = Place(p, *s1, *frames, kTrackVideo, 30000);
    AddTransition(*s1, tf, 34, u"0.100000 0.200000 0.300000 0.400000");
    Place(p, *s1, *holdVideo, kTrackVideo, 40000);
    const LHandle tt = Place(p, *s1, *text, kTrackVideo, 0, 1);
    Place(p, *s1, *title, kTrackVideo, 5000, 2);
    Place(p, *s1, *blank, kTrackVideo, 9000, 2);
    const LHandle tl = Place(p, *s1, *music, kTrackAudio, 20000, 1);
    LTrackClip* slowed = s1->FindTrackClip(tl);
    slowed->GetEffectChain().speed = 2.0;
    slowed->SetLength(music->length / 2);  // what a load makes of speed 2
    slowed->SetOut(music->length / 2);
    // Effects: parameters with keyframes, on a track clip and a media clip
    // (a preset the store does not hold loads as "Custom").
    auto effect = [&](LEffectChain& chain, int32_t type, const char* params) {
      TestEffect* e = AddEffect(chain, type);
      e->params = params;
      e->SetPresetName(u"Custom");
    };
    effect(s1->FindTrackClip(ti)->GetEffectChain(), 5, "amount=3&keys=0:1;0.5:2;1:3");
    effect(s1->FindTrackClip(ti)->GetEffectChain(), 7, "x=1");
    effect(s1->FindTrackClip(tt)->GetEffectChain(), 30, "scale=1&keys=0:1;1:2");
    effect(image->GetEffectChain(), 7, "");

    // The third sequence: clips of its own.
    Place(p, *s3, *joined, kTrackVideo, 0);
    Place(p, *s3, *music, kTrackAudio, 1000);

    // Groups, bookmarks (several per owner), subtitles, tags.
    for (const std::vector<LHandle>& members : {std::vector<LHandle>{tv, ti}, std::vector<LHandle>{tn, tt}}) {
      auto* group = new LClipGroup();
      for (LHandle m : members) group->AddMember(m);
      s1->AddClipGroup(group);
    }
    s1->AddBookmark(u"end", 40000, 0xFF);
    s1->AddBookmark(u"start", 0, 0xFF00);
    s1->FindTrackClip(tn)->AddBookmark(u"second", 200, 1);
    s1->FindTrackClip(tn)->AddBookmark(u"first", 100, 2);
    image->AddBookmark(u"z", 300, 0);
    image->AddBookmark(u"y & =", 200, 0);
    s3->AddBookmark(u"only", 10, 3);
    s1->GetMainSubtitleTrack().name.Assign(u"Main");
    auto* channel = new LSubtitleTrack();
    channel->name.Assign(u"Second");
    const LHandle channelHandle = channel->handle;
    LSubtitleTrack* list = channel;
    s1->AppendSubtitleChannels(list);
    for (const auto& [track, offset, words] : {std::tuple{s1->GetMainSubtitleTrack().handle, 1000, u"Hello"},
                                               std::tuple{channelHandle, 5000, u"Bonjour"}}) {
      auto* cue = new LSubtitleClip();
      cue->offset = offset;
      cue->style.Text.Assign(words);
      EXPECT_TRUE(s1->AddSubtitleClipToTrack(track, cue));
    }
    LStringMap tags;
    tags.SetString(u"Title", u"Trip");
    p.SetFileProperties(tags);
    p.wizardUsed = true;
    p.cacheId = 0x1234567890;
  }

  // A project of an older version (1 to 6) in that version's record forms:
  // files, sub-clips, sequence clips, a transition, effects, subtitles and
  // overlays (from version 3), sound tracks and sound clips (when sound),
  // bookmarks. Its media lie in the folder OldVersionMedia fills.
  static std::string OldVersionText(int32_t version, bool sound) {
    const std::string v = std::to_string(version);
    return "version=" + v + "\nhindex=5\n" + (version == 6 ? "filefolders=1\nh=60&name=FF\n" : "") +
           "folders=1\nh=61&name=F\nfiles=3&relativepath=1\nh=10&type=2&path=p.png\nh=11&type=2&path=p.png\n"
           "h=12&type=1&path=a.wav\nclips=1\nh=13&hfile=10&out=500&name=part\n"
           "sequenceclips=2\nh=20&hfile=10&in=0&out=1000\nh=21&hfile=11&in=0&out=1000\n"
           "transitions=1\nhclipA=20&hclipB=21&durationA=300&durationB=300&type=2\n"
           "effects=1\nhclip=20&effectobjects=1&type0=5&data0=n%3D0.25\n" +
           (version >= 3 ? "subtitleclips=1\nh=50&text=Hi&position=100\noverlayclips=1\n"
                           "h=41&text=Hello&duration=500&position=0&vscrollrate=-1\n"
                         : "") +
           "sequence=20,21\n" +
           (sound ? "tracks=1\nname=A\nsoundclips=1&relativepath=1\n"
                    "h=30&position=0&trackno=0&cutlistaudio=path0%3Da.wav%26length0%3D44100\n"
                  : "tracks=0\nsoundclips=0\n") +
           "bookmarks=2\nname=one&position=1\nname=two&position=2\n";
  }
  void OldVersionMedia(const ScratchFolder& scratch) {
    WriteBytes(scratch.Native("p.png"), "x");
    WriteBytes(scratch.Native("a.wav"), "x");
    load.media[scratch.Path("p.png")] = {kClipImage, 9000, false};
    load.media[scratch.Path("a.wav")] = {kClipAudio, 9000, false};
    // The preset the old brightness effect maps to, as the store holds it.
    load.presets[{5, u"Default Preset"}] = u"";
  }

  // A transition of the type after the clip on the first video track.
  static void AddTransition(LSequence& s, LHandle after, int32_t type, const char16_t* data) {
    LTransition* t = CreateTransition(type);
    t->durationA = t->durationB = 0;
    if (data[0]) t->SetData(data);
    s.FindTrack(TrackOf(s, kTrackVideo))->SetTransitionAfter(after, t);
  }
};

// While alive, only the index-th CheckedMalloc (from 0) fails; Made() tells
// how many were asked for.
class FailOneAllocation {
 public:
  explicit FailOneAllocation(int64_t index) {
    Count().store(0);
    Index().store(index);
    SetRawAllocatorForTesting(&Allocate);
  }
  ~FailOneAllocation() { SetRawAllocatorForTesting(nullptr); }
  FailOneAllocation(const FailOneAllocation&) = delete;
  FailOneAllocation& operator=(const FailOneAllocation&) = delete;
  int64_t Made() const { return Count().load(); }

 private:
  static std::atomic<int64_t>& Count() {
    static std::atomic<int64_t> count{0};
    return count;
  }
  static std::atomic<int64_t>& Index() {
    static std::atomic<int64_t> index{-1};
    return index;
  }
  static void* Allocate(size_t n) { return Count().fetch_add(1) == Index().load() ? nullptr : std::malloc(n); }
};
