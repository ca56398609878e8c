// Adding clips to the current sequence: the one road by which clips from
// the bins, drops, commands and the shell reach it. The clips are laid out
// one after another (video with its linked audio starting together), the
// mode and target tracks are chosen, and the sequence editing engine places
// them; then the panels are refreshed. The project and the engine are
// reached through LClipPlacementHost, which the sequence editing subsystem
// fills; until it lands the program's host says placement is not available.
#pragma once

#include <cstdint>
#include <vector>

// Clip types of the project model.
enum : int32_t {
  kClipImage = 2,
  kClipVideo = 3,
  kClipText = 4,
  kClipAudio = 5,
  kClipSequence = 6,
  kClipTrack = 7,
  kClipAudioPlaceholder = 11,
  kClipJoinedVideo = 14,
};

// The add kinds; a position of -1 means the kind's default.
enum : int32_t {
  kAddAtStart = 0,
  kAddAtCursor = 1,
  kAddAtEnd = 2,
  kAddOverlayAtCursor = 3,
  kAddOverlayAtStart = 4,
  kAddOverlayAtEnd = 5,
  kAddOnTrack = 6,
  kAddOnClipTrack = 7,
};

// Insert modes of the engine.
enum : int32_t { kPlaceInsert = 0, kPlaceNewTrack = 1, kPlaceOverwrite = 2 };

inline constexpr int64_t kCursorReachMs = 300000;

struct LClipFacts {
  int32_t type = 0;
  int64_t partner = 0;        // the linked clip (a video's audio), 0 when none
  bool partnerMissing = false;  // it names one the project no longer has
  int64_t length = 0;         // out point minus in point, ms
  bool usable = true;         // media readable, a track clip's source there
  bool hasAudioTracks = false;  // a sequence with clips on audio tracks
  bool ownOffset = false;     // a text clip placed at its own offset
  int64_t offset = 0;
  bool isFolder = false;      // a bin folder: its clips come instead
  std::vector<int64_t> folderClips;
};

struct LSequenceFacts {
  int64_t cursor = 0, duration = 0, inPoint = 0, outPoint = 0;
  bool storyboard = false;
  bool anyTrackLocked = false;
  int32_t currentTrackKind = 0;  // 0 none, 1 video, 2 audio
  int32_t currentTrack = 0;      // its index among its kind
  int32_t videoTracks = 1;
};

// One track clip to create: the clip it is made from, its start offset
// from the add position, its lane and its link.
struct LPlacement {
  int64_t clip = 0;
  int64_t startOffset = 0;
  bool audioLane = false;
  int32_t linkedWith = -1;  // index of its partner's placement
};

struct LPlacementList {
  std::vector<LPlacement> placements;
  int64_t videoExtent = 0, audioExtent = 0, totalExtent = 0;
  int32_t videoTrack = 0, audioTrack = 0;
};

class LClipPlacementHost {
 public:
  virtual ~LClipPlacementHost() = default;
  virtual int64_t CurrentSequence() = 0;
  virtual LSequenceFacts Sequence(int64_t sequence) = 0;
  // False when the handle names no clip.
  virtual bool Clip(int64_t handle, LClipFacts* facts) = 0;
  // The sequences a sequence holds directly on its tracks.
  virtual std::vector<int64_t> ChildSequences(int64_t sequence) = 0;
  // The bins' selection (after the clip preview's clip was selected when
  // nothing was).
  virtual std::vector<int64_t> BinSelection() = 0;
  virtual bool AltDown() = 0;
  virtual bool ShouldAddAsOverlay(const std::vector<int64_t>& clips) = 0;
  virtual void Warn(const char16_t* text) = 0;
  virtual void PushUndo(const char16_t* label) = 0;
  // Takes back the step just opened when nothing was done in it.
  virtual void DropUndo() = 0;
  virtual bool CanPlaceClips(const LPlacementList& list, int64_t position, int32_t mode) = 0;
  // The created track clips; false when the engine failed.
  virtual bool PlaceClips(const LPlacementList& list, int64_t position, int32_t mode, int32_t option, int32_t flag,
                          std::vector<int64_t>* created) = 0;
  // The views after a placement: the clip shown, the range widened.
  virtual void AfterPlacement(const std::vector<int64_t>& created, int64_t position, int64_t extent,
                              bool overlayNotice) = 0;
};

// The program's placement host; none until sequence editing registers one
// (the main window then says placing is not available).
void SetClipPlacementHost(LClipPlacementHost* host);
LClipPlacementHost* ClipPlacementHost();

// The default position of an add kind in the sequence.
int64_t DefaultAddPosition(int32_t kind, const LSequenceFacts& sequence);
// The sequence holds the target directly or through other sequences (a
// damaged project's loops end: each sequence is looked into once).
bool SequenceContains(LClipPlacementHost* host, int64_t sequence, int64_t target);
// Lays the clips out in list order (partners together); folders already
// replaced by their clips.
LPlacementList LayOutClips(LClipPlacementHost* host, const std::vector<int64_t>& clips, bool ignorePartners);

// trackIndex -1 chooses; position -1 takes the default; clips null takes
// the bins' selection. False when nothing was placed.
bool AddClipsToSequence(LClipPlacementHost* host, int32_t kind, int32_t trackIndex, int64_t position,
                        const std::vector<int64_t>* clips, bool recordUndo, int32_t engineFlag, bool ignorePartners);

// The five "Picture in Picture" presets of the Scale effect (x and y at
// 0.3, the origin in the named corner).
void CreatePictureInPicturePresets();
// Writes them unless "Picture in Picture: Bottom-Left" exists; true when
// they were written.
bool EnsurePictureInPicturePresets();
