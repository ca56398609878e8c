// The custom controls' start-up work: the colour picker opened from a
// colour panel finds the main window as its owner, and dialog links open
// in the desktop's browser or mail program.
#pragma once

void RegisterControlsServices();
