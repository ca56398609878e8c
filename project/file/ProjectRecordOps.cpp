/*
 * Searches a project for clips by their written record and rewrites file paths. The two finders
 * walk the clip list of the current state, write each candidate's record afresh and append the
 * handles of exact matches to the caller's list, which they do not clear first.
 */
#include "project/file/ProjectRecordOps.h"

#include <cstring>

#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "project/Project.h"
#include "project/clips/Clip.h"
#include "project/clips/ClipTypes.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"

namespace {

constexpr int32_t kVideoTrack = 1;

bool ShortRecordEquals(const LProject& project, const LClip& clip, const char* text, uint64_t length) {
  LStringA record;
  clip.WriteParams(&record, false, false, &project, nullptr);
  // Byte for byte, so the text must have the very form WriteParams gives. The length test comes
  // first: a null text has length 0, matches only an empty record and never reaches memcmp.
  return record.length == length && (length == 0 || std::memcmp(record.c_str(), text, length) == 0);
}

// The index just after the last separator (0 when there is none).
int64_t AfterLastSeparator(const char16_t* path) {
  // "/a/b.mp4" gives 3, the index of "b".
  int64_t after = 0;
  for (int64_t i = 0; path[i]; ++i)
    if (path[i] == u'/' || path[i] == u'\\') after = i + 1;
  return after;
}

}  // namespace

// A null path empties the stored one; a longer one is cut to kMaxPath - 1 characters. Returns the
// number stored.
int64_t SetProjectSourcePath(LProject& project, const char16_t* path) {
  int64_t n = 0;
  if (path)
    while (path[n] && n < kMaxPath - 1) {
      project.projectPath[n] = path[n];
      ++n;
    }
  project.projectPath[n] = 0;
  return n;
}

// Keeps the file name of path and replaces its folder: "/a/x.mp4" with target "/b/y.mp4", which is
// no existing folder, becomes "/b/x.mp4". The path is written last, so it stays as it was when the
// parts cannot be joined.
void MoveFileToFolder(char16_t* path, const char16_t* target) {
  if (!path || !target) return;
  char16_t name[kMaxPath] = {};
  const int64_t nameAt = AfterLastSeparator(path);
  // A bare drive "X:" names no file.
  if (!(nameAt == 0 && path[0] && path[1] == u':' && path[2] == 0)) CopyMaxPathW(name, path + nameAt);

  char16_t folder[kMaxPath] = {};
  LFileInfo info;
  if (PlatformGetFileInfoFollow(target, &info) && info.kind == kFileKindFolder) {
    CopyMaxPathW(folder, target);
  } else {
    const int64_t after = AfterLastSeparator(target);
    if (after > 0) {
      // Cuts before the separator, except for a target directly under "/": for "/y.mp4" the
      // separator is the whole folder and is kept.
      const int64_t cut = after == 1 && target[0] == u'/' ? 1 : after - 1;
      std::memcpy(folder, target, static_cast<size_t>(cut) * sizeof(char16_t));
      folder[cut] = 0;
    }
  }
  char16_t combined[kMaxPath];
  if (CombinePath(combined, folder, name)) CopyMaxPathW(path, combined);
}

// Also reports clips on the video tracks of each sequence, whether or not the sequence itself
// matches; its own handle comes before theirs. Tracks of other kinds are passed over.
void FindSequencesByParams(const LProject& project, LHandleItem*& list, const char* text) {
  const uint64_t length = text ? std::strlen(text) : 0;
  for (const LClip* c = project.GetCurrentState()->clips; c; c = c->next) {
    if (c->GetType() != kClipSequence) continue;
    if (ShortRecordEquals(project, *c, text, length)) AppendHandle(list, c->GetHandle());
    const auto* seq = static_cast<const LSequence*>(c);
    for (const LTrack* t = seq->GetTracks(); t; t = t->next) {
      if (t->GetKind() != kVideoTrack) continue;
      for (const LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip())
        if (ShortRecordEquals(project, *tc, text, length)) AppendHandle(list, tc->GetHandle());
    }
  }
}

// Tests top-level clips of every type, but not the clips on tracks.
void FindClipsByParams(const LProject& project, LHandleItem*& list, const char* text) {
  const uint64_t length = text ? std::strlen(text) : 0;
  for (const LClip* c = project.GetCurrentState()->clips; c; c = c->next)
    if (ShortRecordEquals(project, *c, text, length)) AppendHandle(list, c->GetHandle());
}
