// Render sources: binding a clip in a private copy, which clips carry sound,
// trimmed clips played whole, tracks laid over a placed clip, media files
// through the registered factory and tracks of the current sequence.
#include <gtest/gtest.h>

#include "SequenceRenderDoubles.h"
#include "render/LayerCompositor.h"
#include "render/RenderSource.h"
#include "render/SpliceFrameSource.h"

namespace {

// Judges the render sources by the kind of graph they return and by counts kept in the doubles,
// not by pictures. A source is made from a clip, a sequence, a track or a media path and then
// asked for a graph in a given format. This factory notes the path it was asked for, and the chain
// hook counts its calls and passes its input through; both are registered globally for the length
// of a test.
class FakeMedia : public LMediaSourceFactory {
 public:
  LFrameSourcePtr OpenVideo(const char16_t* path, const LVideoFormat& format) override {
    opened = path;
    return LFrameSourcePtr(new MarkedSource(format, 1000, 7, nullptr));
  }
  LAudioSourceRef OpenAudio(const char16_t*) override { return LAudioSourceRef::CreateSilence(0); }
  std::u16string opened;
};

class CountingChain : public LEffectChainRenderHook {
 public:
  LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain&,
                                          const LVideoFormat&) override {
    ++calls;
    return source;
  }
  int calls = 0;
};

class RenderSourceTest : public SequenceRenderTest {
 protected:
  void SetUp() override {
    SequenceRenderTest::SetUp();
    SetMediaSourceFactory(&media);
    SetEffectChainRenderHook(&chain);
  }
  void TearDown() override {
    // Both doubles are members of the fixture, so the global pointers to them must be cleared
    // before it is destroyed.
    SetMediaSourceFactory(nullptr);
    SetEffectChainRenderHook(nullptr);
    SequenceRenderTest::TearDown();
  }
  FakeMedia media;
  CountingChain chain;
};

TEST_F(RenderSourceTest, ATrackClipWithoutItsMediaClipRendersNothing) {
  const LHandle placed = Clip(0, 2000, 5);
  LTrackClip* clip = s->FindTrackClip(placed);
  // Only the media clip goes; the placed clip has to stay valid, since the source is built from it
  // next.
  project->DeleteMediaClip(clip->GetOriginalClipHandle());
  LClipSource source(*clip, *project, 0, {});
  EXPECT_EQ(source.GetClip()->GetHandle(), placed);
  EXPECT_EQ(source.MediaClip(), nullptr);
  // The answer is a null frame source, not a null pointer, so a caller can use it without a check.
  EXPECT_TRUE(source.GetVideoFrame(Format(160, 90))->IsNull());
  LSilentProgressSink sink;
  // Compared by pointer: silence is one shared source, not a new one for each call.
  EXPECT_EQ(source.GetAudio(sink).get(), GetSilentAudioSource());
}

TEST_F(RenderSourceTest, SoundComesFromLinkedClipsAndSequences) {
  TestClip* video = AddMedia(*project, kClipVideo, u"v", 1000);
  EXPECT_FALSE(LClipSource(*video, *project, 0, {}).HasAudio());
  EXPECT_TRUE(LClipSource(*video, *project, 0, {}).HasVideo());
  LClipSource sequence(*s, *project, 0, {});
  EXPECT_TRUE(sequence.HasAudio());
  EXPECT_TRUE(sequence.HasVideo());
}

TEST_F(RenderSourceTest, TrimPlaysTheWholeMediaOnlyWhenTheClipIsTrimmed) {
  TestClip* video = AddMedia(*project, kClipVideo, u"v", 4000);
  video->pictureWidth = 160;
  video->pictureHeight = 90;
  LClipSourceOptions o;
  o.trim = true;
  LClipSource whole(*video, *project, 0, o);
  whole.GetVideoFrame(Format(160, 90));
  EXPECT_EQ(hook.renders, 1);

  video->in = 1000;
  video->out = 3000;
  // whole works on its own copy of the clip, made before in and out were set, so it takes a new
  // source to see the trim.
  LClipSource trimmed(*video, *project, 0, o);
  LFrameSourcePtr graph = trimmed.GetVideoFrame(Format(160, 90));
  // The count runs on: one render from whole and two more for the trimmed clip, whose graph is a
  // splice.
  EXPECT_EQ(hook.renders, 3);
  EXPECT_NE(dynamic_cast<LSpliceFrameSource*>(graph.get()), nullptr);
  // Clones are independent of the original's copy.
  std::unique_ptr<LRenderSource> clone(trimmed.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetClipHandle(), video->GetHandle());
  EXPECT_NE(clone->GetClip(), trimmed.GetClip());
}

TEST_F(RenderSourceTest, OverlayLaysTheOtherTracksOverAPlacedClipOnly) {
  const LHandle placed = Clip(0, 2000, 5);
  LClipSourceOptions o;
  o.overlayMode = 2;
  TestClip* video = AddMedia(*project, kClipVideo, u"v", 1000);
  LClipSource bin(*video, *project, 0, o);
  // A clip that is not placed on a track has no neighbours to lay over it, so the overlay option
  // changes nothing.
  EXPECT_EQ(dynamic_cast<LLayerCompositor*>(bin.GetVideoFrame(Format(160, 90)).get()), nullptr);

  LClipSource onTrack(*s->FindTrackClip(placed), *project, 0, o);
  LFrameSourcePtr graph = onTrack.GetVideoFrame(Format(160, 90));
  auto* stack = dynamic_cast<LLayerCompositor*>(graph.get());
  // The compositor is there even when the clip is its only layer.
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(stack->layers, nullptr);
  EXPECT_EQ(stack->layers->next, nullptr) << "no other track has a clip there";
}

TEST_F(RenderSourceTest, MediaFilesOpenThroughTheFactoryWithTheirChain) {
  LMediaFileSource file;
  file.path = u"/media/clip.mkv";
  EXPECT_FALSE(file.GetVideoFrame(Format(64, 36))->IsNull());
  EXPECT_EQ(media.opened, u"/media/clip.mkv");
  // An empty chain must not reach the hook at all.
  EXPECT_EQ(chain.calls, 0);
  AddEffect(file.chain, 3);
  std::unique_ptr<LRenderSource> clone(file.Clone());
  // The effect was added to file, but the clone is asked for the graph, so the count of one shows
  // that Clone copies the chain.
  clone->GetVideoFrame(Format(64, 36));
  EXPECT_EQ(chain.calls, 1);
}

TEST_F(RenderSourceTest, TrackSourcesFindTheTrackInTheCurrentSequence) {
  Clip(0, 2000, 5);
  LTrackRenderSource track(VideoTrack(), project.get(), 9);
  EXPECT_EQ(track.GetClipHandle(), VideoTrack().GetHandle());
  // 50 frames over 2000 ms are 40 ms each.
  EXPECT_EQ(ReadAll(*track.GetVideoFrame(Format(160, 90))).size(), 50u);
  // This track was never added to the sequence, so looking it up finds nothing, and the source
  // answers with handle 0 and a null graph.
  LTrack stranger(kTrackVideo, false);
  LTrackRenderSource none(stranger, project.get(), 9);
  EXPECT_EQ(none.GetClipHandle(), 0);
  EXPECT_TRUE(none.GetVideoFrame(Format(160, 90))->IsNull());
}

}  // namespace
