/*
 * Collects files into a tile grid and arranges the buttons around it. Paths come from dialogs, a
 * picked folder, a drop or a request; the batch routes check them against maximumFiles, then pass
 * each one to AddFile, which builds a record with a thumbnail and offers it to the grid. The grid
 * child holds the list itself, so counting, duplicate checks and the empty test all ask it, and
 * nothing can be added before Init has created it. Relayout follows changes to the list, because
 * the empty and the filled panel show different children in different places.
 */
#include "ui/element/FileListPanel.h"

#include <algorithm>
#include <string>

#include "frame/ImageScaling.h"
#include "image/still/StillImageFront.h"
#include "platform/FileSystem.h"
#include "platform/UserDirs.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/LabelElement.h"
#include "ui/window/FileDialog.h"
#include "ui/window/WindowBase.h"

namespace {

// Digits and the minus sign are ASCII, so widening char by char gives valid UTF-16.
std::u16string Decimal(int64_t value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

// A path whose info can't be read counts as no folder, so callers treat it like a file.
bool IsFolder(const std::u16string& path) {
  LFileInfo info;
  return PlatformGetFileInfoFollow(path.c_str(), &info) && info.kind == kFileKindFolder;
}

// The files directly in the folder (one level), in name order.
std::vector<std::u16string> FilesInFolder(const std::u16string& folder) {
  std::vector<std::u16string> files;
  LFolderReader reader;
  // A folder that can't be opened gives the same empty list as one without files.
  if (!reader.Open(folder.c_str())) return files;
  LFolderEntry entry;
  while (reader.Next(&entry)) {
    const std::u16string path = JoinFolderEntry(folder, entry.name);
    if (!IsFolder(path)) files.push_back(path);
  }
  // The order is by UTF-16 code unit: "B.png" comes before "a.png", and "10.png" before "2.png".
  std::sort(files.begin(), files.end());
  return files;
}

std::u16string DocumentsFolder() {
  char16_t folder[1024] = {};
  if (!PlatformGetUserDir("DOCUMENTS", folder, 1024)) return {};
  return folder;
}

PlatformWindow HostWindowOf(LElement* element) {
  LWindow* window = FindHostWindow(element);
  return window ? window->hwnd : 0;
}

}  // namespace

std::u16string MaximumFilesMessage(int64_t maximum, int64_t room) {
  return u"Maximum number of files allowed: " + Decimal(maximum) + u". Please add no more than " + Decimal(room) +
         u" or remove some added files.";
}

// Either slash counts as a separator: "D:\" gives "D:\a.png", while "D:\pics" gives
// "D:\pics/a.png". An empty folder gives "/a.png".
std::u16string JoinFolderEntry(const std::u16string& folder, const char16_t* name) {
  std::u16string path = folder;
  if (path.empty() || (path.back() != u'/' && path.back() != u'\\')) path += u'/';
  return path + name;
}

LFileListPanel::LFileListPanel(LPanel* parentPanel, int32_t panelId, const LFloatRect& r)
    : LPanel(parentPanel, panelId, r) {
  background = 0x303030;
}

void LFileListPanel::Init() {
  // The grid is created last, so finding it means an earlier call got through the whole setup; a
  // second call must not create the children again.
  if (FindChild(kFileListGrid)) return;
  struct Button {
    int32_t id;
    const char16_t* caption;
    const char16_t* tip;
  } buttons[] = {
      {kFileListAddFiles, u"+ Add Files...", u"Add files to the list"},
      {kFileListAddFolder, u"+ Add Folder...", u"Add entire folder to the list"},
      {kFileListDelete, u"Delete", u"Remove selected items"},
      {kFileListClearAll, u"Clear All", u"Remove all the file(s)"},
  };
  for (const Button& b : buttons) {
    LButtonElement* button = CreateButtonElement(this, b.id, LFloatRect{}, b.caption);
    if (!button) continue;
    LElementRequest tip{kReqSetTooltip, reinterpret_cast<uint64_t>(b.tip), 0, 2};
    button->HandleRequest(tip);
  }
  if (LLabelElement* hint = CreateLabelElement(this, kFileListHint, LFloatRect{})) {
    hint->enabledColour = 0x999999;
    LElementRequest text{kReqSetCaption, reinterpret_cast<uint64_t>(u"Drag files here"), 0, 2};
    hint->HandleRequest(text);
  }
  AddChildElement<LTileGrid>(this, kFileListGrid);
  Relayout();
}

// Null until Init has run. The cast relies on kFileListGrid being used for a LTileGrid alone.
LTileGrid* LFileListPanel::Grid() { return static_cast<LTileGrid*>(FindChild(kFileListGrid)); }

int64_t LFileListPanel::ListedCount() {
  LTileGrid* grid = Grid();
  return grid ? static_cast<int64_t>(grid->Tiles().size()) : 0;
}

bool LFileListPanel::IsFileListed(const char16_t* path) {
  LTileGrid* grid = Grid();
  if (!grid) return false;
  // Paths are compared exactly, so the same file spelled with other case or another slash counts
  // as a different one.
  for (LTileElement* tile : grid->Tiles())
    if (std::u16string_view(tile->record.name) == std::u16string_view(path)) return true;
  return false;
}

// Takes a finished record: unlike AddFile, it does no file lookup, path comparison or thumbnail
// work of its own.
bool LFileListPanel::AddFileRecord(LTileRecord* record) {
  LTileGrid* grid = Grid();
  const bool added = grid && grid->AddTile(record);
  Relayout();
  InvalidateSelf();
  return added;
}

bool LFileListPanel::AddFile(const char16_t* path) {
  LFileInfo info;
  bool added = false;
  // The cheap tests come first, so a missing or already listed file never costs a thumbnail. The
  // maximum isn't tested here; the batch routines do that before they call.
  if (path && path[0] && PlatformGetFileInfoFollow(path, &info) && !IsFileListed(path)) {
    LTileRecord record;
    CopyShortText(record.name, path);
    record.tag = -1;
    // Both sides come from the horizontal unit, which makes the thumbnail box square.
    const int32_t size = CharsToPixelsX(30.0f);
    MakeThumbnail(&record, size, size);
    if (record.thumbnail.IsValid()) {
      LTileGrid* grid = Grid();
      added = grid && grid->AddTile(&record);
    }
  }
  Relayout();
  InvalidateSelf();
  return added;
}

bool LFileListPanel::PickFiles(std::vector<std::u16string>* paths) {
  std::u16string folder = DocumentsFolder();
  const std::vector<LFileFilterSpec> filters{{u"All Files", u"*.*"}};
  return ShowOpenFileDialog(HostWindowOf(this), paths, u"Add Files...", &folder, filters, nullptr, nullptr, true);
}

// The output is written only on success; when the dialog yields no path, the caller's string stays
// as it was.
bool LFileListPanel::PickFile(std::u16string* path) {
  std::u16string folder = DocumentsFolder();
  const std::vector<LFileFilterSpec> filters{{u"All Files", u"*.*"}};
  std::vector<std::u16string> paths;
  if (!ShowOpenFileDialog(HostWindowOf(this), &paths, u"Add Files...", &folder, filters, nullptr, nullptr, false) ||
      paths.empty())
    return false;
  *path = paths.front();
  return true;
}

bool LFileListPanel::PickFolderFiles(std::vector<std::u16string>* paths) {
  std::u16string folder = DocumentsFolder();
  // The folder string goes in as the documents folder and is read back as the chosen one; a
  // nonzero result ends the call with the list untouched.
  if (ShowPickFolderDialog(HostWindowOf(this), &folder, u"Add Files...", LFolderPickerOptions{}) != 0) return false;
  for (std::u16string& file : FilesInFolder(folder)) paths->push_back(std::move(file));
  return true;
}

void LFileListPanel::AddFiles() {
  // Single-file mode replaces the file. Clearing waits until a path has been picked, so a
  // cancelled dialog keeps the old file. The parent hears kFilesRemoved, then kFilesAdded.
  if (maximumFiles == 1) {
    std::u16string path;
    if (!PickFile(&path)) return;
    ClearFiles();
    AddFile(path.c_str());
    NotifyParent(kFilesAdded);
    return;
  }
  std::vector<std::u16string> paths;
  if (!PickFiles(&paths)) return;
  const int64_t listed = ListedCount();
  // The batch is taken or refused as a whole: with a maximum of 5, 3 listed and 3 picked, 6
  // exceeds 5, so none is added and the message offers room for 2. Paths that AddFile would skip
  // count too. A maximum of 0 means no limit.
  if (maximumFiles > 0 && listed + static_cast<int64_t>(paths.size()) > maximumFiles) {
    ShowChildBubble(kFileListAddFiles, MaximumFilesMessage(maximumFiles, maximumFiles - listed).c_str());
    return;
  }
  for (const std::u16string& path : paths) AddFile(path.c_str());
  // Sent whatever AddFile returned, so the parent has to ask for the count to learn what joined.
  NotifyParent(kFilesAdded);
}

void LFileListPanel::AddFolder() {
  std::vector<std::u16string> paths;
  if (!PickFolderFiles(&paths)) return;
  const int64_t listed = ListedCount();
  if (maximumFiles > 0 && listed + static_cast<int64_t>(paths.size()) > maximumFiles) {
    ShowChildBubble(kFileListAddFolder, MaximumFilesMessage(maximumFiles, maximumFiles - listed).c_str());
    return;
  }
  for (const std::u16string& path : paths) AddFile(path.c_str());
  NotifyParent(kFilesAdded);
}

void LFileListPanel::RemoveSelectedFiles() {
  // With one file at most, Delete needs no selection and empties the list.
  if (maximumFiles == 1) {
    ClearFiles();
    return;
  }
  if (LTileGrid* grid = Grid()) grid->RequestAction(0x06000B6D);
  NotifyParent(kFilesRemoved);
  InvalidateSelf();
  // Removing the last tile must switch the panel to its empty arrangement. The parent was notified
  // before this, while the children still had their old places.
  Relayout();
}

void LFileListPanel::ClearFiles() {
  if (LTileGrid* grid = Grid()) grid->RequestAction(0x06000B6E);
  NotifyParent(kFilesRemoved);
  Relayout();
  InvalidateSelf();
}

void LFileListPanel::DropFiles(const LDroppedFileList& drop) {
  std::vector<std::u16string> paths = drop.paths;
  // Dropped files join in name order, whatever order the source sent.
  std::sort(paths.begin(), paths.end());
  if (maximumFiles == 1) {
    if (paths.size() > 1) {
      ShowChildBubble(kFileListAddFiles, u"You are not allowed to add more than 1 file.");
      return;
    }
    ClearFiles();
  } else if (maximumFiles > 1) {
    int64_t count = 0;
    for (const std::u16string& path : paths)
      count += foldersAllowed && IsFolder(path) ? static_cast<int64_t>(FilesInFolder(path).size()) : 1;
    const int64_t listed = ListedCount();
    if (listed + count > maximumFiles) {
      ShowBubble(MaximumFilesMessage(maximumFiles, maximumFiles - listed).c_str(), drop.x, drop.y);
      return;
    }
  }
  for (const std::u16string& path : paths) {
    if (foldersAllowed && IsFolder(path)) {
      for (const std::u16string& file : FilesInFolder(path)) AddFile(file.c_str());
    } else {
      AddFile(path.c_str());
    }
  }
  NotifyParent(kFilesAdded);
  Relayout();
  InvalidateSelf();
}

void LFileListPanel::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  switch (childId) {
    case kFileListAddFiles:
      AddFiles();
      return;
    case kFileListAddFolder:
      AddFolder();
      return;
    case kFileListDelete:
      RemoveSelectedFiles();
      return;
    case kFileListClearAll:
      ClearFiles();
      return;
    case kFileListGrid:
      // The Delete key in the grid acts like the Delete button; other grid codes stop here and
      // don't reach the parent.
      if (code == kTileDeleteKey) RemoveSelectedFiles();
      return;
    default:
      if (parent) parent->OnNotify(childId, code, sender);
  }
}

void LFileListPanel::Relayout() {
  LTileGrid* grid = Grid();
  if (!grid) return;
  auto S = [&](float u) { return static_cast<float>(CharsToPixelsX(u)); };
  auto V = [&](float u) { return static_cast<float>(LinesToPixelsY(u)); };
  const float g = S(2.0f), r = V(1.5f), bh = V(2.0f), aw = S(18.0f), ow = S(14.0f);
  const float w = Width(), h = Height();
  // The grid answers this request with whether it is empty; Paint asks the same, so both agree on
  // the state.
  const bool empty = AskElementFlag(grid, 0x18000B6E);
  float labelWidth = 0;
  if (auto* hint = static_cast<LLabelElement*>(FindChild(kFileListHint)))
    labelWidth = static_cast<float>(MeasureTextWidthIn(hint->font, hint->text));
  // The hint is dropped when the panel is too narrow for its text.
  ShowChild(kFileListHint, empty && w > labelWidth);
  ShowChild(kFileListDelete, !empty);
  ShowChild(kFileListClearAll, !empty);
  ShowChild(kFileListGrid, !empty);
  ShowChild(kFileListAddFolder, foldersAllowed);
  if (empty) {
    float y = 0;
    // Side by side if both buttons and the gap fit. With aw 144 and g 16 they need 304; in a width
    // of 400 they span 48 to 192 and 208 to 352.
    if (foldersAllowed && w >= 2 * aw + g) {
      y = (h - bh) / 2;
      const float x = (w - (2 * aw + g)) / 2;
      MoveChild(kFileListAddFiles, {x, y, x + aw, y + bh});
      MoveChild(kFileListAddFolder, {x + aw + g, y, x + 2 * aw + g, y + bh});
    } else if (foldersAllowed) {
      y = (h - (2 * bh + r)) / 2;
      const float x = (w - aw) / 2;
      MoveChild(kFileListAddFiles, {x, y, x + aw, y + bh});
      y += bh + r;
      MoveChild(kFileListAddFolder, {x, y, x + aw, y + bh});
    } else {
      y = (h - bh) / 2;
      const float x = (w - aw) / 2;
      MoveChild(kFileListAddFiles, {x, y, x + aw, y + bh});
    }
    // In each branch y has ended as the top of the lowest add button, so the hint lands one gap
    // below it.
    const float labelTop = y + bh + r;
    MoveChild(kFileListHint, {(w - labelWidth) / 2, labelTop, (w + labelWidth) / 2, labelTop + bh});
    return;
  }
  // The first test is the width of four buttons and three gaps, the second that of three buttons
  // and two gaps. With aw 144, ow 112 and g 16, stacking starts below 560 with folders and below
  // 400 without.
  const bool stacked = (foldersAllowed && w < 2 * ow + 2 * aw + 3 * g) || w < 2 * (ow + g) + aw;
  std::vector<std::pair<int32_t, float>> row{{kFileListAddFiles, aw}};
  if (foldersAllowed) row.push_back({kFileListAddFolder, aw});
  row.push_back({kFileListDelete, ow});
  row.push_back({kFileListClearAll, ow});
  if (stacked) {
    const float rows = static_cast<float>(row.size());
    // Each row takes a gap and a button height. With h 400, bh 32 and r 24, four rows take 224:
    // the grid ends at 176, the first button starts at 200 and the last ends at 400.
    const float gridBottom = h - rows * (bh + r);
    MoveChild(kFileListGrid, {0, 0, w, gridBottom});
    float y = gridBottom + r;
    for (const auto& [buttonId, width] : row) {
      (void)width;
      MoveChild(buttonId, {0, y, w, y + bh});
      y += bh + r;
    }
    return;
  }
  const float gridBottom = h - (bh + r);
  MoveChild(kFileListGrid, {0, 0, w, gridBottom});
  float x = 0;
  for (const auto& [buttonId, width] : row) {
    MoveChild(buttonId, {x, gridBottom + r, x + width, gridBottom + r + bh});
    x += width + g;
  }
}

void LFileListPanel::Paint(LDrawContext& context) {
  LTileGrid* grid = Grid();
  // The panel draws its own ground and frame only while no tiles are shown, and before the base
  // paints, so that they don't cover what it draws.
  if (!grid || AskElementFlag(grid, 0x18000B6E)) {
    context.FillRectangle(background, rect.left, rect.top, Width(), Height());
    context.FrameRectangleBlack(rect.left, rect.top, Width() - 1, Height() - 1);
  }
  LPanel::Paint(context);
}

int32_t LFileListPanel::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x0A000B09:
      return RequestChild(kFileListAddFiles, kReqSetCaption, request.value, request.size);
    case 0x0A000B0A:
      return RequestChild(kFileListHint, kReqSetCaption, request.value, request.size);
    case 0x0A000B0B:
      return RequestChild(kFileListAddFiles, kReqSetTooltip, request.value, request.size);
    case 0x0A000B0C:
      return RequestChild(kFileListDelete, kReqSetTooltip, request.value, request.size);
    case 0x0A000B0D:
      return AddFile(reinterpret_cast<const char16_t*>(request.value)) ? 1 : 0;
    case 0x0E000B09:
      maximumFiles = static_cast<int32_t>(request.value);
      return 1;
    case 0x10000B09:
      return RequestChild(kFileListGrid, 0x10000B6E, request.value, request.size);
    case 0x10000B0A:
      return RequestChild(kFileListGrid, 0x10000B6F, request.value, request.size);
    case 0x12000B09:
      // The size must match before the value is read as a record; 5 reports a malformed request,
      // apart from 0 for a record not added.
      if (request.size != sizeof(LTileRecord) || !request.value) return 5;
      return AddFileRecord(reinterpret_cast<LTileRecord*>(request.value)) ? 1 : 0;
    case 0x1A000B09:
      foldersAllowed = request.value != 0;
      // The folder button appears or goes, which moves the others.
      Relayout();
      return 1;
    default:
      return LPanel::HandleRequest(request);
  }
}

int32_t LFileListPanel::HandleEvent(LElementEvent& event) {
  if (event.code == 0x4411) return 1;
  if (event.code == kEvFilesDropped) {
    // A drop event without a payload is still consumed.
    if (event.value) DropFiles(*reinterpret_cast<const LDroppedFileList*>(event.value));
    return 1;
  }
  return LPanel::HandleEvent(event);
}

void LMediaFileListPanel::MakeThumbnail(LTileRecord* record, int32_t width, int32_t height) {
  LImageBuffer full;
  LoadImageFile(full, record->name, 3000);
  // Leaving the thumbnail unset is how AddFile learns that the file is not to be listed.
  if (!full.IsValid()) return;
  // Small images are kept at their own size, never enlarged.
  if (full.width <= width && full.height <= height) {
    record->thumbnail.MoveFrom(full);
    return;
  }
  // The smaller ratio keeps the proportions: 3840x1920 in a 240 box scales by 0.0625 to 240x120.
  // At 3840x8 the height would truncate to 0, so it is raised to 1.
  const double scale = std::min(static_cast<double>(width) / full.width, static_cast<double>(height) / full.height);
  const int32_t tw = std::max(1, static_cast<int32_t>(full.width * scale));
  const int32_t th = std::max(1, static_cast<int32_t>(full.height * scale));
  record->thumbnail.Allocate(LImageFormat(full.format, tw, th));
  if (record->thumbnail.IsValid()) ScaleImageSmooth(record->thumbnail, full);
}
