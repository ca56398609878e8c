// Start-up wiring of the effect and transition dialogs of effectsui/: the
// transition duration dialog and every type's properties dialog open from
// the project model's transition editors.
#pragma once

void RegisterEffectsUiServices();
