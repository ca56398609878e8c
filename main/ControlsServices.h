// The custom controls' start-up work: the colour picker opened from a
// colour panel finds the main window as its owner.
#pragma once

void RegisterControlsServices();
