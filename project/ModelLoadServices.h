// The parts of the project file readers' services that the project model
// answers itself: making each clip kind, setting a file clip's path,
// subtitle tracks and cues, text clip texts and older subtitles. The main
// window's services derive from it and add the rest (imports, analysis,
// effect resources); until then RegisterProjectHooks registers it.
#pragma once

#include "project/file/ProjectLoadServices.h"

class LModelLoadServices : public LProjectLoadServices {
 public:
  LClip* MakeClip(int32_t type, int32_t titleType) override;
  void SetClipFilePath(LClip& clip, const char16_t* path) override;
  void ReadSubtitleTrack(LSequence& sequence, const LParamMap& record) override;
  void ReadSubtitleChannel(LSequence& sequence, const LParamMap& record) override;
  bool ReadSubtitleCue(LProject& project, const LParamMap& record) override;
  void SetTextClipText(LClip& clip, const char16_t* text) override;
  void SetTextClipScrolling(LClip& clip, int32_t mode) override;
  bool AddOldSubtitle(LSequence& sequence, const LOldSubtitle& subtitle) override;
};
