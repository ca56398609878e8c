// Lists the media files a project text uses before it is loaded, so that
// missing files can be searched for and resolved first: bare file clips
// (image, video, sound) with their resolved paths, newest first.
#pragma once

#include <cstdint>

class LClip;
class LProject;

// Versions 7 and later. The project is read only for its path (the folder
// relative paths resolve against). *list is destroyed first and then holds
// the clips in reverse file order; *relativePaths tells whether the file's
// paths were relative. True when the list is not empty.
bool ScanProjectMedia(const LProject& project, const char* text, uint64_t length, LClip** list,
                      bool* relativePaths);
// Versions below 7: the "files" lines; sound and video clips of the same
// path are linked.
bool ScanOldProjectMedia(const LProject& project, const char* text, uint64_t length, LClip** list,
                         bool* relativePaths);
// Destroys a scanned list.
void FreeScannedMedia(LClip*& list);
