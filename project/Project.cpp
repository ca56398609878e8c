// The project document: construction, a new document, emptying before a
// load, the display name, file properties, the export configuration and the
// pending clip queue.
#include "project/Project.h"

#include "base/containers/CheckedAlloc.h"
#include "base/media/CoverPicture.h"
#include "base/files/DataFolders.h"
#include "base/containers/LinkedList.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"
#include "project/ExportConfig.h"
#include "project/bins/Folder.h"

void RegisterProjectLookups();  // ProjectFind.cpp

LProject::LProject() {
  RegisterProjectLookups();
  char16_t folder[kMaxPath];
  if (GetUserDataFolder(folder)) CombinePath(autosavePath, folder, u"autosave", u".kqj");
  Reset();
  projectPath[0] = 0;
}

LProject::~LProject() {
  currentState = nullptr;
  FreePendingClips();
  delete exportConfig;
  exportConfig = nullptr;
  FreeUndoList();
}

void LProject::FreeUndoList() {
  FreeList(undoList);
  currentState = nullptr;
}

void LProject::FreePendingClips() { FreeList(pendingClips); }

void LProject::Reset() {
  FreeUndoList();
  currentIndex = 0;
  undoList = CheckedNew<LProjectState>();
  ResolveCurrentState();
  CreateRootFolder(kClipSequence);
  CreateRootFolder(kClipVideo);
  CreateRootFolder(kClipAudio);
  CreateRootFolder(kClipImage);
  GetCurrentState()->currentFolder = FindRootFolder(kClipVideo);
  AddNewSequence();
  modified = false;
}

void LProject::ClearAll() {
  LProjectState* state = GetCurrentState();
  state->DestroyClips();
  state->currentSequence = 0;
  state->FreeFolders();
  FreeUndoList();
  currentIndex = 0;
  undoList = CheckedNew<LProjectState>();
  ResolveCurrentState();
  delete exportConfig;
  exportConfig = nullptr;
  multicamHintCount = 0;
  FreePendingClips();
}

void LProject::ResolveCurrentState() {
  LProjectState* s = undoList;
  for (int64_t i = 0; s && i < currentIndex; ++i) s = s->next;
  currentState = s;
}

LClip*& LProject::GetCurrentClipList() { return GetCurrentState()->clips; }

void LProject::SetProjectName(const char16_t* text) {
  LProjectState* state = GetCurrentState();
  if (!text) {
    state->name.Assign(u"Untitled");
    return;
  }
  char16_t extension[kMaxPath];
  GetFileExtension(extension, text);
  char16_t name[kMaxPath];
  if (StrCompareW(extension, u".kqj") == 0) {
    GetFileNamePart(name, text);
    name[StrLenW(name) - 4] = 0;  // the name ends in the extension
    state->name.Assign(name[0] ? name : u"Untitled");
    return;
  }
  CopyMaxPathW(name, text);
  state->name.Assign(name);
}

void LProject::SetFileProperties(const LStringMap& properties) {
  LProjectState* state = GetCurrentState();
  state->fileProperties = properties;
  if (!state->coverCopyPath.IsEmpty()) PlatformDeleteFile(state->coverCopyPath.c_str());
  state->coverCopyPath.Clear();
  const char16_t* picture = properties.Get(u"IMAGE", u"");
  if (!*picture) return;
  // The path comes from the project file: only a small JPEG or PNG is
  // copied, never any other readable file, a FIFO or a device; anything else
  // is treated like a missing picture (no copy).
  if (!IsAcceptableCoverPicture(picture)) return;
  char16_t extension[kMaxPath], folder[kMaxPath], copy[kMaxPath];
  GetFileExtension(extension, picture);
  if (!GetTempFolder(folder) || !MakeUniqueFileName(folder, copy, extension)) return;
  // A failed copy leaves no cover rather than a name of a cut or missing file.
  if (PlatformCopyFile(picture, copy, false))
    state->coverCopyPath.Assign(copy);
  else
    PlatformDeleteFile(copy);
}

void LProject::SetExportConfig(const LExportConfig& config) {
  if (!exportConfig) exportConfig = CreateExportConfig();
  if (exportConfig && exportConfig != &config) exportConfig->CopyFrom(config);
}

int32_t LProject::GetOutputResizeType() const {
  if (exportConfig) return exportConfig->GetResizeType();
  LExportConfig* fresh = CreateExportConfig();
  const int32_t type = fresh ? fresh->GetResizeType() : 0;
  delete fresh;
  return type;
}

void LProject::SetOutputResizeType(int32_t type) {
  if (!exportConfig) exportConfig = CreateExportConfig();
  if (exportConfig) exportConfig->SetResizeType(type);
}

bool LProject::QueuePendingClip(LClip* clip) {
  auto* item = CheckedNew<LPendingClip>();
  if (!item) return false;
  item->clip = clip;
  LPendingClip** link = &pendingClips;
  while (*link) link = &(*link)->next;
  *link = item;
  return true;
}

LClip* LProject::TakePendingClip() {
  LPendingClip* item = pendingClips;
  if (!item) return nullptr;
  pendingClips = item->next;
  LClip* clip = item->clip;
  delete item;
  return clip;
}
