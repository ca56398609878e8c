/*
 * Connects the project model's audio service interface to the cache, the file openers, the clip
 * streams and the sequence mix. Most methods only pass the call on, adapting argument types on the
 * way; opening media, reading level envelopes and taking over a media clip's audio hold logic of
 * their own. The clip streams come back through here too: they open their decoded audio with the
 * registered services, which leads to OpenCachedAudioSource below. The one instance has no state
 * of its own.
 */
#include "render/audio/ProgramAudioServices.h"

#include <cstring>
#include <new>
#include <vector>

#include "app/LogFile.h"
#include "audio/AudioRangeSource.h"
#include "audio/SourceFormatConversion.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/WaveformPeakReader.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/SilentProgressSink.h"
#include "base/text/Strings.h"
#include "media/open/MediaOpen.h"
#include "project/AudioInfo.h"
#include "project/ProjectLookups.h"
#include "project/clips/Clip.h"
#include "render/audio/AudioInfoCache.h"
#include "render/audio/ClipAudioSource.h"
#include "render/audio/SequenceAudioMix.h"

// Ids pass between the model and the cache without translation, so the two sets of special values
// have to agree.
static_assert(kAudioCacheIdNone == kAudioCacheNoId && kAudioCacheIdSilence == kAudioCacheSilentId,
              "the model's cache ids are the cache's own");

namespace {

// The shared silent stream counts as no audio, even if its state is usable; otherwise a failed
// open could pass for success and the next opener would not be tried.
bool Usable(const LAudioSourceRef& stream) {
  return stream && stream->state == kAudioStateUsable && stream.get() != GetSilentAudioSource();
}

// The extensions the audio file opener has a reader of its own for (built in
// or registered): only for those is it worth asking after the media chain.
bool OpenerReadsExtension(const char16_t* path) {
  char16_t extension[kMaxPath];
  AudioFileExtension(path, extension);
  if (!extension[0]) return false;
  for (const char16_t* own : {u".wav", u".aif", u".aiff", u".aifc", u".gsm", u".voc", u".flac", u".mp3"})
    if (StrCompareW(extension, own) == 0) return true;
  // Readers registered at run time are asked only after the fixed list has no match.
  return FindAudioExtensionReader(extension) != nullptr;
}

// A channel count as the streams take it, without wrapping around.
uint8_t StreamChannels(int32_t channels) {
  // A plain cast would turn 256 into 0 and -1 into 255; clamping gives 255 and 0.
  return static_cast<uint8_t>(channels < 0 ? 0 : channels > 255 ? 255 : channels);
}

// Registration hands out a pointer to this object, so it has static lifetime.
LProgramAudioServices gServices;

}  // namespace

bool LProgramAudioServices::HasAudioCacheFiles(uint16_t cacheId) { return AudioCacheFilesExist(cacheId); }

LAudioSourceRef LProgramAudioServices::OpenMediaAudioSource(const char16_t* path, int32_t streamIndex) {
  if (!path || !path[0]) return LAudioSourceRef();
  LSilentProgressSink sink;
  // The leading :: is needed: inside this method the plain name finds the member function, which
  // takes other arguments.
  LAudioSourceRef stream = ::OpenMediaAudioSource(sink, path, streamIndex);
  if (Usable(stream)) return stream;
  if (OpenerReadsExtension(path)) {
    LAudioOpenContext context;
    context.progress = &sink;
    LAudioSourceRef file;
    // A zero return alone is not enough; the stream must also pass the same test as the one from
    // the media chain.
    if (OpenAudioFileSource(&file, path, &context) == 0 && Usable(file)) return file;
  }
  LogTwoTexts(u"No audio could be read from ", path);
  return LAudioSourceRef();
}

LAudioSourceRef LProgramAudioServices::CreateClipChainAudioSource(LHandle clip, const LAudioInfo& audio, int64_t inMs,
                                                                  int64_t outMs, const LEffectChain& chain) {
  // The false selects the full speed stage, not the fast preview form.
  return CreateClipAudioSource(clip, audio, inMs, outMs, chain, false);
}

LAudioSourceRef LProgramAudioServices::CreateClipAudio(LHandle clip, const LAudioSourceRef& stream, int64_t startMs,
                                                       int64_t endMs, const LEffectChain& chain) {
  return CreateClipAudioSourceOver(clip, stream, startMs, endMs, chain);
}

LAudioSourceRef LProgramAudioServices::CreateRangeAudioSource(const LAudioSourceRef& stream, int64_t startMs,
                                                              int64_t endMs) {
  return CreateAudioRangeSource(stream, startMs, endMs);
}

LAudioSourceRef LProgramAudioServices::BuildSequenceAudioSource(const LSequence& sequence, LProject* project,
                                                                int32_t mode, int32_t sampleRate, int32_t channels) {
  return CreateSequenceAudioMix(sequence, project, mode != 0, sampleRate, StreamChannels(channels));
}

// *entries must be null or a block from the checked allocator, because it is freed first. Every
// failure after that returns 0 and leaves it null; on success the caller owns the new block. The
// return value counts entries, not bytes.
int64_t LProgramAudioServices::ReadLevelEnvelope(const LAudioInfo& audio, uint16_t** entries, int64_t startFrame,
                                                 int64_t frameCount, LLevelEnvelopeOptions options) {
  if (!entries) return 0;
  CheckedFree(*entries);
  *entries = nullptr;
  LPeakReadOptions read;
  read.applyGain = options.applyGain;
  read.mono = options.mixToOne;
  std::vector<LAudioSegment> segments;
  if (!AudioInfoSegments(audio, &segments)) return 0;
  std::vector<uint8_t> pairs;
  // The peak reader fills a growing vector, which can throw; the exception is turned into a
  // reported failure so that it does not leave this interface.
  try {
    ReadSegmentPeaks(segments, audio.channels, startFrame, frameCount, read, &pairs);
  } catch (const std::bad_alloc&) {
    ReportAllocationFailure();
    return 0;
  }
  if (pairs.size() < 2) return 0;
  auto* out = static_cast<uint16_t*>(CheckedMalloc(pairs.size()));
  if (!out) return 0;
  // Each entry is one pair of level bytes as the peak file stores them.
  std::memcpy(out, pairs.data(), pairs.size());
  *entries = out;
  // Two bytes make one entry, so 1000 bytes of pairs are returned as 500.
  return static_cast<int64_t>(pairs.size() / 2);
}

bool LProgramAudioServices::LoadSavedAudioInfo(int16_t savedId, int64_t frames, LAudioInfo* info) {
  // Saved ids are signed and cache ids are not. Negative values are refused before the cast, since
  // -1 would otherwise become id 65535.
  return info && savedId >= 0 && LoadAudioInfoFromCacheId(info, static_cast<uint16_t>(savedId), frames);
}

void LProgramAudioServices::RebuildClipAudioInfo(LProject* project, LClip& clip) {
  if (!project) return;
  const LClip* original = FindProjectClip(project, clip.GetOriginalClipHandle());
  // Nothing changes when the clip is its own original or the original has no segments, so audio
  // the clip already has is not replaced by an empty record.
  if (original && original != &clip && original->audioInfo.segments) clip.SetAudioCacheInfo(original->audioInfo);
}

LAudioSourceRef LProgramAudioServices::OpenCachedAudioSource(const LAudioInfo& audio) {
  return OpenAudioInfoSource(audio);
}

LAudioSourceRef LProgramAudioServices::ConvertAudioFormat(const LAudioSourceRef& stream, int32_t sampleRate,
                                                          int32_t channels) {
  // The conversion works on a copy of the reference, so the caller's own still points to the
  // unconverted stream. An empty reference comes back empty.
  LAudioSourceRef converted = stream;
  if (converted) ConvertAudioSourceFormat(sampleRate, StreamChannels(channels), &converted);
  return converted;
}

void RegisterProgramAudioServices() { SetClipAudioServices(&gServices); }
