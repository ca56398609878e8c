// Clip type ids (fixed at construction and written in every clip record) and
// the tests over them that bins, folders and previews ask.
#pragma once

#include <cstdint>

enum LClipType : int32_t {
  kClipBlank = 1,
  kClipImage = 2,
  kClipVideo = 3,
  kClipText = 4,
  kClipAudio = 5,
  kClipSequence = 6,
  kClipTrackClip = 7,
  kClipTitle = 8,
  kClipPlaceholderVideo = 10,
  kClipPlaceholderAudio = 11,
  kClipImageSequence = 13,
  kClipJoinedVideo = 14,
};

// Types whose clips show a picture.
bool ClipTypeHasPicture(int32_t type);

// Kinds whose length the user may set freely (blank, image, text, title and
// the two placeholders).
bool ClipTypeHasFreeLength(int32_t type);

// Kinds whose clips play out - in when placed on a track (media with a
// length of their own: video, audio, sequence, image sequence, joined video)
// rather than their length.
bool ClipTypeIsTrimmedOnTracks(int32_t type);

// Whether a bin folder of the kind takes clips of the type: kind 0 takes all,
// kind 2 blank, image and text, kind 3 video, title, placeholder video, image
// sequence and joined video; any other kind only its own type.
bool ClipTypeFitsFolderKind(int32_t folderKind, int32_t type);
