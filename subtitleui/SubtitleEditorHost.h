// What the subtitle editor asks of the desktop around it: its questions and
// notices, the file and name prompts, the speech recognition job and the
// clock its timers run on. The program uses the desktop host; tests give a
// double that answers from a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LProject;
class LProgressSink;

// One recognised stretch of speech: characters [first, first + count) of
// the transcript, timed in milliseconds of the sequence's timeline.
struct LSpeechSegment {
  int64_t first = 0;
  int64_t count = 0;
  int64_t start = 0;
  int64_t end = 0;
};

struct LSpeechTranscript {
  std::u16string text;
  std::vector<LSpeechSegment> segments;
};

// The speech-to-text job over the working project's current sequence
// (between its in and out points), run on a worker under the progress
// window, which it tells its progress and asks for a cancel: 0 done, 1
// cancelled, 2 failed.
using LSubtitleSpeechJob = int32_t (*)(LProject& project, LProgressSink& progress, LSpeechTranscript* result);
// Registered by the program once the recogniser is there; without one
// automatic subtitles fail with their message.
void SetSubtitleSpeechJob(LSubtitleSpeechJob job);
LSubtitleSpeechJob GetSubtitleSpeechJob();

// Message box icons.
enum class LSubtitleIcon : uint8_t { kInfo, kWarning, kError, kQuestion };

class LSubtitleEditorHost {
 public:
  virtual ~LSubtitleEditorHost() = default;
  // Milliseconds of a monotonic clock; the editor's timers are deadlines on it.
  virtual uint64_t NowMs() = 0;
  // A message box with the buttons given (one "OK" when count is 0); the
  // index of the button chosen, or -1 when the box was closed.
  virtual int32_t Ask(const char16_t* text, const char16_t* caption, LSubtitleIcon icon,
                      const char16_t* const* buttons, int32_t count) = 0;
  // "Choose subtitle file to use" from the folder; false when cancelled.
  virtual bool ChooseOpenFile(const std::u16string& folder, std::u16string* path) = 0;
  // "Save subtitle file" proposing the path, with the filter of the
  // extension (".ssa", ".srt", ".vtt") chosen first; false when cancelled.
  virtual bool ChooseSaveFile(const std::u16string& proposed, const char16_t* extension, std::u16string* path) = 0;
  // "Subtitle File Details"; false when cancelled.
  virtual bool AskFileDetails(std::u16string* title, std::u16string* author) = 0;
  // "Add Subtitle Channel"; false when cancelled.
  virtual bool AskChannelName(std::u16string* name) = 0;
  // Runs the speech job under "Generating subtitles..."; its result code.
  virtual int32_t RunSpeechJob(LProject& project, LSpeechTranscript* result) = 0;
  // The name of the user the system runs for ("" when unknown).
  virtual std::u16string UserName() = 0;
};
