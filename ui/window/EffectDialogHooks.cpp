#include "ui/window/EffectDialogHooks.h"

namespace {

LTitleTypePickerOpener titlePickerOpener = nullptr;
LVideoEffectPluginsOpener pluginsOpener = nullptr;

}  // namespace

void SetTitleTypePickerOpener(LTitleTypePickerOpener opener) { titlePickerOpener = opener; }
void SetVideoEffectPluginsOpener(LVideoEffectPluginsOpener opener) { pluginsOpener = opener; }

bool OpenTitleTypePicker(PlatformWindow owner) { return titlePickerOpener && titlePickerOpener(owner); }
bool OpenVideoEffectPlugins(PlatformWindow owner) { return pluginsOpener && pluginsOpener(owner); }
