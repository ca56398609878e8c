// Copying another project's content over this one, and merging another
// project's content into this one under new handles.
#include "base/containers/CheckedAlloc.h"
#include "base/containers/PairArray.h"
#include "project/ArrayAppend.h"
#include "project/ExportConfig.h"
#include "project/Project.h"
#include "project/bins/Folder.h"

void LProject::CopyFrom(const LProject& source, bool withExport) {
  if (&source == this) return;
  LProjectState* state = GetCurrentState();
  const LProjectState* from = source.GetCurrentState();
  state->DestroyClips();
  state->FreeFolders();
  state->AppendCopiesOf(*from);
  CopyMaxPathW(projectPath, source.projectPath);
  ResolveCurrentState();
  SetProjectName(from->name.c_str());
  state->currentSequence = from->currentSequence;
  state->currentFolder = from->currentFolder;
  if (withExport && source.exportConfig) {
    SetExportConfig(*source.exportConfig);
  } else {
    delete exportConfig;
    exportConfig = nullptr;
  }
  wizardUsed = source.wizardUsed;
  if (withExport) {
    state->fileProperties = from->fileProperties;
    state->coverCopyPath = from->coverCopyPath;
  }
  multicamHintCount = source.multicamHintCount;
  cacheId = source.cacheId;
  CopyMaxPathW(cacheFolder, source.cacheFolder);
  textSizeHint = source.textSizeHint;
  scratch = source.scratch;
}

namespace {

// Old handle -> new handle, a new handle taken on first sight; 0 stays 0.
class LHandleRemap {
 public:
  LHandle operator()(LHandle old) {
    if (old == 0) return 0;
    for (uint64_t i = 0; i < pairs_.used; ++i)
      if (static_cast<LHandle>(pairs_[i].first) == old) return static_cast<LHandle>(pairs_[i].second);
    const LHandle fresh = NewHandle();
    // Out of memory (reported) a later sight takes another handle.
    AppendToArray(pairs_, LPair64{static_cast<uint64_t>(old), static_cast<uint64_t>(fresh)});
    return fresh;
  }

 private:
  LPairArray pairs_;
};

// This state's root folder of the same type as a root folder of the source;
// fallback when it has none.
LHandle MatchingRootFolder(const LProjectState& state, const LFolder& root, LHandle fallback) {
  for (const LFolder* f = state.folders; f; f = f->next)
    if (f->kind != 0 && f->folderType == root.folderType) return f->handle;
  return fallback;
}

const LFolder* FindFolderIn(const LProjectState& state, LHandle handle) {
  if (handle == 0) return nullptr;
  for (const LFolder* f = state.folders; f; f = f->next)
    if (f->handle == handle) return f;
  return nullptr;
}

// A folder handle of the source as it reads in this state: its root folders
// become this state's, user folders their new handles.
LHandle MapFolder(const LProjectState& state, const LProjectState& from, LHandle folder, LHandleRemap& remap) {
  const LFolder* f = FindFolderIn(from, folder);
  if (f && f->kind != 0) return MatchingRootFolder(state, *f, folder);
  return remap(folder);
}

}  // namespace

void LProject::MergeFrom(const LProject& source) {
  if (&source == this) return;
  LProjectState* state = GetCurrentState();
  const LProjectState* from = source.GetCurrentState();
  LHandleRemap remap;
  LClip** link = &state->clips;
  while (*link) link = &(*link)->next;
  for (const LClip* c = from->clips; c; c = c->next) {
    LClip* copy = nullptr;
    if (c->GetType() == kClipSequence) {
      copy = c->Duplicate();
      if (!copy) continue;
      // The sequence's own new handle comes from the table as well, so that
      // sequences nested in merged sequences and the current sequence
      // follow it.
      copy->handle = remap(c->GetHandle());
      for (LTrack* t = static_cast<LSequence*>(copy)->GetTracks(); t; t = t->next)
        for (LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip()) tc->originalClip = remap(tc->originalClip);
    } else {
      copy = c->Clone();
      if (!copy) continue;
      copy->handle = remap(c->GetHandle());
      // A video and the sound taken from it stay linked.
      copy->linkedClip = remap(copy->linkedClip);
    }
    copy->folder = MapFolder(*state, *from, copy->folder, remap);
    copy->next = nullptr;
    *link = copy;
    link = &copy->next;
  }
  for (const LFolder* f = from->folders; f; f = f->next) {
    if (f->kind != 0 || state->CountFolders() >= kMaxFolders) continue;
    auto* copy = CheckedNew<LFolder>(*f);
    if (!copy) continue;
    copy->handle = remap(f->handle);
    // Nested user folders keep their nesting under the new handles.
    copy->parent = MapFolder(*state, *from, f->parent, remap);
    state->AppendFolder(copy);
  }
  ResolveCurrentState();
  state = GetCurrentState();
  // The merged current sequence under its new handle: the old handle names
  // nothing here, so edits would land in the hidden default sequence.
  const LHandle merged = remap(from->currentSequence);
  if (FindTopLevelSequence(merged)) state->currentSequence = merged;
  state->currentFolder = MapFolder(*state, *from, from->currentFolder, remap);
  multicamHintCount = source.multicamHintCount;
  if (source.textSizeHint > textSizeHint) textSizeHint = source.textSizeHint;
}
