// The file list panel: add buttons, Delete and Clear All, a "Drag files
// here" hint while empty, and a tile grid with a thumbnail per file. Files
// come from the open dialogs, a folder (one level) or a drop; a maximum
// count bounds the list (1: single-file mode). Thumbnails come from the
// derived panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/element/Panel.h"
#include "ui/element/TileGrid.h"

inline constexpr int32_t kFileListAddFiles = 200;
inline constexpr int32_t kFileListAddFolder = 201;
inline constexpr int32_t kFileListDelete = 202;
inline constexpr int32_t kFileListClearAll = 203;
inline constexpr int32_t kFileListHint = 204;
inline constexpr int32_t kFileListGrid = 205;
inline constexpr int32_t kFilesAdded = 220;
inline constexpr int32_t kFilesRemoved = 221;
inline constexpr uint32_t kEvFilesDropped = 0x5C12;

// The payload of a files-dropped event: the point and the paths.
struct LDroppedFileList {
  int32_t x = 0, y = 0;
  std::vector<std::u16string> paths;
};

// "Maximum number of files allowed: 5. Please add no more than 2 or ..."
std::u16string MaximumFilesMessage(int64_t maximum, int64_t room);
// The path of an entry of a folder: the folder, a separator unless it ends
// in one, and the name.
std::u16string JoinFolderEntry(const std::u16string& folder, const char16_t* name);

class LFileListPanel : public LPanel {
 public:
  LFileListPanel(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Init() override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void Relayout() override;

  // Fills the record's thumbnail for a size; the file is added only when it
  // leaves a valid one.
  virtual void MakeThumbnail(LTileRecord* record, int32_t width, int32_t height) = 0;
  virtual bool PickFiles(std::vector<std::u16string>* paths);
  virtual bool PickFile(std::u16string* path);
  virtual bool PickFolderFiles(std::vector<std::u16string>* paths);

  void AddFiles();
  void AddFolder();
  void RemoveSelectedFiles();
  void ClearFiles();
  void DropFiles(const LDroppedFileList& drop);
  bool AddFile(const char16_t* path);
  bool AddFileRecord(LTileRecord* record);
  bool IsFileListed(const char16_t* path);
  int64_t ListedCount();
  LTileGrid* Grid();

  int64_t maximumFiles = 0;
  bool foldersAllowed = false;
};

// The template wizard's file list: thumbnails of the still-image files it
// accepts, read and scaled down; other files get none and are not added.
class LMediaFileListPanel : public LFileListPanel {
 public:
  using LFileListPanel::LFileListPanel;
  void MakeThumbnail(LTileRecord* record, int32_t width, int32_t height) override;
};
