// LFolder: one folder of the media bins: its handle, name, parent folder,
// open flag, the kind of clip it collects and which root folder it is, with
// the folder record the project file stores. Also the folder kind and root
// folder type that belong to each clip type.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "project/Handles.h"

// Values of LFolder::folderType: which root folder a folder is.
enum : int32_t {
  kFolderUser = 0,
  kFolderVideos = 1,
  kFolderAudio = 2,
  kFolderSequences = 3,
  kFolderImages = 4,
};

class LFolder {
 public:
  // A new handle; everything else 0 or empty.
  LFolder();
  // A new handle, the name (at most 259 characters) and the parent.
  LFolder(const char16_t* folderName, LHandle parentFolder);
  // Every field, the handle included (undo snapshots, project copies).
  LFolder(const LFolder& other);
  LFolder& operator=(const LFolder&) = delete;
  virtual ~LFolder() = default;

  // Virtual operations, in slot order.
  // "h=..&name=..&hfolder=..&open=..&type=..&foldertype=.." (the text is
  // emptied first).
  virtual void WriteRecord(LStringA* text) const;
  // Reads the record over the folder; always 0. A top-level folder loads closed.
  virtual int32_t ReadRecord(const char* text);

  LFolder* next = nullptr;  // the next folder of the state
  LHandle handle;
  int32_t kind = 0;          // the clip type the folder collects: 0 any, 2, 3, 5, 6
  bool open = false;         // kept for the bins window
  LStringW name;
  LHandle parent = 0;        // 0 at the top level
  int32_t folderType = kFolderUser;
};

// The folder kind clips of the type go to: 2 (blank, image, text), 3 (video,
// title, placeholder video, image sequence, joined video), 5 (audio,
// placeholder audio), 6 (sequence), else 0.
int32_t GetFolderKindOfClipType(int32_t type);
// The root folder type of a clip type or folder kind: 4 (1, 2, 4), 1 (3, 8,
// 10, 13), 2 (5, 11), 3 (6), else 0.
int32_t GetFolderTypeOfClipType(int32_t type);
// "Images", "Videos", "Audio" or "Sequences" for the folder kinds 2, 3, 5
// and 6; null for any other kind.
const char16_t* GetRootFolderName(int32_t kind);
