#include "render/ProgramMediaImport.h"

#include "audio/mp4tags/Mp4TagBoxes.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/FileFacts.h"
#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "base/text/Strings.h"
#include "media/ContentProbe.h"
#include "image/still/StillImageFront.h"
#include "media/index/VideoIndexJob.h"
#include "media/open/MediaOpen.h"
#include "media/open/StreamListing.h"
#include "project/Project.h"
#include "project/clips/ImageClip.h"
#include "project/clips/ImageExtensions.h"
#include "project/clips/ImageList.h"
#include "project/clips/ImageSequenceClip.h"
#include "project/clips/SoundClip.h"
#include "project/clips/VideoClip.h"
#include "render/audio/AudioInfoCache.h"

namespace {

constexpr int32_t kImported = 0, kCancelled = 1, kFailed = 2;

bool Usable(const LAudioSourceRef& stream) {
  return stream && stream->state == kAudioStateUsable && stream.get() != GetSilentAudioSource() &&
         stream->GetLength() > 0;
}

// Path, name (the file's name part), folder and source range of a new clip.
void PlaceClip(LFileClip& clip, const LMediaImportRequest& request, LHandle handle, int64_t lengthMs) {
  if (handle != 0) clip.handle = handle;
  clip.SetFilePath(request.filePath);
  char16_t name[kMaxPath];
  GetFileNamePart(name, request.filePath);
  clip.name.Assign(name);
  clip.folder = request.folderHandle != 0 ? request.folderHandle
                                          : request.project->FindRootFolder(clip.GetType());
  clip.in = 0;
  clip.length = clip.out = lengthMs > 0 ? lengthMs : 0;
}

// Pictures without time: the still formats and JPEG, but not an animated
// GIF or WebP, which play as video.
bool IsStillPicture(const char16_t* path) {
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  const bool jpeg = StrCompareW(extension, u"jpg") == 0 || StrCompareW(extension, u"jpeg") == 0 ||
                    StrCompareW(extension, u"jpe") == 0;
  if (!jpeg && !IsStillImageExtension(path)) return false;
  return !IsAnimatedGifFile(path) && !IsAnimatedWebPFile(path);
}

// Transport streams, and files whose reader cannot tell their length, are
// read through a stored index: their containers cannot be sought exactly.
bool NeedsVideoIndex(const char16_t* path, const LFrameSource& video) {
  if (video.length <= 0 || video.length == kFrameLengthUnknown) return true;
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  return StrCompareW(extension, u"mts") == 0 || StrCompareW(extension, u"m2ts") == 0;
}

// The audio stream of a file with several: the caller's choice, else the one
// the listing (and the "Select Stream" dialog, once a window layer gives it
// a parent) chooses.
int32_t ChooseSoundStream(const char16_t* path, int32_t requested) {
  if (requested >= 0) return requested;
  LVideoStreamInfo* videoList = nullptr;
  LAudioStreamInfo* audioList = nullptr;
  int32_t videoChoice = -1;
  int32_t audioChoice = requested;
  const bool listed = ListMediaStreams(path, &videoChoice, &audioChoice, videoList, audioList, 0, true);
  int32_t count = 0;
  for (LAudioStreamInfo* s = audioList; s; s = s->next) ++count;
  FreeStreamInfoList(videoList);
  FreeStreamInfoList(audioList);
  return listed && count > 1 && audioChoice >= 0 ? audioChoice : requested;
}

int32_t Refuse(const char16_t* path, const char16_t* message) {
  GetProjectLoadServices().RecordFailedClipFile(path, message);
  return kFailed;
}

constexpr const char16_t* kMp4AsMp3 = u"This file is an MP4. Rename extension and try again.";

// An ".mp3" that no reader could open but that begins like an MP4 file.
bool IsMp4SavedAsMp3(const char16_t* path) {
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  char16_t brand[kMaxPath];
  return StrCompareW(extension, u"mp3") == 0 && ReadMp4BrandText(path, brand) && brand[0];
}

bool IsImageListFile(const char16_t* path) {
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  return StrCompareW(extension, u"isq") == 0;
}

// An image sequence list becomes one image-sequence clip: its rate, its
// picture count, the length they play for and the pictures' size.
int32_t ImportImageList(LProgressSink& progress, LMediaImportRequest& request) {
  const char16_t* path = request.filePath;
  LImageList list;
  if (!ReadImageList(path, true, &list) || list.names.used == 0) return Refuse(path, u"Failed to load file.");
  LImageSequenceClip* clip = CheckedNew<LImageSequenceClip>();
  if (!clip) return kFailed;
  clip->frameRate = list.frameRate;
  clip->imageCount = list.names.used;
  PlaceClip(*clip, request, request.clipHandle,
            static_cast<int64_t>(static_cast<double>(list.names.used) * 1000.0 / list.frameRate));
  const int32_t measured = clip->MeasureImages(progress);
  if (measured != kImported) {
    delete clip;
    return measured == kCancelled ? kCancelled : Refuse(path, u"Failed to load file.");
  }
  request.project->AddClip(clip);
  request.createdClip = clip->handle;
  return kImported;
}

}  // namespace

int32_t LProgramLoadServices::ImportMediaFile(LProgressSink& progress, LMediaImportRequest& request) {
  request.filePath[kMaxPath - 1] = 0;
  const char16_t* path = request.filePath;
  if (!request.project || !path[0]) return kFailed;
  if (!FileExists(path)) return Refuse(path, u"File does not exist.");
  if (IsRefusedMediaExtension(path)) return Refuse(path, u"Failed to load file.");
  if (IsImageListFile(path)) return ImportImageList(progress, request);

  // Pictures are measured by the still-image front, which reads them for
  // rendering too; the media readers are asked only about what it cannot read.
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  const bool still = IsStillPicture(path);
  // Silently: a picture the front cannot read still has the readers' turn.
  LSilentProgressSink quiet;
  bool measured = still && GetImageFileSize(quiet, path, &pictureWidth, &pictureHeight);
  if (progress.IsCancelled()) return kCancelled;
  LFrameSourcePtr video;
  if (!measured) {
    video = OpenMediaVideoSource(progress, path, false);
    if (progress.IsCancelled()) return kCancelled;
    if (still && !video->IsNull()) {
      measured = true;
      pictureWidth = video->format.image.width;
      pictureHeight = video->format.image.height;
    }
  }
  if (measured) {
    // The project file's record gives a picture its times.
    LImageClip* picture = CheckedNew<LImageClip>();
    if (!picture) return kFailed;
    PlaceClip(*picture, request, request.clipHandle, 0);
    picture->width = pictureWidth;
    picture->height = pictureHeight;
    request.project->AddClip(picture);
    request.createdClip = picture->handle;
    return kImported;
  }
  const bool hasVideo = !video->IsNull();
  bool indexed = false;
  int64_t indexedMs = 0;
  if (hasVideo && NeedsVideoIndex(path, *video)) {
    LVideoIndex index;
    const int32_t result = IndexVideoFile(progress, path, index);
    if (result == kCancelled) return kCancelled;
    indexed = result == kImported;
    indexedMs = indexed ? index.durationMs : 0;
  }
  request.soundStreamIndex = ChooseSoundStream(path, request.soundStreamIndex);
  LAudioSourceRef sound = OpenMediaAudioSource(progress, path, request.soundStreamIndex);
  if (progress.IsCancelled()) return kCancelled;
  const bool hasSound = Usable(sound);
  if (!hasVideo && !hasSound) return Refuse(path, IsMp4SavedAsMp3(path) ? kMp4AsMp3 : u"Failed to load file.");

  // The sound is decoded whole into the audio cache before any clip exists,
  // so a cancelled or failed decode leaves the project as it was.
  LAudioInfo audio;
  if (hasSound) {
    const int32_t decoded = RenderAudioInfoToCache(&progress, &audio, sound);
    if (decoded == kCancelled) return kCancelled;
    if (decoded != kImported) return Refuse(path, u"Failed to load file.");
  }
  const int64_t audioMs =
      hasSound && audio.sampleRate > 0 ? AudioInfoLength(audio) * 1000 / audio.sampleRate : 0;

  LVideoClip* picture = nullptr;
  LSoundClip* tone = nullptr;
  if (hasVideo) {
    picture = CheckedNew<LVideoClip>();
    if (!picture) return kFailed;
    picture->SetFormatFromSource(*video);
    picture->indexed = indexed;
    const int64_t videoMs = video->length > 0 && video->length != kFrameLengthUnknown ? video->length
                            : indexedMs > 0                                            ? indexedMs
                                                                                       : audioMs;
    PlaceClip(*picture, request, hasSound ? request.linkedClipHandle : request.clipHandle, videoMs);
  }
  if (hasSound) {
    tone = CheckedNew<LSoundClip>();
    if (!tone) {
      delete picture;
      return kFailed;
    }
    tone->audioStreamIndex = request.soundStreamIndex;
    tone->sampleRate = audio.sampleRate;
    tone->channels = audio.channels;
    tone->SetAudioInfo(audio);
    PlaceClip(*tone, request, request.clipHandle, picture ? picture->length : audioMs);
  }
  if (picture && tone) {
    picture->linkedClip = tone->handle;
    tone->linkedClip = picture->handle;
    picture->sampleRate = tone->sampleRate;
    picture->channels = tone->channels;
  }
  LClip* first = tone ? static_cast<LClip*>(tone) : picture;
  request.project->AddClip(first);
  if (picture && first != picture) request.project->AddClip(picture);
  request.createdClip = first->handle;
  return kImported;
}

namespace {
LProgramLoadServices gServices;
}  // namespace

void RegisterProgramMediaImport() { SetProjectLoadServices(&gServices); }
