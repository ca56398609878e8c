// The clip section of the project reader: "clips=%u&relativepaths=%i" and
// one line per clip. Clips without media are made in place; clips over a
// media file are imported from the resolved (and possibly replaced) path; a
// video clip whose sound clip came first takes the clip that import made.
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/files/FileFacts.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "platform/FileSystem.h"
#include "project/Project.h"
#include "project/RecordValues.h"
#include "project/clips/Clip.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/ProjectLoad.h"
#include "project/file/ProjectLoadServices.h"

namespace {

LHandle RecordHandle(const LParamMap& map, const char* key) {
  int64_t value = 0;
  RecordUnsigned(map, key, &value);
  return value;
}

// A path from the file is handed to the import only when it names nothing
// yet (the import reports it missing) or a regular file: a FIFO or a device
// would block the load, a folder is no media.
bool MayOpenMediaPath(const char16_t* path) {
  LFileInfo info;
  if (!PlatformGetFileInfoFollow(path, &info)) return true;
  return info.kind == kFileKindFile;
}

// Exact substring test; the empty text is in every text.
bool Contains(const char16_t* text, const char16_t* part) {
  const uint64_t n = StrLenW(part);
  for (const char16_t* at = text; *at; ++at)
    if (StrCompareNW(at, part, n) == 0) return true;
  return n == 0;
}

}  // namespace

void LProjectLoad::KeepMissingMediaClip(int32_t type, LHandle handle, const char16_t* path) {
  LClip* clip = services.MakeClip(type, 0);
  if (!clip) return;
  ReadInto(*clip, map);
  if (clip->GetHandle() != handle || clip->GetType() != type) {
    delete clip;
    return;
  }
  // No import measured the media: the record's own length stands.
  int64_t length = clip->GetOut() - clip->GetIn();
  RecordUnsigned(map, "duration", &length);
  clip->SetLength(length < 0 ? 0 : length > kMaxLoadedTime ? kMaxLoadedTime : length);
  LProject::FitClipRange(*clip);
  services.SetClipFilePath(*clip, path);
  AddClip(clip);
  LMissingMedia missing;
  CopyMaxPathW(missing.path, path);
  missing.clip = handle;
  if (!AppendItem(context.missingMedia, missing)) ReportAllocationFailure();
  missingClips.Add(handle, clip);
}

int32_t LProjectLoad::ReadClips() {
  uint32_t count = 0;
  bool relative = false;
  ParseClipsLine(reader.ReadLine().c_str(), &count, &relative);
  char16_t folder[kMaxPath];
  GetProjectFolder(project.projectPath, folder);

  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    progress.SetProgress(static_cast<double>(i) / count);
    if (Cancelled()) return 1;
    map.Clear();
    map.Parse(reader.ReadClipLine().c_str());
    const LHandle handle = RecordHandle(map, "h");
    if (handle == 0 || !NoteHandle(handle)) continue;
    const LHandle folderHandle = RecordHandle(map, "hfolder");
    const LHandle linked = RecordHandle(map, "hlinked");
    if (linked != 0 && pathless.Find(linked)) continue;
    int32_t type = RecordInt32(map, "type", 0);
    if (type == 0) {
      const int32_t newType = RecordInt32(map, "newtype", 0);
      if (newType != kClipTitle && newType != kClipPlaceholderVideo && newType != kClipPlaceholderAudio) continue;
      type = newType;
    }

    // The video half of a pair whose sound half's import made it already.
    // A sound clip whose media is missing made no video clip: then this
    // line goes on as a file clip and stands in for its own.
    if (type == kClipVideo && linked != 0 && !missingClips.Find(linked)) {
      if (LClip* sound = FindMedia(linked)) {
        const LHandle videoHandle = sound->GetLinkedClip();
        LClip* video = FindMedia(videoHandle);
        if (videoHandle == 0 || !video) continue;
        ReadInto(*video, map);
        LProject::FitClipRange(*video);
        if (video->GetHandle() != videoHandle) {
          media.Remove(video->GetHandle());
          video->handle = videoHandle;
          media.Add(videoHandle, video);
        }
        video->SetLinkedClip(sound->GetHandle());
        const char16_t* path = sound->GetMediaPath();
        services.SetClipFilePath(*video, path ? path : u"");
        // The video clip keeps the name of its own line, unless the sound
        // clip took the name of a replaced media file.
        if (renamedSounds.Find(sound->GetHandle())) video->name.Assign(sound->name.c_str());
        continue;
      }
    }
    if (FindMedia(handle)) continue;  // a duplicate handle is refused

    const bool fileClip = type == kClipImage || type == kClipVideo || type == kClipAudio || type == kClipImageSequence;
    if (!fileClip) {
      if (type != kClipBlank && type != kClipText && type != kClipSequence && type != kClipTitle &&
          type != kClipPlaceholderVideo && type != kClipPlaceholderAudio && type != kClipJoinedVideo)
        continue;
      LClip* clip = services.MakeClip(type, RecordInt32(map, "titletype", 0));
      if (!clip) continue;
      ReadInto(*clip, map);
      if (clip->GetHandle() != handle || clip->GetType() != type) {
        delete clip;
        continue;
      }
      AddClip(clip);
      const char* selected = map.Get("selected", "");
      if (type == kClipSequence && (!*selected || *selected == '1')) state.currentSequence = handle;
      continue;
    }

    char16_t stored[kMaxPath], resolved[kMaxPath], oldName[kMaxPath], newName[kMaxPath];
    map.GetTextUtf8AsWide("path", u"", stored);
    GetPathNamePart(stored, oldName);
    ResolveStoredPath(folder, relative, stored, resolved);
    CopyMaxPathW(newName, oldName);
    if (const char16_t* replaced = FindPathReplacement(context.replacements, resolved, nullptr)) {
      CopyMaxPathW(resolved, replaced);
      GetPathNamePart(resolved, newName);
    }
    if (!resolved[0]) {
      pathless.Add(handle, this);
      continue;
    }
    if (!MayOpenMediaPath(resolved)) continue;

    LMediaImportRequest request;
    FillImportRequest(request, project, context, resolved, handle, linked, folderHandle);
    request.soundStreamIndex = RecordInt32(map, "soundstreamindex", -1);
    LSubProgressSink share(&progress, static_cast<double>(i) / count, 1.0 / count);
    const int32_t imported = services.ImportMediaFile(share, request);
    if (imported == 1) return 1;
    request.filePath[kMaxPath - 1] = 0;
    CopyMaxPathW(resolved, request.filePath);
    IndexNewClips();
    LClip* clip = FindMedia(request.createdClip);
    if (!clip) {
      if (imported == 2 && !FileExists(resolved)) KeepMissingMediaClip(type, handle, resolved);
      continue;
    }
    const int64_t measured = clip->GetLength();
    const LHandle partner = clip->GetLinkedClip();

    auto finish = [&](LClip& c) {
      c.SetLength(measured);
      LProject::FitClipRange(c);
      services.SetClipFilePath(c, resolved);
    };
    if (type == kClipImage) {
      ReadInto(*clip, map);
      services.SetClipFilePath(*clip, resolved);
    } else if (type == kClipVideo || type == kClipImageSequence) {
      if (linked != 0) continue;  // keeps what the import gave it
      if (partner != 0 && partner != clip->GetHandle()) RemoveMedia(partner);
      ReadInto(*clip, map);
      finish(*clip);
    } else if (linked != 0) {
      // A sound clip whose video clip the import made too: the video clip
      // takes the record (keeping its own handle and link), the sound clip
      // its times.
      LClip* video = FindMedia(partner);
      if (!video || video == clip) continue;
      const LHandle videoHandle = video->GetHandle(), videoLink = video->GetLinkedClip();
      ReadInto(*video, map);
      if (video->GetHandle() != videoHandle) {
        media.Remove(video->GetHandle());
        video->handle = videoHandle;
        media.Add(videoHandle, video);
      }
      video->SetLinkedClip(videoLink);
      clip->name.Assign(video->name.c_str());
      finish(*video);
      clip->SetLength(video->GetLength());
      clip->SetIn(video->GetIn());
      clip->SetOut(video->GetOut());
    } else if (partner != 0) {
      LClip* video = FindMedia(partner);
      if (!video || video == clip) continue;
      RemoveMedia(clip->GetHandle());
      ReadInto(*video, map);
      finish(*video);
      continue;  // no renaming
    } else {
      ReadInto(*clip, map);
      finish(*clip);
    }

    if (StrCompareW(oldName, newName) != 0 && Contains(clip->name.c_str(), oldName)) {
      clip->name.Assign(newName);
      if (LClip* other = FindMedia(clip->GetLinkedClip())) other->name.Assign(clip->name.c_str());
      renamedSounds.Add(clip->GetHandle(), clip);
    }
  }
  return 0;
}
