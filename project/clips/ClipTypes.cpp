/*
 * Answers questions about a clip type id from fixed case lists and keeps no state. The three tests
 * that switch on the type answer false for an id they do not list, so a new type has to be added
 * to each list where it belongs.
 */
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
    // Here the folder kind is itself compared as a type id, so kind 5 takes audio clips and kind 1
    // blank ones.
    default: return type == folderKind;
  }
}

bool ClipTypeHasFreeLength(int32_t type) {
  switch (type) {
    case kClipBlank:
    case kClipImage:
    case kClipText:
    case kClipTitle:
    case kClipPlaceholderVideo:
    case kClipPlaceholderAudio: return true;
    default: return false;
  }
}

bool ClipTypeIsTrimmedOnTracks(int32_t type) {
  switch (type) {
    case kClipVideo:
    case kClipAudio:
    case kClipSequence:
    case kClipImageSequence:
    case kClipJoinedVideo: return true;
    default: return false;
  }
}
