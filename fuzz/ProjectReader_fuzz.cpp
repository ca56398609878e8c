// libFuzzer target: any bytes given to the project readers of both formats
// (and to the media pre-scans) end in a load result, never in a crash, a hang or an
// unbounded allocation. Media import is a stand-in that makes one clip per
// path, a sound and video pair for paths ending in "v".
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "project/Project.h"
#include "project/file/MediaListPreScan.h"
#include "project/file/OldProjectReader.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectLoadServices.h"
#include "project/sequence/Sequence.h"

namespace {

class FuzzClip : public LClip {
 public:
  explicit FuzzClip(int32_t type) : LClip(type) {}
  LClip* Clone() const override { return new FuzzClip(*this); }
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override {
    WriteBaseParams(text, full, rawTimes, project, otherClip);
  }
  void ReadParams(const LParamMap& map) override { ReadBaseParams(map); }

 protected:
  FuzzClip(const FuzzClip&) = default;
};

class FuzzServices : public LProjectLoadServices {
 public:
  int32_t ImportMediaFile(LProgressSink&, LMediaImportRequest& request) override {
    uint64_t n = 0;
    while (request.filePath[n]) ++n;
    const bool pair = n > 0 && request.filePath[n - 1] == u'v';
    auto* first = new FuzzClip(pair ? kClipAudio : kClipImage);
    if (request.clipHandle) first->handle = request.clipHandle;
    first->out = first->length = 5000;
    request.project->AddClip(first);
    if (pair) {
      auto* second = new FuzzClip(kClipVideo);
      if (request.linkedClipHandle) second->handle = request.linkedClipHandle;
      second->linkedClip = first->handle;
      first->linkedClip = second->handle;
      request.project->AddClip(second);
    }
    request.createdClip = first->handle;
    return 0;
  }
  LClip* MakeClip(int32_t type, int32_t) override {
    if (type == kClipSequence) return new LSequence();
    return new FuzzClip(type);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzServices services;
  SetProjectLoadServices(&services);
  const char* text = reinterpret_cast<const char*>(data);
  // The version the open stage would have read from the first line (the
  // older format's reader below 7); without one, the first byte picks it.
  int32_t version = size ? data[0] % 14 : 13;
  if (size > 8 && std::memcmp(data, "version=", 8) == 0 && data[8] >= '0' && data[8] <= '9')
    version = (data[8] - '0') * (size > 9 && data[9] >= '0' && data[9] <= '9' ? 10 : 1) +
              (size > 9 && data[9] >= '0' && data[9] <= '9' ? data[9] - '0' : 0);
  LProject project;
  LSilentProgressSink sink;
  LProjectLoadContext context;
  context.text = text;
  context.length = size;
  context.version = version;
  LArray<uint16_t> stale;
  if (version < 7)
    ReadOldProjectFile(project, sink, context);
  else
    ReadProjectFile(project, sink, context, stale);
  LClip* list = nullptr;
  bool relative = false;
  ScanProjectMedia(project, text, size, &list, &relative);
  FreeScannedMedia(list);
  ScanOldProjectMedia(project, text, size, &list, &relative);
  FreeScannedMedia(list);
  return 0;
}
