// Backing a project up into one folder: every media file it uses copied
// there once, and a project file beside the copies whose clips point at them
// with paths relative to that folder, so the folder can move as a whole.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LClip;
class LProgressSink;
class LProject;

// Filled by the backup command; the project is a private copy (loaded from
// the edited project's own text), so the paths changed here never reach the
// project being edited.
struct LBackupJob {
  char16_t targetFolder[kMaxPath] = {};
  LStringW projectName;  // the backup project's file name without extension
  LProject* project = nullptr;
};

// 0 done, 1 cancelled, 2 failed; messages go to the sink's text and error
// text. A media file that fails to copy sets the error text and the backup
// goes on; the project file not written whole fails the backup.
int32_t BackupProjectWithMedia(LProgressSink& progress, LBackupJob& job);

// The destination of a media file in the folder: "<name><ext>", else
// "<name> - 1<ext>" ... "<name> - 98<ext>", the first that does not exist.
// False when all are taken or the path would be too long: an existing file
// is never chosen.
bool MakeBackupFileName(const char16_t* folder, const char16_t* mediaPath, char16_t* out);

// Seams below the backup, registered from above (null restores the default):
// the bytes free for the user on the drive holding a folder (false: not
// known, counted as unlimited; default: the platform's answer), and copying
// an image-sequence clip's files to a destination (0 / 1 / 2; default: the
// clip's own file is copied).
using LBackupFreeSpaceQuery = bool (*)(const char16_t* folder, uint64_t* freeBytes);
using LImageSequenceCopier = int32_t (*)(LProgressSink& progress, const LClip& clip, const char16_t* destination);
void SetBackupFreeSpaceQuery(LBackupFreeSpaceQuery query);
void SetImageSequenceCopier(LImageSequenceCopier copier);
