// A scripted stand-in for the desktop around the subtitle editor: a clock
// the test moves, recorded message boxes with queued answers, chosen paths
// and a speech job result.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "subtitleui/SubtitleEditorHost.h"

// Answers each call of the subtitle editor from fields the test fills in beforehand, and keeps
// what the editor proposed or asked so that the test can check it afterwards. Nothing is shown and
// no call waits for a user.
class SubtitleHostDouble : public LSubtitleEditorHost {
 public:
  struct Box {
    std::u16string text, caption;
  };
  uint64_t NowMs() override { return now; }
  // Records the box first, then takes the next queued answer, or 0 when the queue is empty.
  int32_t Ask(const char16_t* text, const char16_t* caption, LSubtitleIcon, const char16_t* const*, int32_t) override {
    boxes.push_back({text, caption});
    if (answers.empty()) return 0;
    const int32_t a = answers.front();
    answers.pop_front();
    return a;
  }
  // An empty openPath plays the user cancelling; the caller's path is then emptied too.
  bool ChooseOpenFile(const std::u16string& folder, std::u16string* path) override {
    openFolder = folder;
    *path = openPath;
    return !openPath.empty();
  }
  bool ChooseSaveFile(const std::u16string& proposed, const char16_t*, std::u16string* path) override {
    proposedSave = proposed;
    *path = savePath;
    return !savePath.empty();
  }
  bool AskFileDetails(std::u16string* t, std::u16string* a) override {
    ++detailsAsked;
    // The strings carry the proposal in and the answer out, so the proposed title is saved before
    // it is overwritten.
    proposedTitle = *t;
    if (!detailsOk) return false;
    *t = title;
    *a = author;
    return true;
  }
  bool AskChannelName(std::u16string* name) override {
    proposedChannel = *name;
    if (channelName.empty()) return false;
    *name = channelName;
    return true;
  }
  // The transcript is handed over whatever speechResult says, even for a failing job.
  int32_t RunSpeechJob(LProject&, LSpeechTranscript* result) override {
    *result = transcript;
    return speechResult;
  }
  std::u16string UserName() override { return u"tester"; }

  // Stands still until the test changes it.
  uint64_t now = 1000;
  std::vector<Box> boxes;
  std::deque<int32_t> answers;
  std::u16string openPath, openFolder, savePath, proposedSave;
  bool detailsOk = true;
  int32_t detailsAsked = 0;
  std::u16string title, author, proposedTitle;
  std::u16string channelName, proposedChannel;
  LSpeechTranscript transcript;
  int32_t speechResult = 0;
};
