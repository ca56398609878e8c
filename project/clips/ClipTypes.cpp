#include "project/clips/ClipTypes.h"

bool ClipTypeHasPicture(int32_t type) {
  switch (type) {
    case kClipBlank:
    case kClipImage:
    case kClipVideo:
    case kClipText:
    case kClipSequence:
    case kClipTitle:
    case kClipPlaceholderVideo:
    case kClipImageSequence:
    case kClipJoinedVideo: return true;
    default: return false;
  }
}

bool ClipTypeFitsFolderKind(int32_t folderKind, int32_t type) {
  switch (folderKind) {
    case 0: return true;
    case 2: return type == kClipBlank || type == kClipImage || type == kClipText;
    case 3:
      return type == kClipVideo || type == kClipTitle || type == kClipPlaceholderVideo ||
             type == kClipImageSequence || type == kClipJoinedVideo;
    default: return type == folderKind;
  }
}
