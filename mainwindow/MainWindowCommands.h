// What the main window calls outside itself: the command handlers and the
// project they work on (LMainWindowCommands), the tabbed toolbar's items
// (LMainToolbarItems) and the factory of the parts it owns (docks, panels,
// queues: LMainWindowParts). The program registers the real ones as their
// subsystems arrive; until then do-nothing stand-ins say what is missing.
#pragma once

#include <cstdint>

// One handler run: the handler's name, its arguments in order and, for the
// handlers that take one, a text.
struct LHandlerCall {
  static constexpr int32_t kMaxArgs = 6;
  const char* handler = nullptr;
  int64_t args[kMaxArgs] = {};
  int32_t argCount = 0;
  const char* text = nullptr;  // UTF-8; null when the handler takes none
};

// The selection as the command guards see it; the menu refresh keeps it.
struct LSelectionSummary {
  enum : uint8_t { kVideo = 1, kImage = 2, kAudio = 4 };
  uint8_t selected = 0;          // kVideo | kImage | kAudio, bin or sequence
  int32_t joinState = 2;         // 0 can join, 1 a non-video clip, 2 fewer than two video clips
  bool sequenceHasClips = false;
  bool sequenceClipSelected = false;
  bool binHasFocus = false;
  bool sequenceHasFocus = false;
  bool binFilesSelected = false;
  bool binEmpty = true;
  bool lockedTrackSelected = false;
  bool sequencePlaying = false;
  bool clipPreviewPlaying = false;
  bool canUndo = false;
  bool canRedo = false;
  bool clipboardHasClips = false;
  bool binThumbnailView = false;
  bool customBin = false;
  bool sequenceIsEmpty = true;
};

class LMainWindowCommands {
 public:
  virtual ~LMainWindowCommands() = default;
  // Runs the named handler. True when it took the call: only the effect
  // template and gallery handlers answer; every other handler's answer is
  // ignored.
  virtual bool Run(const LHandlerCall& call) = 0;
  // The current project holds at least one media clip.
  virtual bool ProjectHasMediaClip() = 0;
  // The current sequence's handle (0 when none), and whether a handle names
  // an empty sequence clip of it, or any clip of the current project.
  virtual int64_t CurrentSequence() = 0;
  virtual bool IsEmptySequenceClip(int64_t handle) = 0;
  virtual bool IsProjectClip(int64_t handle) = 0;
  // The export destination of a command id, or -1.
  virtual int32_t ExportDestination(uint16_t id) = 0;
  // An answer the panels ask for (the event sink writes it back): the query
  // is named like a handler; 0 when nothing is known.
  virtual int64_t Query(const char* name, int64_t first, int64_t second) = 0;
  // The files of a command line (argument 0 is the program path).
  virtual void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) = 0;
};

// The tabbed toolbar's items as the dispatcher needs them.
class LMainToolbarItems {
 public:
  virtual ~LMainToolbarItems() = default;
  // False when the id is not an item of the toolbar; else its enabled state
  // and label (an array of 260, empty when it has none).
  virtual bool GetItem(uint16_t id, bool* enabled, char16_t* label) = 0;
  // Hides or shows an item (the two Open buttons); nothing by default.
  virtual void SetItemHidden(uint16_t id, bool hidden) { (void)id, (void)hidden; }
};

// The parts the main window owns, made and freed through a factory so that
// the docks and panels of the subsystems above can be plugged in.
enum LMainPartKind : int32_t {
  kPartFirstProject,
  kPartBackgroundQueue,
  kPartThumbCache,
  kPartMediaBinDock,
  kPartClipPreviewDock,
  kPartSequencePreviewDock,
  kPartSequenceWindowDock,
  kPartElementPanel,
  kPartExportJobQueue,
  kPartExportSupport,
  kPartSplitter1,
  kPartSplitter2,
  kPartSplitter3,
  kPartGuide,
  kPartTabStrip,
  kPartCount
};

class LMainPart {
 public:
  virtual ~LMainPart() = default;
};

class LMainWindowParts {
 public:
  virtual ~LMainWindowParts() = default;
  // A new part, or null when it could not be made (the window goes on
  // without it).
  virtual LMainPart* Create(LMainPartKind kind) = 0;
};
