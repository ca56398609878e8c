// LProjectState: one state of a project's content as the undo list keeps
// it: the bin folders, the clips and sequences, the file properties and the
// current sequence and folder, with the label of the edit that made it.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/Handles.h"

class LClip;
class LFolder;

// A state holds at most this many folders.
inline constexpr int64_t kMaxFolders = 750;

class LProjectState {
 public:
  // Named "Untitled", with nothing in it.
  LProjectState();
  LProjectState(const LProjectState&) = delete;
  LProjectState& operator=(const LProjectState&) = delete;
  // Clears the file properties, destroys every clip and frees every folder.
  ~LProjectState();

  // Takes name, current sequence and folder, file properties and cover copy
  // path from other (not its clips, folders or label).
  void CopyHeaderFrom(const LProjectState& other);
  void DestroyClips();
  void FreeFolders();
  // Appends a clone of every clip (same handles; a sequence's tracks share
  // their clips with the original's) and a copy of every folder of source;
  // what cannot be allocated is reported and left out.
  void AppendCopiesOf(const LProjectState& source);

  // Folders (at most kMaxFolders).
  // A default folder at the head (atFront) or the tail; null at the limit or
  // when memory runs out.
  LFolder* AddFolder(bool atFront);
  // A named folder under parent, at the head; a top-level one becomes the
  // current folder. Its handle, or 0.
  LHandle AddNamedFolder(const char16_t* folderName, LHandle parentFolder);
  int64_t CountFolders() const;
  // Links a folder at the tail (copies into a state).
  void AppendFolder(LFolder* folder);
  // Links a clip at the tail.
  void AppendClip(LClip* clip);

  // Fields, in order.
  LProjectState* next = nullptr;  // the next state of the undo list
  LStringW name;                  // the project's display name
  LFolder* folders = nullptr;     // owned
  LClip* clips = nullptr;         // owned media clips and sequences, in bin order
  LStringMap fileProperties;      // the project's metadata tags; "IMAGE" a cover picture
  LStringW coverCopyPath;         // temporary copy of the cover picture; empty for none
  LHandle currentSequence = 0;
  LHandle currentFolder = 0;
  LStringW undoLabel;             // the edit that made this state; empty for none
};
