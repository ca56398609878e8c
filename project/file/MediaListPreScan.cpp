/*
 * Walks a project text without loading the project and turns the records of image, video and sound
 * files into clips on a singly linked list. Both scanners free the caller's old list, skip the
 * head and the folder lines, then read the count and the records, putting each new clip in front.
 * The older format also has to work out the kind of a clip and pair sound with video, which needs
 * the finished list. The caller owns the clips.
 */
#include "project/file/MediaListPreScan.h"

#include <cstring>

#include "base/files/Paths.h"
#include "project/Project.h"
#include "project/RecordValues.h"
#include "project/clips/Clip.h"
#include "project/clips/LegacySource.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/ProjectLineReader.h"
#include "project/file/ProjectLoad.h"
#include "project/file/ProjectLoadServices.h"


// Leaves the caller's pointer null, so the list can be freed again or handed to another scan.
void FreeScannedMedia(LClip*& list) {
  while (list) {
    LClip* next = list->next;
    delete list;
    list = next;
  }
}

bool ScanProjectMedia(const LProject& project, const char* text, uint64_t length, LClip** list,
                      bool* relativePaths) {
  // On entry *list must be null or a valid list, never an unset pointer.
  FreeScannedMedia(*list);
  *relativePaths = false;
  LProjectLineReader reader(text, length);
  reader.SkipLines(2);
  // The count line is read first, as the argument, and then that many folder lines are skipped.
  reader.SkipLines(ParseCountLine(reader.ReadLinePastSecurityBookmarks().c_str(), "folders="));
  uint32_t count = 0;
  ParseClipsLine(reader.ReadLine().c_str(), &count, relativePaths);
  char16_t folder[kMaxPath];
  GetProjectFolder(project.projectPath, folder);
  LProjectLoadServices& services = GetProjectLoadServices();
  LParamMap map;
  // The count comes from the text, so the end of the text also stops the loop.
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    const int32_t type = RecordInt32(map, "type", 0);
    if (type != kClipVideo && type != kClipImage && type != kClipAudio) continue;
    LClip* clip = services.MakeClip(type, 0);
    if (!clip) continue;
    char16_t stored[kMaxPath], path[kMaxPath];
    map.GetTextUtf8AsWide("path", u"", stored);
    ResolveStoredPath(folder, *relativePaths, stored, path);
    // The path has to be set before ReadParams, because a video clip tests it there for an
    // animated PNG.
    services.SetClipFilePath(*clip, path);
    clip->ReadParams(map);
    BoundLoadedTimes(*clip);
    clip->next = *list;
    *list = clip;
  }
  return *list != nullptr;
}

bool ScanOldProjectMedia(const LProject& project, const char* text, uint64_t length, LClip** list,
                         bool* relativePaths) {
  FreeScannedMedia(*list);
  *relativePaths = false;
  LProjectLineReader reader(text, length);
  reader.SkipLines(2);
  reader.SkipLines(ParseCountLine(reader.ReadLine().c_str(), "folders="));
  LParamMap map;
  map.Parse(reader.ReadLine().c_str());
  const int64_t count = RecordInt64(map, "files", 0);
  *relativePaths = map.GetBool("relativepath", false);
  char16_t folder[kMaxPath];
  GetProjectFolder(project.projectPath, folder);
  LProjectLoadServices& services = GetProjectLoadServices();
  for (int64_t i = 0; i < count && !reader.AtEnd(); ++i) {
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    char16_t stored[kMaxPath], path[kMaxPath];
    map.GetTextUtf8AsWide("path", u"", stored);
    // The kind comes from the stored text before the path is resolved (see
    // the older format's reader).
    LStringW described;
    // NormalizeLegacySource works on this copy, and the path is resolved from the copy afterwards.
    described.Assign(stored);
    int32_t type = 0;
    const char* kind = map.Get("type", "");
    // An empty or absent type becomes -1, which leaves the kind to NormalizeLegacySource; a number
    // such as 3 drops the line.
    const int32_t oldKind = *kind ? RecordInt32(map, "type", -1) : -1;
    if (oldKind == 0) {
      type = kClipVideo;
    } else if (oldKind == 1) {
      type = kClipAudio;
    } else if (oldKind == 2) {
      type = kClipImage;
    } else if (oldKind == -1) {
      type = NormalizeLegacySource(&described);
      if (type == kClipBlank) continue;  // a solid colour has no file
    } else {
      continue;
    }
    ResolveStoredPath(folder, *relativePaths, described.c_str(), path);
    LClip* clip = services.MakeClip(type, 0);
    if (!clip) continue;
    services.SetClipFilePath(*clip, path);
    // ReadParams is not called for these records, so the resolved path serves as the name.
    clip->name.Assign(path);
    clip->next = *list;
    *list = clip;
  }
  // Sound and video clips of one file name each other (the last video clip
  // of the list wins for the sound clip).
  for (LClip* sound = *list; sound; sound = sound->next) {
    if (sound->GetType() != kClipAudio || !sound->GetMediaPath()) continue;
    for (LClip* video = *list; video; video = video->next) {
      if (video->GetType() != kClipVideo || !video->GetMediaPath()) continue;
      if (StrCompareW(video->GetMediaPath(), sound->GetMediaPath()) != 0) continue;
      // Each match overwrites the sound's link. With videos V1 and then V2 on one path, both point
      // at the sound, and the sound ends up pointing at V2.
      sound->SetLinkedClip(video->GetHandle());
      video->SetLinkedClip(sound->GetHandle());
    }
  }
  return *list != nullptr;
}
