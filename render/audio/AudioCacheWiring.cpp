#include "render/audio/AudioCacheWiring.h"

#include "audio/cache/AudFileSource.h"
#include "audio/cache/AudioAnalysisJob.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "base/files/DataFolders.h"
#include "base/files/FileFacts.h"
#include "base/files/Paths.h"
#include "base/threads/SilentProgressSink.h"
#include "media/open/MediaOpen.h"
#include "project/AudioInfo.h"
#include "project/SoundCacheFolder.h"

namespace {

// The project's audio records hold their segments' ids in the store.
class LStoreHolders final : public LAudioCacheHolders {
 public:
  void AddHolder(uint16_t cacheId) override { AddAudioCacheIdRef(cacheId); }
  void ReleaseHolder(uint16_t cacheId) override { ReleaseAudioCacheId(cacheId); }
};

class LStoreFolder final : public LSoundAnalysisCache {
 public:
  void SetFolder(const char16_t* folder) override { SetAudioCacheFolder(folder); }
  void MoveToFolder(const char16_t* folder) override { MoveAudioCacheFolder(folder); }
};

LStoreHolders gHolders;
LStoreFolder gFolder;

int32_t ReadAudCacheFile(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext*) {
  *out = OpenAudCacheFile(path);
  return 0;
}

}  // namespace

LAudioSourceRef OpenAnalysisSource(const char16_t* path, int32_t streamIndex, bool mediaFile) {
  // Jobs run on queue workers without a progress window of their own.
  LSilentProgressSink sink;
  if (mediaFile) return OpenMediaAudioSource(sink, path, streamIndex);
  LAudioOpenContext context;
  context.progress = &sink;
  LAudioSourceRef stream;
  int32_t status = OpenAudioFileSource(&stream, path, &context);
  if (status != 0 && (!stream || stream->state == kAudioStateUsable))
    return LAudioSourceRef::CreateSilence(kAudioStateSourceMissing);
  if (!stream) stream.Reset();
  return stream;
}

void RegisterAudioCacheServices() {
  RegisterAudioExtensionReader(u".aud", ReadAudCacheFile);
  SetAnalysisSourceOpener(OpenAnalysisSource);
  SetAudioCacheHolders(&gHolders);
  SetSoundAnalysisCache(&gFolder);
}

bool SetUpAudioCacheFolder() {
  // Older versions kept the cache in "soundcache" of the user data folder;
  // starting from there lets the move below carry its files over.
  char16_t data[kMaxPath];
  char16_t older[kMaxPath];
  if (GetUserDataFolder(data) && CombinePath(older, data, u"soundcache") && FileExists(older))
    SetAudioCacheFolder(older);
  char16_t folder[kMaxPath];
  return SetUpSoundCacheFolder(folder);
}
