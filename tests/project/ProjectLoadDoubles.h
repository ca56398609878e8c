// Doubles for loading project files: a file clip that writes its path, and
// load services whose media import makes clips from a table (path, kind,
// length, sound, linked pair) and that record what the reader asked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "base/text/CharsetConversion.h"
#include "base/threads/ProgressSink.h"
#include "project/ModelLoadServices.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectLoadServices.h"
#include "project/file/RecordAppend.h"
#include "project/RecordValues.h"

// A media clip whose record carries its path, as file clips do.
class TestFileClip : public TestClip {
 public:
  // The base class receives the type unchanged, so one class stands in for video, sound, image and
  // blank clips alike.
  explicit TestFileClip(int32_t type) : TestClip(type) {}
  LClip* Clone() const override { return new TestFileClip(*this); }
  void ReadParams(const LParamMap& map) override {
    ReadBaseParams(map);
    colour = static_cast<uint32_t>(map.GetInt("color", 0));
  }
  uint32_t colour = 0;  // a blank clip's "color"
  // A short record stops after the base parameters, so two clips that differ just in link or path
  // can have equal short records. The full form adds the link and then the encoded path, with the
  // largest 64-bit number as the limit for the cut.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override {
    WriteBaseParams(text, full, rawTimes, project, otherClip);
    if (!full) return;
    AppendInt64Param(text, "&hlinked=%I64d", linkedClip);
    text->Append("&path=");
    AppendEncodedCut(text, path.c_str(), ~uint64_t{0});
    text->Terminate();
  }

 protected:
  // Protected, so outside code copies a clip through Clone and gets the whole derived object,
  // never a sliced one.
  TestFileClip(const TestFileClip&) = default;
};

// A test fills media, presets, cacheRoot and freeIds before loading, and reads the recording
// vectors and maps afterwards. Nothing here clears the recordings, so several loads in one test
// add up in them.
class TestLoadServices : public LModelLoadServices {
 public:
  struct Media {
    int32_t kind = kClipVideo;
    int64_t length = 10000;
    bool sound = false;  // a video with sound: a sound clip and a linked video clip
  };

  // Answers 0 when clips were made, 1 for a cancelled import and 2 for a path the media table
  // lacks. The request is recorded before any of this is decided, so imported and requests also
  // hold the cancelled and failed ones.
  int32_t ImportMediaFile(LProgressSink& progress, LMediaImportRequest& request) override {
    imported.push_back(request.filePath);
    requests.push_back(request);
    // The path has already been pushed, so the count starts at 1: a value of 2 cancels the second
    // import, after the first has made its clips. The default of -1 matches no count.
    if (cancelImportAt == static_cast<int>(imported.size())) return 1;
    progress.SetProgress(0.5);
    auto it = media.find(request.filePath);
    if (it == media.end()) {
      failed.push_back(request.filePath);
      return 2;
    }
    const Media& m = it->second;
    LProject& p = *request.project;
    // A handle of 0 in the request keeps whatever handle the clip has. Any other value is set
    // before AddClip, so the clip enters the project under the handle that the file's other
    // records refer to. The out point equals the length, so the clip spans its whole media.
    auto make = [&](int32_t kind, LHandle handle) {
      auto* clip = new TestFileClip(kind);
      if (handle != 0) clip->handle = handle;
      clip->folder = request.folderHandle;
      clip->path = request.filePath;
      clip->out = clip->length = m.length;
      clip->name.Assign(u"imported");
      p.AddClip(clip);
      return clip;
    };
    // The sound clip takes the request's main handle and the video the linked one, and the sound
    // is reported as the created clip. A reader that expects the video there would pick the wrong
    // half of the pair.
    if (m.kind == kClipVideo && m.sound) {
      TestFileClip* sound = make(kClipAudio, request.clipHandle);
      TestFileClip* video = make(kClipVideo, request.linkedClipHandle);
      // Both clips must exist before this step, because each one stores the other's final handle.
      sound->linkedClip = video->handle;
      video->linkedClip = sound->handle;
      request.createdClip = sound->handle;
    } else {
      request.createdClip = make(m.kind, request.clipHandle)->handle;
    }
    return 0;
  }
  // Sequences have to be real ones, since the reader puts tracks and clips into them. Other types,
  // including titles of a type other than 99, become file clips that can hold a path.
  LClip* MakeClip(int32_t type, int32_t titleType) override {
    if (type == kClipSequence) return new LSequence();
    if (type == kClipTitle && titleType == 99) return nullptr;  // an unknown title type
    return new TestFileClip(type);
  }
  // The cast fails for a sequence made by MakeClip, which is no TestClip, and the path is then
  // dropped without an error.
  void SetClipFilePath(LClip& clip, const char16_t* path) override {
    if (auto* c = dynamic_cast<TestClip*>(&clip)) c->path = path;
  }
  void AnalyseClipSound(LProject&, LClip& clip, void*) override { analysed.push_back(clip.GetHandle()); }
  bool HasPresetStore() override { return true; }
  // The type and the exact name together form the key, so one name may serve two effect types. On
  // a miss the caller's text is left as it was. The name must not be null, because a string is
  // built from it.
  bool LoadEffectPreset(int32_t type, const char16_t* name, LStringW* text) override {
    auto it = presets.find({type, name});
    if (it == presets.end()) return false;
    text->Assign(it->second.c_str());
    return true;
  }
  // The factor makes a remapped length easy to tell from an untouched one: 1000 comes back as
  // 3000.
  int64_t GetTimeRemapLength(const LEffect&, int64_t length) override { return length * 3; }
  void RecordFailedClipFile(const char16_t* path, const char16_t* message) override {
    failedFiles.push_back(std::u16string(path) + u": " + message);
  }
  // Parameters as "type name=value" and keyframes as "type name@position=value".
  bool SetEffectParam(LEffect& effect, const char* name, double value) override {
    params.push_back(Describe(effect, name) + "=" + Number(value));
    return true;
  }
  bool AddEffectKeyframe(LEffect& effect, const char* name, double position, double value) override {
    params.push_back(Describe(effect, name) + "@" + Number(position) + "=" + Number(value));
    return true;
  }
  void SetTextClipText(LClip& clip, const char16_t* text) override { clipTexts[clip.GetHandle()] = text; }
  void SetTextClipScrolling(LClip& clip, int32_t mode) override { scrolling[clip.GetHandle()] = mode; }
  // Each cue becomes one line of handle, text, position+duration, height and face. Handle 7 with
  // text "Hi" at 1000 for 500, height 20 and face "Arial" gives "7 Hi 1000+500 20 Arial".
  bool AddOldSubtitle(LSequence&, const LOldSubtitle& cue) override {
    subtitles.push_back(std::to_string(cue.handle) + " " + LUtf8Buf(cue.text).text + " " + std::to_string(cue.position) +
                        "+" + std::to_string(cue.duration) + " " + std::to_string(cue.height) + " " +
                        LUtf8Buf(cue.face).text);
    return true;
  }
  // Without a cacheRoot this answers false and leaves the buffer alone, so tests that set none
  // load without a cache folder.
  bool GetCacheRoot(char16_t* folder) override {
    if (cacheRoot.empty()) return false;
    CopyMaxPathW(folder, cacheRoot.c_str());
    return true;
  }
  // The queue goes first, one id per call: {-1, 5} answers 0, then 5. Once it is empty, the real
  // generator takes over if there is a cacheRoot; without one the answer stays 0.
  int64_t NewCacheId() override {
    if (freeIds.empty()) return cacheRoot.empty() ? 0 : LProjectLoadServices::NewCacheId();
    const int64_t id = freeIds.front();
    freeIds.erase(freeIds.begin());
    return id < 0 ? 0 : id;
  }
  void SetVideoCacheFolder(const char16_t* folder, const uint8_t*) override { videoCacheFolder = folder; }

  static std::string Describe(const LEffect& e, const char* name) {
    return std::to_string(e.typeId) + " " + (name ? name : "value");
  }
  // The %g format keeps six significant digits and drops trailing zeros: 0.50 becomes "0.5" and
  // 1234567 becomes "1.23457e+06". Expected strings in tests have to be written that way.
  static std::string Number(double v) {
    char text[32];
    snprintf(text, sizeof text, "%g", v);
    return text;
  }

  // Keys are matched exactly, case included, and must equal the path as the reader passes it,
  // after it has resolved a relative one.
  std::map<std::u16string, Media> media;
  std::map<std::pair<int32_t, std::u16string>, std::u16string> presets;
  std::vector<std::u16string> imported, failed;
  std::vector<LMediaImportRequest> requests;
  std::vector<LHandle> analysed;
  std::vector<std::u16string> failedFiles;
  std::vector<std::string> params;
  std::map<LHandle, std::u16string> clipTexts;
  std::map<LHandle, int32_t> scrolling;
  std::vector<std::string> subtitles;
  std::u16string cacheRoot, videoCacheFolder;
  std::vector<int64_t> freeIds;  // answered by NewCacheId first; -1 in it answers 0
  int cancelImportAt = -1;
};

// A sink that counts cancel questions and answers yes from a given one on.
class TestLoadSink : public LProgressSink {
 public:
  // The increment comes first, so questions are counted even when cancelAt is 0 and nothing is
  // cancelled. With cancelAt 3 the answers are no, no, yes, and yes from then on.
  bool IsCancelled() override { return ++asked >= cancelAt && cancelAt > 0; }
  // Waits return at once, so loading under this sink spends no real time: a plain delay counts as
  // over, a wait for handles as timed out.
  LWaitResult WaitMs(uint32_t) override { return LWaitResult::kSignalled; }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t) override { return LWaitResult::kTimedOut; }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return LWaitResult::kTimedOut; }
  void SetText(const char16_t* text, int32_t) override { texts.push_back(text); }
  void SetProgress(double f) override { fractions.push_back(f); }

  int64_t asked = 0;
  int64_t cancelAt = 0;
  std::vector<std::u16string> texts;
  std::vector<double> fractions;
};

// The same, keeping the error texts too.
class TestErrorSink : public TestLoadSink {
 public:
  void ShowError(const char16_t* text) override { errors.push_back(text); }
  std::vector<std::u16string> errors;
};

// Registers the load services double beside the model doubles.
class ProjectLoadTest : public OpenProjectTest {
 protected:
  void SetUp() override {
    OpenProjectTest::SetUp();
    SetProjectLoadServices(&load);
  }
  // The pointer registered in SetUp refers to a member of this fixture, so it is withdrawn before
  // the fixture goes away, and before the base class takes down its own doubles.
  void TearDown() override {
    SetProjectLoadServices(nullptr);
    OpenProjectTest::TearDown();
  }

 public:
  // Reads the text into p; the result code.
  int32_t Read(LProject& p, const std::string& text, int32_t version = 13, const LPathReplacement* replacements = nullptr) {
    LProjectLoadContext context;
    context.text = text.data();
    context.length = text.size();
    context.version = version;
    context.replacements = replacements;
    // Empties the array that several Read calls share, so afterwards it holds the entries of the
    // last read alone.
    stale.used = 0;
    const int32_t result = ReadProjectFile(p, sink, context, stale);
    // The context dies with this call, so its two flags are copied out for the test to check.
    unsupportedTransitions = context.unsupportedTransitions;
    unsupportedEffects = context.unsupportedEffects;
    return result;
  }

  TestLoadServices load;
  TestLoadSink sink;
  LArray<uint16_t> stale;
  bool unsupportedTransitions = false, unsupportedEffects = false;
};
