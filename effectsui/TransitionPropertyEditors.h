// The properties editors of the transition types with settings. Each takes
// the transition's parameter text and duration (ms; the caller passes at
// most maximum), runs the type's modal dialog and on OK rewrites the text
// in full and stores the new duration; Cancel changes neither.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"

bool EditFadeThroughColorProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration,
                                    int64_t maximum);
bool EditCustomFadeProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);
bool EditTileFlipProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);
bool EditCustomMaskProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);
bool EditSlideProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);
bool EditBounceProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);
bool EditZoomProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);
bool EditPageCurlProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);
bool EditPageFlipProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum);

// The editor of a transition type id, or null for the types that edit
// only their duration.
using LTransitionPropertyEditor = bool (*)(PlatformWindow parent, std::u16string* parameters, int64_t* duration,
                                           int64_t maximum);
LTransitionPropertyEditor TransitionPropertyEditorOf(int32_t type);
