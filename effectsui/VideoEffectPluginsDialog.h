// "Video Effect Plugins": the filter modules the user loaded, with loading
// of more module files and unloading of the selected ones. Loading and
// unloading take effect at once; both buttons just close the dialog, and
// the caller then writes the module list.
#pragma once

#include <string>
#include <vector>

#include "platform/Window.h"

inline constexpr int32_t kPluginsDialogTemplate = 172;
inline constexpr int32_t kPluginsList = 101;
inline constexpr int32_t kPluginsLoad = 103;
inline constexpr int32_t kPluginsUnload = 104;

// The module file chooser; the dialog's own asks the user (tests put a
// double here). False when nothing was chosen.
using LPluginFileChooser = bool (*)(PlatformWindow owner, std::u16string* folder, std::vector<std::u16string>* paths);
void SetPluginFileChooser(LPluginFileChooser chooser);

// Runs the dialog modally over parent; true when it closed with OK.
bool RunVideoEffectPluginsDialog(PlatformWindow parent);
