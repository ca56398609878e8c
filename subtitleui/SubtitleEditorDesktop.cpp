/*
 * Connects the subtitle editor to the desktop and moves its result into the open project. The host
 * answers the editor's questions with message boxes, file dialogs and prompts over one owner
 * window, and runs the registered speech job under a progress window. OpenSubtitleEditor refuses
 * an empty sequence, runs the editor modally and, when it is accepted, lets HandSubtitlesBack copy
 * the channels over as one undo step. The subtitle count is then compared with the stored maximum,
 * whether or not the edit was accepted.
 */
#include "subtitleui/SubtitleEditorDesktop.h"

#include <vector>

#include "base/system/SettingsAccess.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "platform/controls/TaskDialog.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "subtitleui/SubtitleFileDetailsDialog.h"
#include "subtitleui/SubtitlesDialog.h"
#include "ui/window/DialogRunners.h"
#include "ui/window/FileDialog.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/TextInputDialog.h"

namespace {

// The main track is held apart from the chain of added channels, so the two are counted
// separately.
int64_t CountSubtitles(const LSequence& sequence) {
  int64_t n = 0;
  for (const LClip* c = sequence.GetMainSubtitleTrack().clips; c; c = c->next) ++n;
  for (const LSubtitleTrack* t = sequence.GetSubtitleChannels(); t; t = t->next) {
    for (const LClip* c = t->clips; c; c = c->next) ++n;
  }
  return n;
}

}  // namespace

uint64_t LSubtitleEditorDesktopHost::NowMs() { return PlatformTickCount64(); }

int32_t LSubtitleEditorDesktopHost::Ask(const char16_t* text, const char16_t* caption, LSubtitleIcon icon,
                                        const char16_t* const* buttons, int32_t count) {
  // Both tables are indexed by LSubtitleIcon and must keep its order. Task dialogs have no stock
  // question icon, so kQuestion shows the information one.
  const uint16_t icons[] = {TD_INFORMATION_ICON, TD_WARNING_ICON, TD_ERROR_ICON, TD_INFORMATION_ICON};
  const uint32_t types[] = {MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR, MB_ICONQUESTION};
  std::vector<LTaskDialogButton> list;
  if (count == 0) list.push_back({1, u"OK"});
  // Button ids start at 100 to stay clear of the standard ids such as 1 for OK.
  for (int32_t i = 0; i < count; ++i) list.push_back({100 + i, buttons[i]});
  const size_t k = static_cast<size_t>(icon);
  const int32_t chosen = ShowMessageBox(owner_, text, caption, list.data(), static_cast<int32_t>(list.size()), icons[k],
                                        types[k] | MB_OKCANCEL, 0);
  // Turns the id back into an index: of three buttons the second has id 101 and gives 1. The lone
  // OK gives 0, and any other id gives -1.
  return chosen >= 100 && chosen < 100 + count ? chosen - 100 : (count == 0 && chosen == 1 ? 0 : -1);
}

bool LSubtitleEditorDesktopHost::ChooseOpenFile(const std::u16string& folder, std::u16string* path) {
  LFileDialogOptions options;
  options.kind = kOpenFileDialog;
  options.flags = kFileDialogFileMustExist | kFileDialogPathMustExist;
  options.title = u"Choose subtitle file to use";
  options.filters.push_back({u"Subtitle files", u"*.ssa;*.srt;*.vtt"});
  options.defaultExtension = u"ssa";
  options.startFolder = folder;
  std::vector<std::u16string> paths;
  // On a cancel or an empty result *path is left as it was.
  if (RunFileDialog(owner_, &options, &paths) != kFileDialogChosen || paths.empty()) return false;
  *path = paths[0];
  return true;
}

bool LSubtitleEditorDesktopHost::ChooseSaveFile(const std::u16string& proposed, const char16_t* extension,
                                                std::u16string* path) {
  LFileDialogOptions options;
  options.kind = kSaveFileDialog;
  options.flags = kFileDialogPathMustExist | kFileDialogOverwritePrompt;
  options.title = u"Save subtitle file";
  options.filters = {{u"SSA (*.ssa)", u"*.ssa"}, {u"SRT (*.srt)", u"*.srt"}, {u"Web VTT (*.vtt)", u"*.vtt"}};
  const std::u16string x = extension;
  // The index counts from 0 in the order of the filters above, so reordering them means changing
  // this line too. An extension other than .srt or .vtt selects SSA.
  options.filterIndex = x == u".srt" ? 1 : x == u".vtt" ? 2 : 0;
  // Drops the leading dot, ".srt" becoming "srt". The extension must not be empty, as substr(1)
  // would throw.
  options.defaultExtension = x.substr(1);
  // "/a/b/c.srt" gives the start folder "/a/b"; a proposal without a slash gives an empty one.
  const size_t slash = proposed.find_last_of(u'/');
  options.startFolder = slash == std::u16string::npos ? u"" : proposed.substr(0, slash);
  std::vector<std::u16string> paths;
  if (RunFileDialog(owner_, &options, &paths) != kFileDialogChosen || paths.empty()) return false;
  *path = paths[0];
  return true;
}

bool LSubtitleEditorDesktopHost::AskFileDetails(std::u16string* title, std::u16string* author) {
  return ShowSubtitleFileDetailsDialog(owner_, title, author);
}

bool LSubtitleEditorDesktopHost::AskChannelName(std::u16string* name) {
  char16_t text[kTextInputCapacity] = {};
  // copy writes no terminator. The zeroed buffer and the limit of one less than its capacity keep
  // the text terminated, and a longer name is cut.
  name->copy(text, kTextInputCapacity - 1);
  if (!ShowTextInputDialog(text, u"Add Subtitle Channel", owner_, u"Enter a new channel name:", u"content_subtitles")) {
    return false;
  }
  *name = text;
  // An empty entry counts as a cancel.
  return !name->empty();
}

int32_t LSubtitleEditorDesktopHost::RunSpeechJob(LProject& project, LSpeechTranscript* result) {
  // The lambda captures nothing, so that it can serve as a plain callback, and gets its arguments
  // through this struct. It lives on this stack frame and must stay valid until the worker has
  // finished.
  struct Run {
    LSubtitleSpeechJob job;
    LProject* project;
    LSpeechTranscript* result;
  } run{GetSubtitleSpeechJob(), &project, result};
  // Without a registered job the answer is 2, the code for failure, and no progress window opens.
  if (!run.job) return 2;
  // The recognition runs on the progress window's worker while this thread
  // pumps the window's messages; a cancel there reaches the job.
  return RunJobProgress(
      owner_, u"Generating subtitles...",
      [](LProgressSink& progress, void* data) {
        auto* r = static_cast<Run*>(data);
        return r->job(*r->project, progress, r->result);
      },
      &run);
}

std::u16string LSubtitleEditorDesktopHost::UserName() {
  char16_t name[261] = {};
  return PlatformGetUserName(name, 261) ? name : u"";
}

void HandSubtitlesBack(LProject& project, const LSubtitlesDialog& editor) {
  // WorkingProject is called through a non-const reference, hence the cast; the editor is only
  // read here.
  LSubtitlesDialog& working = const_cast<LSubtitlesDialog&>(editor);
  if (working.WorkingProject().CountStates() > 1 || editor.Modified()) {
    // The undo state is taken before the copy, so undoing brings back the channels as they were
    // before the edit.
    project.PushUndoState(project.CreateUndoState(u"Edit Subtitles"));
    editor.CopyChannelsTo(*project.GetCurrentSequence());
    project.modified = true;
  }
  LSequence* sequence = project.GetCurrentSequence();
  // Done even when nothing was edited, like the show flag below, which is handed over without an
  // undo step of its own.
  sequence->ReanchorAllSubtitleClips();
  sequence->subtitlesEnabled = editor.ShowFlag();
}

bool OpenSubtitleEditor(LProject& project, PlatformWindow owner, int32_t aspectX, int32_t aspectY) {
  LSubtitleEditorDesktopHost host(owner);
  if (project.GetCurrentSequence()->IsEmpty()) {
    host.Ask(u"You can not add subtitles to an empty sequence.", u"Sequence Is Empty", LSubtitleIcon::kWarning, nullptr,
             0);
    return false;
  }
  // Taken before the editor runs. The undo step pushed by HandSubtitlesBack moves the count, and
  // the return value rests on that difference.
  const int64_t undoBefore = project.CountStates();
  LSubtitlesDialog editor(project, &host, aspectX, aspectY);
  if (RunSubtitlesDialog(&editor, owner)) HandSubtitlesBack(project, editor);
  const int32_t count = static_cast<int32_t>(CountSubtitles(*project.GetCurrentSequence()));
  // Keeps a high-water mark: with 40 stored, a count of 55 is written and one of 30 is not.
  if (count > ReadSettingInt(u"MaxUsageStats", u"subc", 0)) WriteSettingInt(u"MaxUsageStats", u"subc", count);
  return project.CountStates() != undoBefore;
}
