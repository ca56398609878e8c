/*
 * Supplies the functions through which the project model and the windows open effect and
 * transition dialogs. Small adapters convert owners and arguments to what each dialog expects. For
 * transition properties, the values are edited as copies and written back only after the dialog
 * returns true.
 */
#include "main/EffectsUiServices.h"

#include <cstdint>
#include <memory>
#include <string>

#include "effectsui/StabiliserOptionsDialog.h"
#include "effectsui/TitleTypePicker.h"
#include "effectsui/TransitionColourSwatch.h"
#include "effectsui/TransitionDialogTemplates.h"
#include "effectsui/TransitionDurationDialog.h"
#include "effectsui/TransitionPropertyEditors.h"
#include "effectsui/VideoEffectPluginsDialog.h"
#include "main/VdFilterServices.h"
#include "project/TransitionDialogs.h"
#include "project/sequence/Transition.h"
#include "ui/control/ColorPickerDialog.h"
#include "ui/window/EffectDialogHooks.h"

namespace {

// The pointer's bits are the window handle itself, so it is converted by value and must not be
// dereferenced.
PlatformWindow WindowOf(void* owner) { return static_cast<PlatformWindow>(reinterpret_cast<uintptr_t>(owner)); }

bool EditDuration(void* owner, int64_t* duration, int64_t maxDuration) {
  return RunTransitionDurationDialog(WindowOf(owner), duration, maxDuration);
}

// The type's own dialog; a type whose dialog is not built edits its
// duration, so the editor always opens.
bool EditProperties(void* owner, LTransition& transition, int64_t maxDuration) {
  // The dialog starts from at most maxDuration: a duration of 5000 with a limit of 3000 opens as
  // 3000, and the transition keeps 5000 if the dialog returns false.
  int64_t duration = transition.duration < maxDuration ? transition.duration : maxDuration;
  const LTransitionPropertyEditor editor = TransitionPropertyEditorOf(transition.GetType());
  if (!editor) {
    if (!RunTransitionDurationDialog(WindowOf(owner), &duration, maxDuration)) return false;
    transition.duration = duration;
    return true;
  }
  // The editor changes this copy and the local duration, so a false return leaves the transition's
  // data and duration as they were.
  std::u16string parameters = transition.GetData();
  if (!editor(WindowOf(owner), &parameters, &duration, maxDuration)) return false;
  transition.SetData(parameters.c_str());
  transition.duration = duration;
  return true;
}

// One picker at a time: a new one replaces the one still open.
bool OpenPicker(PlatformWindow owner) {
  static std::unique_ptr<LTitleTypePicker> open;
  // Assigning deletes the previous picker before the new one's Open runs. The static pointer keeps
  // the picker alive after this function returns.
  open = std::make_unique<LTitleTypePicker>();
  return open->Open(owner);
}

// Either button closes the dialog; the list is written in both cases.
bool OpenPlugins(PlatformWindow owner) {
  RunVideoEffectPluginsDialog(owner);
  // The result comes from writing the list, not from the dialog.
  return SaveVdFilterModuleList();
}

// Adapts the hook's argument order to the picker's, which takes the colour first.
bool PickTransitionColour(PlatformWindow owner, uint32_t* colour) { return RunColorPickerModal(colour, owner); }

}  // namespace

void RegisterEffectsUiServices() {
  RegisterTransitionDialogTemplates();
  SetTransitionDurationDialog(&EditDuration);
  SetTransitionPropertiesDialog(&EditProperties);
  SetTitleTypePickerOpener(&OpenPicker);
  SetVideoEffectPluginsOpener(&OpenPlugins);
  SetStabiliserOptionsOpener(&RunStabiliserOptionsDialog);
  SetTransitionColourPick(&PickTransitionColour);
}
