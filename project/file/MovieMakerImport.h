// Importing a Windows Movie Maker project (".wlmp", XML) into a new project:
// its media files through the bins' media import, one track clip per video,
// image, audio and title extent, the clips of each selector laid out one
// after another on the track its placeholder names, the effects and
// properties mapped (MovieMakerMapping.h), and the other tracks cut at the
// end of the main video track.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "project/Handles.h"

class LClip;
class LProgressSink;
class LProject;
class LSequence;
class LTrack;
class LTrackClip;
class LXmlElement;

// Handed over by the caller, who owns it.
struct LMovieMakerImportInput {
  const char16_t* path = nullptr;  // the ".wlmp" file
  LProject* project = nullptr;     // fresh and empty; kept by the caller only on success
  void* mediaImportContext = nullptr;
  char16_t message[kMaxPath] = {};  // why the import failed, when there is a text for it
};

class LMovieMakerImporter {
 public:
  // Finds the project's current sequence and its five tracks ("Video
  // Track", "Audio Track", "Music Track", "Narration Track", "Overlay
  // Track"), adding those that are missing and naming them.
  explicit LMovieMakerImporter(LMovieMakerImportInput& input);
  // Destroys the track clips that were never placed; what was added to the
  // project stays there.
  ~LMovieMakerImporter();
  LMovieMakerImporter(const LMovieMakerImporter&) = delete;
  LMovieMakerImporter& operator=(const LMovieMakerImporter&) = delete;

  // 0 imported, 1 cancelled, 2 failed (the message set when there is a text
  // for the reason). Stops at the first failure without undoing anything.
  int32_t Import(LProgressSink& progress);

 private:
  struct MapEntry {
    MapEntry* next;
    int64_t id;
    LHandle handle;
  };
  struct Pending {
    Pending* next;
    LTrackClip* clip;
  };

  static bool AddEntry(MapEntry*& map, int64_t id, LHandle handle);
  static LHandle Lookup(const MapEntry* map, int64_t id);
  static bool AppendPending(Pending*& list, LTrackClip* clip);
  static LTrackClip* TakePending(Pending*& list, LHandle handle);
  LTrack* TrackOf(int32_t kind, int32_t index, const char16_t* name);

  int32_t ReadMediaItems(LProgressSink& progress, const LXmlElement& items);
  void ReadPlaceholders(const LXmlElement& placeholders);
  int32_t ReadExtents(LProgressSink& progress, const LXmlElement& extents);
  int32_t ReadVideoClip(LProgressSink& progress, const LXmlElement& element);
  int32_t ReadImageClip(LProgressSink& progress, const LXmlElement& element);
  int32_t ReadAudioClip(LProgressSink& progress, const LXmlElement& element);
  int32_t ReadTitleClip(LProgressSink& progress, const LXmlElement& element);
  int32_t ReadSelector(LProgressSink& progress, const LXmlElement& element);
  int32_t PlaceOnTrack(LTrack& track, LTrackClip* clip, LTrackClip* sound, int64_t* running);
  void TrimToMainTrack();
  // The media clip of an extent's "mediaItemID"; null when unknown.
  LClip* MediaClipOf(const LXmlElement& element) const;
  // A track clip of the source, pending; null when it cannot be made.
  LTrackClip* NewPendingClip(LClip& source, Pending*& list);
  void SetMessage(const char16_t* text);

  LMovieMakerImportInput& input;
  LProject* project;
  LSequence* sequence;
  MapEntry* mediaMap = nullptr;
  MapEntry* extentMap = nullptr;
  MapEntry* titleBackgrounds = nullptr;  // text clip handle -> its background colour
  Pending* pendingClips = nullptr;
  Pending* pendingAudio = nullptr;
  LTrack* videoTrack;
  LTrack* audioTrack;
  LTrack* musicTrack;
  LTrack* narrationTrack;
  LTrack* overlayTrack;
  int32_t titleCounter = 0;
};
