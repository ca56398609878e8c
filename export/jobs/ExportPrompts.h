// What an export that the user waits for needs of the window layer: modal
// progress windows that run a step, and message boxes. The dialogs above
// register themselves here; tests put doubles in.
#pragma once

#include <cstdint>

class LProgressSink;

// A step run inside a progress window: 0 done, 1 cancelled, 2 failed.
using LProgressStep = int32_t (*)(LProgressSink& progress, void* context);

enum : int32_t { kPromptIconError = 1, kPromptIconQuestion = 2, kPromptIconWarning = 3, kPromptIconInformation = 4 };

class LExportPrompts {
 public:
  // Shows a modal progress window with the title and runs the step in it;
  // the step's result.
  virtual int32_t RunWithProgress(const char16_t* title, LProgressStep step, void* context) = 0;
  // Shows a message box with up to three buttons; the index of the button
  // chosen (closing the box chooses the last).
  virtual int32_t Ask(const char16_t* text, const char16_t* title, int32_t icon, const char16_t* const* buttons,
                      int32_t buttonCount) = 0;

 protected:
  ~LExportPrompts() = default;
};

// Runs a lambda-like callable inside the progress window.
template <typename Step>
int32_t RunStepWithProgress(LExportPrompts& prompts, const char16_t* title, Step& step) {
  return prompts.RunWithProgress(
      title, [](LProgressSink& progress, void* context) -> int32_t { return (*static_cast<Step*>(context))(progress); },
      &step);
}
