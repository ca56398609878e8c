// The subtitle editor on the desktop: the host that asks through the
// program's message boxes and dialogs, and the opener behind the main
// window's subtitle command with its hand-back of the edited channels.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "subtitleui/SubtitleEditorHost.h"

class LProject;
class LSubtitlesDialog;

class LSubtitleEditorDesktopHost final : public LSubtitleEditorHost {
 public:
  explicit LSubtitleEditorDesktopHost(PlatformWindow owner) : owner_(owner) {}
  void SetOwner(PlatformWindow owner) { owner_ = owner; }
  uint64_t NowMs() override;
  int32_t Ask(const char16_t* text, const char16_t* caption, LSubtitleIcon icon, const char16_t* const* buttons,
              int32_t count) override;
  bool ChooseOpenFile(const std::u16string& folder, std::u16string* path) override;
  bool ChooseSaveFile(const std::u16string& proposed, const char16_t* extension, std::u16string* path) override;
  bool AskFileDetails(std::u16string* title, std::u16string* author) override;
  bool AskChannelName(std::u16string* name) override;
  int32_t RunSpeechJob(LProject& project, LSpeechTranscript* result) override;
  std::u16string UserName() override;

 private:
  PlatformWindow owner_;
};

// After the editor ran and was not discarded: with any change, one undo
// step "Edit Subtitles" in the open project holding the edited channels;
// then the main channel re-anchored and the show flag handed back.
void HandSubtitlesBack(LProject& project, const LSubtitlesDialog& editor);

// The main window's subtitle command over its project: refuses an empty
// sequence with its message, runs the editor modally and hands back. True
// when the project changed.
bool OpenSubtitleEditor(LProject& project, PlatformWindow owner, int32_t aspectX, int32_t aspectY);
