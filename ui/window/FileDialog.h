// Our own open, save and pick-folder dialogs over the file system: places
// (the home folder, the file system's root and the mounted drives with
// their kinds), the current folder's entries filtered by the chosen file
// type, and a name field that also takes a typed path (absolute, relative
// to the folder shown, or from "~"). Results tell "cancelled" apart from
// "failed".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

// One file type: a display name and its patterns separated by ';'
// ("*.mp4;*.mov"), both pointing into the caller's text.
struct LFileFilterSpec {
  const char16_t* name = nullptr;
  const char16_t* pattern = nullptr;
};

// Turns "name\0patterns\0name\0patterns\0\0" into pairs (the previous ones
// are dropped); the number of pairs. A name without patterns ends the list.
int32_t ParseFilterList(const char16_t* text, std::vector<LFileFilterSpec>* specs);
// Whether the file name matches one of the ';'-separated patterns, letters
// compared without case ("*" and "*.*" match every name).
bool MatchesFilterPattern(const std::u16string& name, const char16_t* patterns);

enum LFileDialogKind : int32_t { kOpenFileDialog, kSaveFileDialog, kPickFolderDialog };

enum LFileDialogResult : int32_t {
  kFileDialogChosen = 0,
  kFileDialogCancelled = 1,
  kFileDialogFailed = 2,
};

inline constexpr uint32_t kFileDialogMultiSelect = 0x1;
inline constexpr uint32_t kFileDialogFileMustExist = 0x2;
inline constexpr uint32_t kFileDialogPathMustExist = 0x4;
inline constexpr uint32_t kFileDialogOverwritePrompt = 0x8;

// Control ids of the dialog (tests and callers' folder-change callbacks
// find the controls by them).
inline constexpr int32_t kFileDialogFolderText = 100;
inline constexpr int32_t kFileDialogMessageText = 101;
inline constexpr int32_t kFileDialogPlaces = 110;
inline constexpr int32_t kFileDialogEntries = 111;
inline constexpr int32_t kFileDialogNameLabel = 120;
inline constexpr int32_t kFileDialogName = 121;
inline constexpr int32_t kFileDialogTypes = 122;
inline constexpr int32_t kFileDialogAddedText = 130;

struct LFileDialogOptions {
  LFileDialogKind kind = kOpenFileDialog;
  uint32_t flags = 0;
  std::vector<LFileFilterSpec> filters;
  int32_t filterIndex = 0;  // in: the type shown first; out: the one chosen
  std::u16string title;
  std::u16string okLabel;           // empty: "Open", "Save" or "Select Folder"
  std::u16string defaultExtension;  // without the dot, added to a saved name that has none
  std::u16string startFolder;       // empty: the home folder
  std::u16string addedText;         // a line of text under the name field, or empty
  bool okShown = true;
  // Called on every folder shown; the answer shows (true) or hides OK.
  bool (*folderChanged)(const std::u16string& folder, void* context) = nullptr;
  void* context = nullptr;
  // Out: the folder shown when the dialog ended.
  std::u16string folder;
};

// Runs the dialog modally over the owner. kFileDialogChosen with the chosen
// paths, kFileDialogCancelled for Cancel, Esc or closing, kFileDialogFailed
// when the dialog could not be made.
int32_t RunFileDialog(PlatformWindow owner, LFileDialogOptions* options, std::vector<std::u16string>* paths);

// A place of the left column.
struct LFilePlace {
  std::u16string name;
  std::u16string folder;
  uint32_t driveType = 0;  // LDriveType
};
// The home folder, the root and every mounted file system that holds user
// files (kernel and pseudo file systems left out), in table order.
std::vector<LFilePlace> ListFilePlaces();

// Folder-picker options: file-system folders only, and the drive kinds
// allowed (bit n for LDriveType n; 0 allows every kind).
struct LFolderPickerOptions {
  bool fileSystemOnly = true;
  uint8_t driveMask = 0;
};
inline constexpr const char16_t* kCannotSelectLocation =
    u"Cannot select this location. Please try a different location.";
// Whether the folder lies on a drive whose kind the mask allows: the kind
// of the mount holding it.
bool FolderAllowedByMask(const std::u16string& folder, uint8_t driveMask);

// The system's dialogs over RunFileDialog.
// Open: true when at least one file was chosen; *folder (in: where to
// start) receives the chosen files' folder. Local files are returned as
// they are, never copied.
bool ShowOpenFileDialog(PlatformWindow owner, std::vector<std::u16string>* paths, const char16_t* title,
                        std::u16string* folder, const std::vector<LFileFilterSpec>& filters,
                        const char16_t* defaultExtension, const char16_t* okLabel, bool multiSelect);
// "Add Files To Your Project": several files, starting in the first place
// whose folder or name holds the device hint (without regard to case; the
// home folder without a match). The chosen items go through
// ImportChosenItems; true when at least one was chosen and the import
// ended well (*errorText names what failed).
bool ShowAddFilesDialog(PlatformWindow owner, std::vector<std::u16string>* paths, const char16_t* deviceHint,
                        const std::vector<LFileFilterSpec>& filters, const char16_t* defaultExtension,
                        std::u16string* errorText);
// "Save Project As" (default extension "kqj", overwrite prompt): 0 with
// the path, 1 cancelled, 2 failed.
int32_t ShowSaveProjectDialog(PlatformWindow owner, std::u16string* path, const char16_t* initialFolder,
                              const std::vector<LFileFilterSpec>& filters);
// 0 with the folder (at most 259 characters) in *folder, 1 cancelled, 2
// failed (also for a null folder).
int32_t ShowPickFolderDialog(PlatformWindow owner, std::u16string* folder, const char16_t* title,
                             const LFolderPickerOptions& options);
