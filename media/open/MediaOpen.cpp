/*
 * Opens media files as picture sources, sound sources or both by asking a chain of readers in turn
 * until one gives a usable source. The readers come from one shared table set through
 * SetMediaOpenReaders, and a slot is tested for null before it is called; the FFmpeg openers are
 * called directly. Refused extensions and empty files are turned away first, and disc paths take
 * their own branch. Where the sink reports a cancel between steps, the search stops with an empty
 * or silent result.
 */
#include "media/open/MediaOpen.h"

#include <atomic>

#include "base/system/Components.h"
#include "base/files/Paths.h"
#include "base/optical/DvdVideoImage.h"
#include "base/text/TextCompare.h"
#include "media/containers/AviProbes.h"
#include "media/ffmpeg/DiscByteSource.h"
#include "media/ffmpeg/FfmpegOpen.h"
#include "platform/FileSystem.h"

namespace {

// Only the pointer is kept, so the installed table must outlive every open that uses it.
std::atomic<const LMediaOpenReaders*> gReaders{nullptr};
const LMediaOpenReaders kNone;

// The open functions fetch the table once and keep the reference, so one call works with the same
// table from start to end.
const LMediaOpenReaders& Readers() {
  const LMediaOpenReaders* readers = gReaders.load();
  return readers ? *readers : kNone;
}

constexpr const char16_t* kProtectedMessage = u"Could not open protected file.";

// The file's extension is lower-cased before the comparison, so list entries are written in lower
// case with their dot.
bool ExtensionIs(const char16_t* path, std::initializer_list<const char16_t*> list) {
  char16_t extension[260];
  GetLowerFileExtension(extension, path);
  for (const char16_t* e : list)
    if (TextEquals(extension, e)) return true;
  return false;
}

// A regular file with at least one byte.
bool HasContent(const char16_t* path) {
  LFileInfo info;
  return PlatformGetFileInfoFollow(path, &info) && info.kind == kFileKindFile && info.size > 0;
}

bool FfmpegInstalled() {
  char16_t path[260];
  return FindInstalledComponent(u"ffmpeg23x64", path);
}

bool IsDiscPath(const char16_t* path) {
  int kind = ClassifyDiscPath(path);
  return kind == kDiscPathTitle || kind == kDiscPathImage;
}

bool Usable(const LAudioSourceRef& audio) { return audio.get() && audio->state == kAudioStateUsable; }

// Takes a reader's answer when it gave a source object at all.
void Take(LAudioSourceRef& current, LAudioSource* answer) {
  // An unusable answer also replaces the earlier one, so callers test Usable after each Take.
  if (answer) current = LAudioSourceRef(answer);
}

// A file known to have no audio stream is a final answer too: its silence is correct and needs no
// further reader.
bool DirectShowAudioCounts(const LAudioSourceRef& audio) {
  return Usable(audio) || audio->state == kAudioStateNoAudioStream;
}

// Audio for a video opened by a demultiplexer: its own audio first, then
// FFmpeg's.
void CompleteAudio(LProgressSink& sink, const char16_t* path, LAudioSourceRef* audio) {
  *audio = LAudioSourceRef(GetSilentAudioSource());
  if (Readers().containerAudio) Take(*audio, Readers().containerAudio(path, -1));
  // With FFmpeg installed, even a "no audio stream" answer gets a second look; without it that
  // answer stands.
  if (Usable(*audio) || (audio->get()->state == kAudioStateNoAudioStream && !FfmpegInstalled())) return;
  *audio = OpenFfmpegAudioSource(sink, path, nullptr, -1);
}

}  // namespace

// A null path counts as refused, which lets the open functions use this as their null check before
// touching the path.
bool IsRefusedMediaExtension(const char16_t* path) {
  return !path || ExtensionIs(path, {u".com", u".dll", u".exe", u".pdf", u".txt", u".kqj", u".kqv"});
}

void SetMediaOpenReaders(const LMediaOpenReaders* readers) { gReaders.store(readers); }

LFrameSourcePtr OpenMediaVideoSource(LProgressSink& sink, const char16_t* path, bool softwareDecoding) {
  LFrameSourcePtr none;
  if (sink.IsCancelled() || IsRefusedMediaExtension(path)) return none;
  // Of disc images only DVD-Video ones have pictures; any other ".iso"
  // goes on to the sound and picture importers without a reader trying it.
  if (ExtensionIs(path, {u".iso"}) && !IsDvdVideoImage(path)) return none;
  const LMediaOpenReaders& readers = Readers();
  if (IsDiscPath(path)) {
    // Disc titles are the disc reader's alone.
    if (readers.discVideo) {
      LFrameSourcePtr disc(readers.discVideo(path));
      if (!disc->IsNull()) return disc;
    }
    return none;
  }
  if (!HasContent(path) || sink.IsCancelled()) return none;
  if (ExtensionIs(path, {u".asf", u".wmv"}) && readers.windowsMediaVideo) {
    bool protectedContent = false;
    LFrameSourcePtr wm(readers.windowsMediaVideo(path, &protectedContent));
    if (!wm->IsNull()) return wm;
    // Protected content ends the search; any other failure goes on to the next readers.
    if (protectedContent) return none;
  }
  if (sink.IsCancelled()) return none;
  if (readers.containerVideo) {
    LFrameSourcePtr own(readers.containerVideo(path, softwareDecoding));
    if (!own->IsNull()) return own;
  }
  if (sink.IsCancelled()) return none;
  LFrameSourcePtr ffmpeg = OpenFfmpegVideoSourceEnsured(sink, path);
  if (!ffmpeg->IsNull()) return ffmpeg;
  if (sink.IsCancelled() || !readers.directShowVideo) return none;
  LFrameSourcePtr shown(readers.directShowVideo(path));
  return shown->IsNull() ? none : shown;
}

LAudioSourceRef OpenMediaAudioSource(LProgressSink& sink, const char16_t* path, int32_t stream) {
  LAudioSourceRef current(GetSilentAudioSource());
  const LMediaOpenReaders& readers = Readers();
  bool disc = path && IsDiscPath(path);
  // This return also covers a null path, so the disc classification below can rely on a real one.
  if (IsRefusedMediaExtension(path) || (!disc && !HasContent(path))) return current;
  // Only disc titles go to the disc reader here; a disc image carries on to the container and
  // FFmpeg steps.
  if (readers.discAudio && ClassifyDiscPath(path) == kDiscPathTitle) {
    Take(current, readers.discAudio(path));
    if (Usable(current)) return current;
  }
  if (ExtensionIs(path, {u".asf", u".wmv", u".wma"}) && readers.windowsMediaAudio) {
    bool protectedContent = false;
    LAudioSource* wm = readers.windowsMediaAudio(path, &protectedContent);
    if (protectedContent) {
      // Wrapping the unwanted source in a reference that ends at once releases it.
      if (wm) LAudioSourceRef release(wm);
      sink.ShowError(kProtectedMessage);
      return LAudioSourceRef(GetSilentAudioSource());
    }
    Take(current, wm);
    if (Usable(current)) return current;
  }
  if (sink.IsCancelled()) return LAudioSourceRef(GetSilentAudioSource());
  // An .mp3 with FFmpeg installed can thus pass through five tries: this reader, FFmpeg, the
  // container reader, FFmpeg again, then DirectShow.
  if (!disc && readers.soundFile && ExtensionIs(path, {u".mp3", u".flac"})) {
    Take(current, readers.soundFile(path));
    if (Usable(current)) return current;
  }
  // Sound files of the lossy codecs go to FFmpeg ahead of the own
  // demultiplexers and the platform role: it drops the encoder delay and
  // padding their headers mark (LAME/Xing, the MP4 edit list, the ADTS and
  // WMA decoders' priming) as ffmpeg's own decode does, so a clip starts on
  // its first sample and ends on its last.
  if (!disc && FfmpegInstalled() && ExtensionIs(path, {u".mp3", u".m4a", u".aac", u".adts", u".wma"})) {
    LAudioSourceRef decoded = OpenFfmpegAudioSource(sink, path, nullptr, stream);
    if (Usable(decoded)) return decoded;
  }
  if (readers.containerAudio) {
    Take(current, readers.containerAudio(path, stream));
    if (Usable(current)) return current;
  }
  current = OpenFfmpegAudioSource(sink, path, nullptr, stream);
  if (Usable(current)) return current;
  if (readers.directShowAudio) {
    LAudioSourceRef shown(readers.directShowAudio(path));
    if (DirectShowAudioCounts(shown)) return shown;
  }
  // States of unusable answers gathered on the way are dropped in favour of the shared silent
  // source.
  return LAudioSourceRef(GetSilentAudioSource());
}

void OpenMediaVideoAndAudio(LProgressSink& sink, const char16_t* path, LFrameSourcePtr* video, LAudioSourceRef* audio) {
  // This return, the empty-file one and the protected-file one leave both outputs as the caller
  // passed them; a search that runs to its end clears them.
  if (IsRefusedMediaExtension(path)) return;
  const LMediaOpenReaders& readers = Readers();
  if (IsDiscPath(path)) {
    if (readers.discVideoAndAudio) readers.discVideoAndAudio(path, video, audio);
    if (!readers.discVideoAndAudio || (*video)->IsNull()) {
      video->Clear();
      *audio = LAudioSourceRef(GetSilentAudioSource());
    }
    return;
  }
  if (!HasContent(path)) return;
  if (ExtensionIs(path, {u".asf", u".wmv"}) && readers.windowsMediaVideo) {
    bool protectedContent = false;
    LFrameSourcePtr wm(readers.windowsMediaVideo(path, &protectedContent));
    if (!wm->IsNull()) {
      video->Assign(wm);
      if (readers.windowsMediaAudio) *audio = LAudioSourceRef(readers.windowsMediaAudio(path, &protectedContent));
      if (!DirectShowAudioCounts(*audio)) *audio = OpenFfmpegAudioSource(sink, path, nullptr, -1);
      return;
    }
    if (protectedContent) {
      sink.ShowError(kProtectedMessage);
      return;
    }
  }
  // Unlike the picture-only open, an installed FFmpeg goes ahead of the container reader here, so
  // one opener serves both streams. OpenDML AVI files skip this step and reach FFmpeg only after
  // the container reader.
  if (FfmpegInstalled() && !IsOpenDmlAvi(path) && OpenFfmpegVideoAndAudio(sink, path, video, audio, nullptr)) return;
  if (readers.containerVideo) {
    LFrameSourcePtr own(readers.containerVideo(path, true));
    if (!own->IsNull()) {
      video->Assign(own);
      CompleteAudio(sink, path, audio);
      return;
    }
  }
  if (OpenFfmpegVideoAndAudio(sink, path, video, audio, nullptr)) return;
  if (readers.directShowVideo) {
    LFrameSourcePtr shown(readers.directShowVideo(path));
    if (!shown->IsNull()) {
      video->Assign(shown);
      CompleteAudio(sink, path, audio);
      return;
    }
  }
  video->Clear();
  *audio = LAudioSourceRef(GetSilentAudioSource());
}
