// Test doubles for the services the project model asks of higher
// subsystems: an effect class and its factory, the clip services, settings,
// a minimal clip kind, the project's clip lookups, the audio services with a
// counting stream, and the transition dialogs; and a fixture around a real
// project.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/SettingsAccess.h"
#include "frame/ImageBuffer.h"
#include "base/media/AudioFilterSource.h"
#include "base/containers/CheckedAlloc.h"
#include "project/ClipAudioServices.h"
#include "project/ClipServices.h"
#include "project/ClipSwitches.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"
#include "project/Project.h"
#include "project/ProjectLookups.h"
#include "project/TransitionDialogs.h"
#include "project/clips/Clip.h"
#include "project/sequence/Sequence.h"

// An effect whose parameter string is kept as it is. "value" is the Speed
// Ramp percentage; keyframes are fractions of the clip; a nonzero sizeFactor
// multiplies the picture width.
class TestEffect : public LEffect {
 public:
  explicit TestEffect(int32_t type) : LEffect(type) {}
  LEffect* Clone() const override { return new TestEffect(*this); }
  bool Equals(const LEffect& other) const override {
    auto* o = dynamic_cast<const TestEffect*>(&other);
    return o && o->typeId == typeId && o->params == params && o->keys == keys;
  }
  bool IsActive() const override { return active; }
  bool HasKeyframes() const override { return !keys.empty(); }
  void WriteParams(LStringA* out) const override { out->AppendText(params.c_str()); }
  void ReadParams(const char* text) override { params = text; }
  bool GetKeyTimeRange(double* first, double* last) const override {
    if (keys.empty()) return false;
    *first = keys.front();
    *last = keys.back();
    return true;
  }
  void ShiftKeyframes(double delta) override {
    for (double& k : keys) k += delta;
  }
  void ScaleKeyframes(double factor) override {
    for (double& k : keys) k *= factor;
  }
  void SplitKeyframes(LEffect* other, double position) override {
    auto* o = static_cast<TestEffect*>(other);
    std::vector<double> before{}, after{position};
    for (double k : keys) (k <= position ? before : after).push_back(k);
    if (before.empty() || before.back() != position) before.push_back(position);
    keys = before;
    o->keys = after;
  }
  void AdjustOutputSize(int32_t* width, int32_t* height) const override {
    if (sizeFactor) *width *= sizeFactor;
  }

  std::string params;
  bool active = true;
  std::vector<double> keys;
  double value = 100.0;
  int32_t sizeFactor = 0;
};

// Makes TestEffects for the types the effect subsystem has; the retired
// blur conversions mark the parameter string they were given.
class TestEffectFactory : public LEffectFactory {
 public:
  LEffect* CreateEffect(int32_t type) override {
    bool exists = (type >= 1 && type <= 126 && type != 13 && type != 16 && !(type >= 18 && type <= 23) &&
                   type != 27 && type != 66 && type != 67 && type != 73 && type != 76 && type != 81 &&
                   type != 88 && type != 120) ||
                  type == 400 || (type >= 500 && type <= 1028 && type != 1015 && type != 1016 && type != 1023);
    if (!exists || refuse.count(type)) return nullptr;
    return new TestEffect(type);
  }
  void ConvertLegacyBlur(LEffect* blur, const char* params) override {
    static_cast<TestEffect*>(blur)->params = std::string("blur:") + params;
  }
  void ConvertLegacySharpen(LEffect* sharpen, const char* params) override {
    static_cast<TestEffect*>(sharpen)->params = std::string("sharpen:") + params;
  }
  double GetSpeedRampPercent(const LEffect& ramp) override { return static_cast<const TestEffect&>(ramp).value; }
  void SetAspectRatio(LEffect* effect, int32_t num, int32_t den) override {
    static_cast<TestEffect*>(effect)->params = "aspect " + std::to_string(num) + "/" + std::to_string(den);
  }
  void SetRotation(LEffect* effect, int32_t degrees, bool flipH, bool flipV) override {
    static_cast<TestEffect*>(effect)->params =
        "rotate " + std::to_string(degrees) + (flipH ? " h" : "") + (flipV ? " v" : "");
  }

  std::map<int32_t, bool> refuse;  // types for which no effect can be made
};

// The Speed Ramp map scales times by value / 100; pictures and video
// lengths come from what the test put in.
class TestClipServices : public LClipServices {
 public:
  int64_t MapSpeedRampTime(const LEffect& ramp, int64_t time, int64_t) override {
    return static_cast<int64_t>(static_cast<double>(time) * static_cast<const TestEffect&>(ramp).value / 100.0);
  }
  bool GetVideoFileLength(const char16_t*, int64_t* length) override {
    if (videoLength < 0) return false;
    *length = videoLength;
    return true;
  }
  bool ReadCachedPicture(uint16_t cacheId, uint32_t, LImageBuffer* picture) override {
    cachedAsked = cacheId;
    return Fill(cachedPixels, picture);
  }
  bool LoadImageFile(LImageBuffer* picture, const char16_t*, uint32_t) override {
    ++filesLoaded;
    return Fill(filePixels, picture);
  }
  uint16_t AllocVideoCacheId() override { return ++lastCacheId; }
  bool ReadImageSize(const char16_t* path, int32_t* w, int32_t* h) override {
    std::u16string p(path);
    const std::u16string name = p.substr(p.find_last_of(u'/') + 1);
    auto it = imageSizes.find(name);
    if (it == imageSizes.end()) return false;
    *w = it->second.first;
    *h = it->second.second;
    return true;
  }
  // Scaling fills the new size with the picture's first pixel.
  bool ScaleImage(const LImageBuffer& picture, int32_t w, int32_t h, LImageBuffer* scaled) override {
    scaledTo.push_back({w, h});
    scaled->Allocate(LImageFormat(picture.format, w, h));
    uint8_t* out = scaled->GetBits();
    const uint8_t* in = const_cast<LImageBuffer&>(picture).GetBits();
    if (!out || !in) return false;
    const uint64_t bpp = picture.format == kPixelBgr24 ? 3 : 4;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) memcpy(out + y * scaled->stride0 + x * bpp, in, bpp);
    return true;
  }

  // A picture of one row: format and the pixels as 32-bit values (16-bit
  // for ARGB1555); empty means no picture.
  struct Pixels {
    LPixelFormat format = kPixelBgra32;
    std::vector<uint32_t> values;
  };
  Pixels cachedPixels, filePixels;
  int64_t videoLength = -1;
  int filesLoaded = 0;
  int32_t cachedAsked = -1;
  uint16_t lastCacheId = 100;
  std::vector<std::pair<int32_t, int32_t>> scaledTo;
  std::map<std::u16string, std::pair<int32_t, int32_t>> imageSizes;  // by file name

 private:
  static bool Fill(const Pixels& pixels, LImageBuffer* picture) {
    if (pixels.values.empty()) return false;
    LImageFormat f;
    f.Set(pixels.format, static_cast<int32_t>(pixels.values.size()), 1);
    picture->Allocate(f);
    uint8_t* bits = picture->GetBits();
    if (!bits) return false;
    for (size_t i = 0; i < pixels.values.size(); ++i) {
      if (pixels.format == kPixelArgb1555) {
        uint16_t v = static_cast<uint16_t>(pixels.values[i]);
        memcpy(bits + 2 * i, &v, 2);
      } else {
        memcpy(bits + 4 * i, &pixels.values[i], 4);
      }
    }
    return true;
  }
};

// Settings read from a map "Section/Name" -> value.
inline std::map<std::u16string, int32_t>& TestSettings() {
  static std::map<std::u16string, int32_t> values;
  return values;
}

// Texts written, "Section/Name" -> text.
inline std::map<std::u16string, std::u16string>& TestWrittenSettings() {
  static std::map<std::u16string, std::u16string> values;
  return values;
}

inline const LSettingsFunctions kTestSettingsFunctions = {
    nullptr,
    [](const char16_t* section, const char16_t* name, int32_t def) {
      auto it = TestSettings().find(std::u16string(section) + u"/" + name);
      return it == TestSettings().end() ? def : it->second;
    },
    [](const char16_t* section, const char16_t* name, bool def) {
      auto it = TestSettings().find(std::u16string(section) + u"/" + name);
      return it == TestSettings().end() ? def : it->second != 0;
    },
    [](const char16_t* section, const char16_t* name, const char16_t* text) {
      TestWrittenSettings()[std::u16string(section) + u"/" + name] = text;
      return 0;
    },
    nullptr,
};

// A clip kind with nothing of its own but a media path and a picture size.
class TestClip : public LClip {
 public:
  explicit TestClip(int32_t type = kClipVideo) : LClip(type) {}
  LClip* Clone() const override { return new TestClip(*this); }
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override {
    WriteBaseParams(text, full, rawTimes, project, otherClip);
  }
  void ReadParams(const LParamMap& map) override { ReadBaseParams(map); }
  const char16_t* GetMediaPath() const override { return path.empty() ? nullptr : path.c_str(); }
  bool NeedsDecodeCache(const LProject*) const override { return decodeCache; }
  void GetDimensions(int32_t* width, int32_t* height) override {
    *width = pictureWidth;
    *height = pictureHeight;
  }
  void CountTracksForVideoCache(bool* holdsClip, int32_t* videoTracks) const override {
    *holdsClip = tracksHoldClips;
    *videoTracks = videoTrackCount;
  }
  int64_t GetFadeInDuration() const override { return fadeIn; }

  std::u16string path;
  bool decodeCache = false;
  int32_t pictureWidth = 0, pictureHeight = 0;
  bool tracksHoldClips = false;
  int32_t videoTrackCount = 0;
  int64_t fadeIn = 0;

 protected:
  TestClip(const TestClip&) = default;
};

// The clips of a project: FindMediaClip looks at them, FindClip also at the
// track clips of the sequences among them. Tests pass Project() as the
// project, which the lookups only compare with null.
class TestProjectLookups : public LProjectLookups {
 public:
  LClip* FindClip(const LProject* project, LHandle handle) override {
    if (LClip* c = FindMediaClip(project, handle)) return c;
    for (LClip* c : clips) {
      if (c->GetType() != kClipSequence) continue;
      if (LTrackClip* placed = static_cast<LSequence*>(c)->FindTrackClip(handle)) return placed;
    }
    return nullptr;
  }
  LClip* FindMediaClip(const LProject*, LHandle handle) override {
    for (LClip* c : clips)
      if (c->GetHandle() == handle) return c;
    return nullptr;
  }
  LClip* GetCurrentSequence(const LProject*) override { return currentSequence; }
  static LProject* Project() {
    static char token;
    return reinterpret_cast<LProject*>(&token);
  }

  std::vector<LClip*> clips;  // not owned
  LClip* currentSequence = nullptr;
};

// A mono stream whose frame i reads as the value i (frames = its length),
// with a label that tells which service built it.
class TestAudioSource : public LAudioSource {
 public:
  TestAudioSource(std::string what, int64_t frames, int32_t rate = 1000) : label(std::move(what)), length(frames) {
    sampleRate = rate;
  }
  void Read(float* buffer, int64_t n) override {
    for (int64_t i = 0; i < n; ++i, ++position) buffer[i] = position < length ? static_cast<float>(position) : 0.0f;
    reads.push_back(n);
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override { position = frame; }

  std::string label;
  int64_t length;
  int64_t position = 0;
  std::vector<int64_t> reads;
};

// Builds TestAudioSources labelled with what was asked for.
class TestClipAudioServices : public LClipAudioServices {
 public:
  bool HasAudioCacheFiles(uint16_t cacheId) override { return cacheId == cachedId; }
  LAudioSourceRef OpenMediaAudioSource(const char16_t* path, int32_t) override {
    if (std::u16string(path) == u"none") return LAudioSourceRef();
    return Make("file", fileFrames);
  }
  LAudioSourceRef CreateClipChainAudioSource(LHandle, const LAudioInfo&, int64_t inMs, int64_t outMs,
                                             const LEffectChain&) override {
    return Make("cache " + std::to_string(inMs) + "-" + std::to_string(outMs), outMs - inMs);
  }
  LAudioSourceRef CreateClipAudio(LHandle, const LAudioSourceRef& stream, int64_t startMs, int64_t endMs,
                                  const LEffectChain&) override {
    return Make(Label(stream) + " " + std::to_string(startMs) + "-" + std::to_string(endMs), endMs - startMs);
  }
  LAudioSourceRef CreateRangeAudioSource(const LAudioSourceRef& stream, int64_t startMs, int64_t endMs) override {
    return Make(Label(stream) + " range " + std::to_string(startMs) + "-" + std::to_string(endMs), endMs - startMs);
  }
  LAudioSourceRef BuildSequenceAudioSource(const LSequence&, LProject*, int32_t mode, int32_t rate,
                                           int32_t channels) override {
    return Make("mix " + std::to_string(rate) + "/" + std::to_string(channels), 0);
  }
  int64_t ReadLevelEnvelope(const LAudioInfo&, uint16_t** entries, int64_t start, int64_t count,
                            LLevelEnvelopeOptions) override {
    envelopeAsked = {start, count};
    CheckedFree(*entries);
    int64_t n = (count + 255) / 256;
    *entries = static_cast<uint16_t*>(CheckedMalloc(static_cast<uint64_t>(n) * sizeof(uint16_t)));
    for (int64_t i = 0; i < n; ++i) (*entries)[i] = static_cast<uint16_t>(i);
    return n;
  }

  bool LoadSavedAudioInfo(int16_t savedId, int64_t frames, LAudioInfo* info) override {
    loadsAsked.push_back(savedId);
    if (savedId != loadableId) return false;
    info->sampleRate = savedRate;
    return true;
  }
  void RebuildClipAudioInfo(LProject*, LClip& clip) override { rebuilt.push_back(clip.GetHandle()); }

  static std::string Label(const LAudioSourceRef& s) {
    auto* t = dynamic_cast<TestAudioSource*>(s.get());
    return t ? t->label : s.get() == GetSilentAudioSource() ? "silent" : "other";
  }

  uint16_t cachedId = 0;       // the one id whose cache files exist
  int64_t fileFrames = 100000;
  std::pair<int64_t, int64_t> envelopeAsked{-1, -1};
  int16_t loadableId = -1;  // the one saved id that loads
  int32_t savedRate = 22050;
  std::vector<int16_t> loadsAsked;
  std::vector<LHandle> rebuilt;

 private:
  static LAudioSourceRef Make(std::string label, int64_t frames) {
    return LAudioSourceRef(new TestAudioSource(std::move(label), frames));
  }
};

// The transition dialogs: confirm with the value set here (-1 cancels).
struct TestTransitionDialogs {
  static int64_t& DurationAnswer() {
    static int64_t answer = -1;
    return answer;
  }
  static int64_t& ShownAt() {
    static int64_t shown = -1;
    return shown;
  }
  static int& PropertiesShown() {
    static int shown = 0;
    return shown;
  }
  static bool Duration(void*, int64_t* duration, int64_t) {
    ShownAt() = *duration;
    if (DurationAnswer() < 0) return false;
    *duration = DurationAnswer();
    return true;
  }
  static bool Properties(void*, LTransition&, int64_t) {
    ++PropertiesShown();
    return true;
  }
};

// Registers the doubles for the length of a test and removes them after.
class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEffectFactory(&factory);
    SetClipServices(&services);
    TestSettings().clear();
    TestWrittenSettings().clear();
    SetSettingsFunctions(&kTestSettingsFunctions);
    SetClipSwitchesForTesting(0, 0);
    SetProjectLookups(&lookups);
    SetClipAudioServices(&audio);
    TestTransitionDialogs::DurationAnswer() = -1;
    TestTransitionDialogs::ShownAt() = -1;
    TestTransitionDialogs::PropertiesShown() = 0;
    SetTransitionDurationDialog(&TestTransitionDialogs::Duration);
    SetTransitionPropertiesDialog(&TestTransitionDialogs::Properties);
  }
  void TearDown() override {
    SetEffectFactory(nullptr);
    SetClipServices(nullptr);
    SetProjectLookups(nullptr);
    SetClipAudioServices(nullptr);
    SetTransitionDurationDialog(nullptr);
    SetTransitionPropertiesDialog(nullptr);
    SetSettingsFunctions(nullptr);
    SetClipSwitchesForTesting(-1, -1);
  }

  TestEffect* AddEffect(LEffectChain& chain, int32_t type) {
    auto* e = new TestEffect(type);
    chain.AppendEffect(e);
    return e;
  }

  TestEffectFactory factory;
  TestClipServices services;
  TestProjectLookups lookups;
  TestClipAudioServices audio;
};

// A real project: it registers its own lookups in place of the double.
class OpenProjectTest : public ProjectTest {
 protected:
  // A media clip added to the project's bin (in the root folder of its type
  // unless a folder is given).
  TestClip* AddMedia(LProject& p, int32_t type, const char16_t* name, int64_t duration = 10000,
                     const char16_t* path = nullptr, LHandle folder = 0) {
    auto* clip = new TestClip(type);
    clip->name.Assign(name);
    clip->out = clip->length = duration;
    if (path) clip->path = path;
    clip->folder = folder;
    if (folder == 0) p.ResolveClipFolder(&clip->folder, type);
    p.AddClip(clip);
    return clip;
  }
  // The index-th track of the kind.
  static LHandle TrackOf(const LSequence& s, int32_t kind, int index = 0) {
    for (const LTrack* t = s.GetTracks(); t; t = t->next)
      if (t->GetKind() == kind && index-- == 0) return t->GetHandle();
    return 0;
  }
  // Places a clip of source; its handle.
  static LHandle Place(LProject& p, LSequence& s, LClip& source, int32_t kind, int64_t position, int index = 0) {
    return s.AddClipToTrack(&p, source, TrackOf(s, kind, index), position);
  }
  // A new media clip of the duration (video for a video track, else sound)
  // placed on the first track of the kind; the track clip's handle.
  LHandle PlaceNewClip(LProject& p, LSequence& s, int32_t kind, int64_t position, int64_t duration) {
    TestClip* media = AddMedia(p, kind == kTrackVideo ? kClipVideo : kClipAudio, u"clip", duration);
    return Place(p, s, *media, kind, position);
  }
  // The positions of the clips of the first track of the kind, in list order.
  static std::vector<int64_t> ClipStarts(const LSequence& s, int32_t kind) {
    std::vector<int64_t> starts;
    for (const LTrackClip* c = s.FindTrack(TrackOf(s, kind))->GetClips(); c; c = c->NextClip())
      starts.push_back(c->GetPosition());
    return starts;
  }
};
