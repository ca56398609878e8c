// Windows of the effect and title dialogs that the main window's commands
// open: they live above the main window's folder and register here at
// start-up. Until then nothing opens.
#pragma once

#include <string>

#include "platform/Window.h"

// Opens the title type picker over owner (closing one still open); true
// when it shows.
using LTitleTypePickerOpener = bool (*)(PlatformWindow owner);
// Runs "Video Effect Plugins" modally and then writes the module list.
using LVideoEffectPluginsOpener = bool (*)(PlatformWindow owner);
// Runs "Deshaker Options" over the stabiliser's filter description; true
// on OK with the description's settings replaced.
using LStabiliserOptionsOpener = bool (*)(PlatformWindow owner, std::string* description);

// Null removes a registration.
void SetTitleTypePickerOpener(LTitleTypePickerOpener opener);
void SetVideoEffectPluginsOpener(LVideoEffectPluginsOpener opener);
void SetStabiliserOptionsOpener(LStabiliserOptionsOpener opener);

// False without a registration.
bool OpenTitleTypePicker(PlatformWindow owner);
bool OpenVideoEffectPlugins(PlatformWindow owner);
bool OpenStabiliserOptions(PlatformWindow owner, std::string* description);
