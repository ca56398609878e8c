/*
 * Keeps one function pointer per dialog and forwards each open request to it, answering false
 * while none is set. The setters replace the pointer without locking.
 */
#include "ui/window/EffectDialogHooks.h"

namespace {

LTitleTypePickerOpener titlePickerOpener = nullptr;
LVideoEffectPluginsOpener pluginsOpener = nullptr;
LStabiliserOptionsOpener stabiliserOpener = nullptr;

}  // namespace

void SetTitleTypePickerOpener(LTitleTypePickerOpener opener) { titlePickerOpener = opener; }
void SetVideoEffectPluginsOpener(LVideoEffectPluginsOpener opener) { pluginsOpener = opener; }
void SetStabiliserOptionsOpener(LStabiliserOptionsOpener opener) { stabiliserOpener = opener; }

// The opener's own false is indistinguishable from a missing registration.
bool OpenTitleTypePicker(PlatformWindow owner) { return titlePickerOpener && titlePickerOpener(owner); }
bool OpenVideoEffectPlugins(PlatformWindow owner) { return pluginsOpener && pluginsOpener(owner); }
bool OpenStabiliserOptions(PlatformWindow owner, std::string* description) {
  return stabiliserOpener && stabiliserOpener(owner, description);
}
