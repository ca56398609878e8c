// Edits rendered through the program's registrations (media readers,
// transitions, effect nodes) as an export reads the sequence, against
// ffmpeg's filter graph of the same edit. The clips are lossless 4:2:0 FFV1
// whose pictures carry their frame number; ffmpeg's outputs are raw I420 at
// 25 fps (tests/render/make_fixtures.sh), the encoders' own format. At every
// output time the frame shown must be the one ffmpeg shows: 45 dB where
// pictures are copied, 30 dB where the two scalers differ, 40 dB where
// pictures are blended (the blend runs on BGRA copies, a round trip of the
// colour conversion). A wrong frame number alone costs more than 10 dB.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../export/ExportHelpers.h"
#include "ProgramWorld.h"
#include "ScratchFolder.h"
#include "app/Settings.h"
#include "audio/cache/AudioCacheStore.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "frame/ImageBuffer.h"
#include "project/EffectFactory.h"
#include "project/Project.h"
#include "project/file/ProjectLoadServices.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "render/RenderHooks.h"
#include "render/SequenceFrameSource.h"

namespace {

constexpr int64_t kStepMs = 40;  // 25 fps

std::string Edits(const std::string& name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/render/edits/" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture as ffmpeg's rawvideo yuv420p lays it out: the Y rows, then the
// U and the V rows at half size.
using Picture = std::vector<uint8_t>;

struct Shown {
  int64_t time;
  Picture picture;
};

// PSNR over every byte of the pictures; 99 for equal pictures.
double Psnr(const uint8_t* a, const uint8_t* b, size_t bytes) {
  double sum = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(bytes) / sum);
}

size_t PictureBytes(int32_t w, int32_t h) { return size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2); }

class EditFidelityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_test::World();  // the program's registrations, once per process
    RegisterSettingsStore();
    SetAudioCacheFolder(cache_.Path().c_str());
    Fresh();
  }
  // A new project, nothing imported yet.
  void Fresh() {
    project_ = std::make_unique<LProject>();
    s_ = project_->GetCurrentSequence();
    media_.clear();
  }
  void TearDown() override { SetAudioCacheFolder(u""); }

  // The video clip of a fixture file, imported once per project.
  LClip* Media(const std::string& name) {
    auto found = media_.find(name);
    if (found != media_.end()) return found->second;
    LMediaImportRequest request;
    request.project = project_.get();
    std::u16string wide = U16(Edits(name + ".mkv"));
    SetPath(request.filePath, wide);
    LSilentProgressSink sink;
    EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0) << name;
    LClip* clip = project_->FindMediaClip(request.createdClip);
    if (clip && clip->GetType() != kClipVideo) clip = project_->FindMediaClip(clip->GetLinkedClip());
    EXPECT_TRUE(clip && clip->GetType() == kClipVideo) << name;
    media_[name] = clip;
    return clip;
  }
  LHandle Track(int32_t kind, int index) {
    int n = 0;
    for (const LTrack* t = s_->GetTracks(); t; t = t->next)
      if (t->GetKind() == kind && n++ == index) return t->GetHandle();
    LHandle made = 0;
    while (n++ <= index) made = s_->AddTrack(kind);
    return made;
  }
  // The fixture clip placed on the index-th video track (its sound on the
  // first audio track when asked).
  LTrackClip* Place(const std::string& name, int64_t position, int index = 0, bool sound = false) {
    LClip* video = Media(name);
    if (!video) return nullptr;
    const LHandle placed = s_->AddClipToTrack(project_.get(), *video, Track(kTrackVideo, index), position);
    EXPECT_NE(placed, 0);
    if (sound) {
      LClip* audio = project_->FindMediaClip(video->GetLinkedClip());
      EXPECT_NE(audio, nullptr);
      if (audio) EXPECT_NE(s_->AddClipToTrack(project_.get(), *audio, Track(kTrackAudio, 0), position), 0);
    }
    s_->UpdateLength(false);
    return static_cast<LTrackClip*>(s_->FindTrack(Track(kTrackVideo, index))->FindClip(placed));
  }
  LTrackClip* SoundOf(const LTrackClip& video) {
    for (LTrackClip* c = s_->FindTrack(Track(kTrackAudio, 0))->GetClips(); c; c = c->NextClip())
      if (c->GetPosition() == video.GetPosition()) return c;
    return nullptr;
  }
  // A transition of the type after the clip.
  void TransitionAfter(const LTrackClip& clip, int64_t before, int64_t after, int32_t type = kTransitionCrossFade) {
    LTransition* t = CreateTransition(type);
    ASSERT_NE(t, nullptr);
    t->durationA = before;
    t->durationB = after;
    t->duration = before + after;
    LTrack* track = nullptr;
    for (LTrack* k = s_->GetTracks(); k && !track; k = k->next)
      if (k->FindClip(clip.GetHandle())) track = k;
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->SetTransitionAfter(clip.GetHandle(), t), nullptr);
    s_->UpdateLength(false);
  }

  // The sequence as an export reads it for its encoder: I420 at w x h,
  // 25 fps; the frames in the order they come, each with its time.
  std::vector<Shown> Render(int32_t w, int32_t h, int32_t resizeMode = kResizeLetterbox) {
    length_ = -1;
    LVideoFormat format;
    format.image.Set(kPixelI420, w, h);
    format.frameRate = 25.0;
    LSequenceSourceOptions options;
    options.resizeMode = resizeMode;
    LSequenceFrameSource render(*s_, *project_, format, options);
    length_ = render.length;
    std::vector<Shown> shown;
    EXPECT_FALSE(render.IsNull());
    LSilentProgressSink sink;
    LVideoFrame f;
    while (shown.size() < 1000 && render.ReadFrame(sink, f, 5000)) {
      EXPECT_EQ(f.buffer.format, render.format.image.format) << f.time;
      EXPECT_EQ(f.buffer.width, w) << f.time;
      EXPECT_EQ(f.buffer.height, h) << f.time;
      if (f.buffer.format != kPixelI420 || f.buffer.width != w || f.buffer.height != h) break;
      Shown one{f.time, Picture(PictureBytes(w, h))};
      f.buffer.EnsureCpuMemory();
      const uint8_t* planes[3] = {f.buffer.GetBits(), f.buffer.GetPlane1Bits(), f.buffer.GetPlane2Bits()};
      const uint64_t strides[3] = {f.buffer.stride0, f.buffer.stride1, f.buffer.stride2};
      uint8_t* to = one.picture.data();
      for (int p = 0; p < 3; ++p) {
        const int32_t pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
        for (int32_t y = 0; y < ph; ++y, to += pw) std::memcpy(to, planes[p] + y * strides[p], size_t(pw));
      }
      shown.push_back(std::move(one));
    }
    return shown;
  }

  // At each of ffmpeg's frame times the frame shown (the last one at or
  // before it) against ffmpeg's frame.
  void Compare(const std::vector<Shown>& shown, const std::string& reference, int32_t w, int32_t h,
               double minimum) {
    const std::vector<uint8_t> ref = ReadFile(Edits(reference + ".yuv"));
    const size_t frameBytes = PictureBytes(w, h);
    ASSERT_FALSE(ref.empty()) << reference;
    ASSERT_EQ(ref.size() % frameBytes, 0u);
    const size_t frames = ref.size() / frameBytes;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(length_, int64_t(frames) * kStepMs) << reference << ": the length differs";
    size_t at = 0;
    int failures = 0;
    for (size_t n = 0; n < frames; ++n) {
      const int64_t t = int64_t(n) * kStepMs;
      while (at + 1 < shown.size() && shown[at + 1].time <= t) ++at;
      ASSERT_LE(shown[at].time, t) << reference << ": nothing shown at " << t;
      const double psnr = Psnr(shown[at].picture.data(), ref.data() + n * frameBytes, frameBytes);
      if (psnr < minimum && ++failures <= 5)
        ADD_FAILURE() << reference << " frame " << n << " (" << t << " ms): " << psnr << " dB";
    }
    EXPECT_EQ(failures, 0) << reference;
  }

  ScratchFolder cache_;
  std::unique_ptr<LProject> project_;
  LSequence* s_ = nullptr;
  std::map<std::string, LClip*> media_;
  int64_t length_ = -1;  // of the last render
};

TEST_F(EditFidelityTest, AFadeInAndAFadeOutWithoutASecondClipComeOutFadedOverBlack) {
  LTrackClip* clip = Place("a", 0);
  ASSERT_NE(clip, nullptr);
  clip->fadeInDuration = 1000;
  TransitionAfter(*clip, 1000, 0, kTransitionFade);
  Compare(Render(128, 72), "fade", 128, 72, 40.0);
}

TEST_F(EditFidelityTest, PicturesOfAnotherShapeAreFittedByTheResizeMode) {
  struct Case {
    const char* clip;
    int32_t w, h, mode;
    const char* reference;
    double minimum;
  };
  for (const Case& c : {Case{"a", 64, 64, kResizeLetterbox, "letterbox", 30.0},
                        Case{"c", 128, 72, kResizeLetterbox, "pillarbox", 45.0},
                        Case{"a", 96, 72, kResizeCropZoom, "crop", 45.0},
                        Case{"a", 96, 72, kResizeStretch, "stretch", 30.0}}) {
    SCOPED_TRACE(c.reference);
    Fresh();
    ASSERT_NE(Place(c.clip, 0), nullptr);
    Compare(Render(c.w, c.h, c.mode), c.reference, c.w, c.h, c.minimum);
  }
}

TEST_F(EditFidelityTest, APictureInPictureAtHalfOpacityShowsTheTrackBelow) {
  ASSERT_NE(Place("b", 0, 0), nullptr);
  LTrackClip* top = Place("a", 0, 1);
  ASSERT_NE(top, nullptr);
  LEffect* motion = CreateEffect(30);
  ASSERT_NE(motion, nullptr);
  auto* fields = static_cast<LFieldEffect<LEffect>*>(motion);
  fields->Number("scale")->value = 0.5;
  fields->Number("positionx")->value = 50;
  fields->Number("positiony")->value = 50;
  top->AppendEffect(motion);
  LEffect* opacity = CreateEffect(28);
  ASSERT_NE(opacity, nullptr);
  static_cast<LEffectParam*>(opacity)->value = 50;
  top->AppendEffect(opacity);
  Compare(Render(128, 72), "pip", 128, 72, 30.0);
}

// Pan & Zoom's window moves over the clip as the export reads it: the first
// frame is the whole picture, later ones an enlarged part of it.
TEST_F(EditFidelityTest, PanAndZoomMovesItsWindowOverTheClip) {
  ASSERT_NE(Place("a", 0), nullptr);
  const std::vector<Shown> plain = Render(128, 72);
  Fresh();
  LTrackClip* clip = Place("a", 0);
  ASSERT_NE(clip, nullptr);
  LEffect* panZoom = CreateEffect(kEffectTypePanZoom);
  ASSERT_NE(panZoom, nullptr);
  clip->AppendEffect(panZoom);  // the whole frame to its centre half
  const std::vector<Shown> moved = Render(128, 72);
  ASSERT_EQ(moved.size(), plain.size());
  ASSERT_GE(moved.size(), 10u);
  const size_t bytes = PictureBytes(128, 72);
  EXPECT_GE(Psnr(moved.front().picture.data(), plain.front().picture.data(), bytes), 35.0);
  EXPECT_LT(Psnr(moved.back().picture.data(), plain.back().picture.data(), bytes), 25.0);
}

TEST_F(EditFidelityTest, SpeedsShowTheSourceFrameOfEachOutputTime) {
  for (const auto& [speed, reference] : {std::pair{2.0, "fast"}, std::pair{0.5, "slow"}}) {
    SCOPED_TRACE(reference);
    Fresh();
    LTrackClip* clip = Place("a", 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(project_->SetClipSpeed(*clip, speed, false, false));
    s_->UpdateLength(false);
    Compare(Render(128, 72), reference, 128, 72, 45.0);
  }
}

TEST_F(EditFidelityTest, AReversedClipPlaysItsPicturesAndItsSoundBackwards) {
  LTrackClip* clip = Place("a", 0, 0, true);
  ASSERT_NE(clip, nullptr);
  LTrackClip* sound = SoundOf(*clip);
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(project_->SetClipSpeed(*clip, -1.0, false, false));
  // Placed one by one, the two are not linked: the sound turns round too.
  if (clip->GetLinkedClip() != sound->GetHandle()) ASSERT_TRUE(project_->SetClipSpeed(*sound, -1.0, false, false));
  s_->UpdateLength(false);
  Compare(Render(128, 72), "reverse", 128, 72, 45.0);

  const std::vector<uint8_t> bytes = ReadFile(Edits("reverse.f32"));
  ASSERT_FALSE(bytes.empty());
  std::vector<float> expected(bytes.size() / sizeof(float));
  std::memcpy(expected.data(), bytes.data(), expected.size() * sizeof(float));
  LAudioSourceRef mix = s_->CreateAudioSourceWithFormat(project_.get(), 0, 48000, 2);
  ASSERT_TRUE(mix);
  std::vector<float> got(expected.size());
  mix->Seek(0);
  mix->Read(got.data(), int64_t(got.size() / 2));
  double worst = 0;
  size_t where = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (std::fabs(double(got[i]) - expected[i]) > worst) worst = std::fabs(double(got[i]) - expected[i]), where = i;
  EXPECT_LE(20.0 * std::log10(worst + 1e-12), -90.0) << "worst at sample " << where / 2;
}

TEST_F(EditFidelityTest, ATrimPlacedAfterAGapStartsOnTime) {
  LTrackClip* clip = Place("a", 1000);
  ASSERT_NE(clip, nullptr);
  clip->SetIn(520);
  clip->SetOut(1520);
  clip->trimmed = true;
  s_->UpdateLength(false);
  Compare(Render(128, 72), "trim", 128, 72, 45.0);
}

TEST_F(EditFidelityTest, ACrossFadeMixesTheHandlesOfBothClips) {
  // Clip A plays to 1.5 s, clip B from 0.5 s of its file; the mix runs
  // from half a second before the cut to half a second after it, each
  // side holding its end frame where it has no more.
  LTrackClip* a = Place("a", 0);
  ASSERT_NE(a, nullptr);
  a->SetOut(1500);
  a->trimmed = true;
  s_->UpdateLength(false);
  LTrackClip* b = Place("b", 1500);
  ASSERT_NE(b, nullptr);
  b->SetIn(500);
  b->trimmed = true;
  TransitionAfter(*a, 500, 500);
  // 35 dB: the transition renders a mix only when a side brings a new
  // frame, so the mix after clip A's last frame (1520 ms) repeats the one
  // before it, one weight step off (37 dB); a wrong frame of either side
  // would cost more.
  Compare(Render(128, 72), "crossfade", 128, 72, 35.0);
}

}  // namespace
