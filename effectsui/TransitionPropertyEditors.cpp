/*
 * Finds the properties dialog for a transition type and runs the two corner transitions, page curl
 * and page flip, through one shared helper. TransitionPropertyEditorOf searches a table of
 * functions with the same signature, so a caller can run any of them alike.
 */
#include "effectsui/TransitionPropertyEditors.h"

#include "ui/window/CornerTransitionDialog.h"

namespace {

bool EditCorner(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum, bool flip) {
  if (!parameters || !duration) return false;
  // The dialog edits a copy, so cancelling leaves the caller's values untouched. A duration above
  // the maximum is lowered first: 8000 with a maximum of 5000 opens as 5000.
  LCornerTransition corner{*parameters, *duration < maximum ? *duration : maximum};
  const bool ok = flip ? RunPageFlipDialog(&corner, parent, maximum) : RunPageCurlDialog(&corner, parent, maximum);
  if (!ok) return false;
  *parameters = corner.flags;
  *duration = corner.durationMs;
  return true;
}

struct LEditorRow {
  int32_t type;
  LTransitionPropertyEditor editor;
};

// A new editor needs only a row here with its type.
const LEditorRow kEditors[] = {
    {32, &EditPageCurlProperties},   {34, &EditZoomProperties},       {35, &EditSlideProperties},
    {41, &EditBounceProperties},     {44, &EditTileFlipProperties},   {50, &EditFadeThroughColorProperties},
    {51, &EditCustomFadeProperties}, {54, &EditCustomMaskProperties}, {56, &EditPageFlipProperties},
};

}  // namespace

bool EditPageCurlProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  return EditCorner(parent, parameters, duration, maximum, false);
}

bool EditPageFlipProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  return EditCorner(parent, parameters, duration, maximum, true);
}

// A null result means the type has no properties dialog, so test it before calling.
LTransitionPropertyEditor TransitionPropertyEditorOf(int32_t type) {
  for (const LEditorRow& row : kEditors)
    if (row.type == type) return row.editor;
  return nullptr;
}
